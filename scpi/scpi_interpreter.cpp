#include "scpi/scpi_interpreter.h"

#include "scpi/scpi_errors.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace scpi {

namespace {

// One command being carried out: its unit, where its errors and answers go.
struct Call
{
    const ProgramUnit& m_unit;
    CScpiStatus& m_status;
    CScpiInstrument& m_instrument;
    std::vector<std::string>& m_arAnswers;

    const Parameter& At(std::size_t nIndex) const { return m_unit.m_arParameters[nIndex]; }
    std::size_t Count() const { return m_unit.m_arParameters.size(); }

    // Queues the error. A command error (-1xx) also ends the rest of the message, whichever
    // step of the command found it.
    void Fail(int nCode, const std::string& strDetail = {})
    {
        m_status.AddError(nCode, strDetail);
        m_bCommandError = m_bCommandError || IsCommandError(nCode);
    }
    void Answer(std::string strAnswer) { m_arAnswers.push_back(std::move(strAnswer)); }

    bool m_bCommandError = false;
};

// Decimal numeric data: [+|-] digits [. digits] [E [+|-] digits], at least one digit before
// the exponent. Locale-independent.
std::optional<double> DecimalNumber(const std::string& strText)
{
    std::size_t nPos = 0;
    const auto digits = [&] {
        const std::size_t nStart = nPos;
        while (nPos < strText.size() && std::isdigit(static_cast<unsigned char>(strText[nPos])))
            ++nPos;
        return nPos - nStart;
    };
    const auto sign = [&] {
        if (nPos < strText.size() && (strText[nPos] == '+' || strText[nPos] == '-'))
            ++nPos;
    };
    sign();
    std::size_t nMantissa = digits();
    if (nPos < strText.size() && strText[nPos] == '.') {
        ++nPos;
        nMantissa += digits();
    }
    if (nMantissa == 0)
        return std::nullopt;
    if (nPos < strText.size() && (strText[nPos] == 'e' || strText[nPos] == 'E')) {
        ++nPos;
        sign();
        if (digits() == 0)
            return std::nullopt;
    }
    if (nPos != strText.size())
        return std::nullopt;
    const char* pBegin = strText.data() + (strText[0] == '+' ? 1 : 0);
    double fValue = 0;
    const auto result = std::from_chars(pBegin, strText.data() + strText.size(), fValue);
    if (result.ec != std::errc() || !std::isfinite(fValue))
        return std::nullopt;
    return fValue;
}

std::optional<double> Number(Call& call, std::size_t nIndex)
{
    const Parameter& parameter = call.At(nIndex);
    if (parameter.m_kind != Parameter::Kind::token) {
        call.Fail(kDataTypeError, "a number was expected");
        return std::nullopt;
    }
    const std::optional<double> fValue = DecimalNumber(parameter.m_strValue);
    if (!fValue)
        call.Fail(kDataTypeError, "\"" + parameter.m_strValue + "\" is not a number");
    return fValue;
}

std::optional<int> Integer(Call& call, std::size_t nIndex, int nLowest, int nHighest)
{
    const std::optional<double> fValue = Number(call, nIndex);
    if (!fValue)
        return std::nullopt;
    const std::string& strText = call.At(nIndex).m_strValue;
    if (*fValue < nLowest || *fValue > nHighest) {
        call.Fail(kDataOutOfRange, strText + " is not in " + std::to_string(nLowest) + " ... " +
                                       std::to_string(nHighest));
        return std::nullopt;
    }
    if (std::floor(*fValue) != *fValue) {
        call.Fail(kIllegalParameterValue, strText + " is not a whole number");
        return std::nullopt;
    }
    return static_cast<int>(*fValue);
}

std::optional<std::string_view> Block(Call& call, std::size_t nIndex)
{
    const Parameter& parameter = call.At(nIndex);
    if (parameter.m_kind != Parameter::Kind::block) {
        call.Fail(kDataTypeError, "a definite-length block was expected");
        return std::nullopt;
    }
    return std::string_view(parameter.m_strValue);
}

// The instrument's reply: its error queued, its answer (as a block when asked) given.
void Reply(Call& call, const InstrumentReply& reply, bool bAsBlock = false)
{
    if (reply.m_nError != kNoError)
        call.Fail(reply.m_nError, reply.m_strDetail);
    if (reply.m_bAnswered)
        call.Answer(bAsBlock ? BlockOf(reply.m_strData) : reply.m_strData);
}

constexpr int kHighestPreset = 7;
constexpr int kMostCycles = 65535;

// ------------------------------------------------------------------- IEEE 488.2 and SYSTem

void Identify(Call& call)
{
    call.Answer("Tamberlin,Quarvex," + call.m_instrument.Identity());
}

void Reset(Call&)
{
    // the presets are the operator's data: a reset leaves the generator alone
}

void ClearStatus(Call& call)
{
    call.m_status.Clear();
}

void EventStatus(Call& call)
{
    call.Answer(std::to_string(call.m_status.TakeEvents()));
}

void SetEventEnable(Call& call)
{
    if (const std::optional<int> nMask = Integer(call, 0, 0, 255))
        call.m_status.SetEventEnable(static_cast<unsigned>(*nMask));
}

void EventEnable(Call& call)
{
    call.Answer(std::to_string(call.m_status.EventEnable()));
}

void SetServiceEnable(Call& call)
{
    if (const std::optional<int> nMask = Integer(call, 0, 0, 255))
        call.m_status.SetServiceEnable(static_cast<unsigned>(*nMask));
}

void ServiceEnable(Call& call)
{
    call.Answer(std::to_string(call.m_status.ServiceEnable()));
}

void StatusByte(Call& call)
{
    call.Answer(std::to_string(call.m_status.StatusByte()));
}

// Commands run one after the other, each to its end: every earlier one has ended by now.
void OperationComplete(Call& call)
{
    call.m_status.SetEvent(kOperationComplete);
}

void OperationCompleteQuery(Call& call)
{
    call.Answer("1");
}

void Wait(Call&) {}

void SelfTest(Call& call)
{
    const InstrumentReply reply = call.m_instrument.SelfTest();
    if (reply.m_nError != kNoError)
        call.Fail(reply.m_nError, reply.m_strDetail);
    call.Answer(reply.m_nError == kNoError ? "0" : "1");
}

void NextError(Call& call)
{
    call.Answer(call.m_status.NextError());
}

void ErrorCount(Call& call)
{
    call.Answer(std::to_string(call.m_status.ErrorCount()));
}

void Version(Call& call)
{
    call.Answer("1999.0");
}

// ------------------------------------------------------------------------------ the device

void SelectPreset(Call& call)
{
    if (const std::optional<int> nPreset = Integer(call, 0, 0, kHighestPreset))
        Reply(call, call.m_instrument.SelectPreset(*nPreset));
}

void SelectedPreset(Call& call)
{
    Reply(call, call.m_instrument.SelectedPreset());
}

void WritePreset(Call& call)
{
    const std::optional<int> nPreset = Integer(call, 0, 1, kHighestPreset);
    if (!nPreset)
        return;
    if (const std::optional<std::string_view> file = Block(call, 1))
        Reply(call, call.m_instrument.WritePreset(*nPreset, *file));
}

void ReadPreset(Call& call)
{
    if (const std::optional<int> nPreset = Integer(call, 0, 1, kHighestPreset))
        Reply(call, call.m_instrument.ReadPreset(*nPreset), true);
}

void WriteAllPresets(Call& call)
{
    if (const std::optional<std::string_view> file = Block(call, 0))
        Reply(call, call.m_instrument.WriteAllPresets(*file));
}

void ReadAllPresets(Call& call)
{
    Reply(call, call.m_instrument.ReadAllPresets(), true);
}

void VerifyPreset(Call& call)
{
    const std::optional<int> nPreset = Integer(call, 0, 1, kHighestPreset);
    if (!nPreset)
        return;
    if (const std::optional<std::string_view> file = Block(call, 1))
        Reply(call, call.m_instrument.VerifyPreset(*nPreset, *file));
}

void PresetReadings(Call& call)
{
    if (const std::optional<int> nPreset = Integer(call, 0, 1, kHighestPreset))
        Reply(call, call.m_instrument.PresetReadings(*nPreset), true);
}

void SetFrequency(Call& call)
{
    if (const std::optional<double> fHz = Number(call, 0))
        Reply(call, call.m_instrument.SetFrequency(*fHz));
}

void Frequency(Call& call)
{
    Reply(call, call.m_instrument.Frequency());
}

void Trigger(Call& call)
{
    std::optional<int> nCycles = 1;
    if (call.Count() == 1)
        nCycles = Integer(call, 0, 0, kMostCycles);
    if (nCycles)
        Reply(call, call.m_instrument.Trigger(*nCycles));
}

void WriteCalibration(Call& call)
{
    if (const std::optional<std::string_view> file = Block(call, 0))
        Reply(call, call.m_instrument.WriteCalibration(*file));
}

void ReadCalibration(Call& call)
{
    Reply(call, call.m_instrument.ReadCalibration(), true);
}

struct Command
{
    const char* m_szPattern;
    bool m_bQuery;
    std::size_t m_nLeastParameters;
    std::size_t m_nMostParameters;
    void (*m_pfnRun)(Call& call);
};

const Command kCommands[] = {
    {"*IDN", true, 0, 0, Identify},
    {"*RST", false, 0, 0, Reset},
    {"*CLS", false, 0, 0, ClearStatus},
    {"*ESR", true, 0, 0, EventStatus},
    {"*ESE", false, 1, 1, SetEventEnable},
    {"*ESE", true, 0, 0, EventEnable},
    {"*SRE", false, 1, 1, SetServiceEnable},
    {"*SRE", true, 0, 0, ServiceEnable},
    {"*STB", true, 0, 0, StatusByte},
    {"*OPC", false, 0, 0, OperationComplete},
    {"*OPC", true, 0, 0, OperationCompleteQuery},
    {"*WAI", false, 0, 0, Wait},
    {"*TST", true, 0, 0, SelfTest},
    {"SYSTem:ERRor:[NEXT]", true, 0, 0, NextError},
    {"SYSTem:ERRor:COUNt", true, 0, 0, ErrorCount},
    {"SYSTem:VERSion", true, 0, 0, Version},
    {"PRESet:[SELect]", false, 1, 1, SelectPreset},
    {"PRESet:[SELect]", true, 0, 0, SelectedPreset},
    {"PRESet:DATA", false, 2, 2, WritePreset},
    {"PRESet:DATA", true, 1, 1, ReadPreset},
    {"PRESet:ALL", false, 1, 1, WriteAllPresets},
    {"PRESet:ALL", true, 0, 0, ReadAllPresets},
    {"PRESet:VERify", true, 2, 2, VerifyPreset},
    {"PRESet:READings", true, 1, 1, PresetReadings},
    {"[SOURce]:FREQuency", false, 1, 1, SetFrequency},
    {"[SOURce]:FREQuency", true, 0, 0, Frequency},
    {"TRIGger:[IMMediate]", false, 0, 1, Trigger},
    {"CALibration:DATA", false, 1, 1, WriteCalibration},
    {"CALibration:DATA", true, 0, 0, ReadCalibration},
};

// The table's patterns, parsed once: every message looks each of them up.
const std::vector<CHeaderPattern>& CommandPatterns()
{
    static const std::vector<CHeaderPattern> arPatterns = [] {
        std::vector<CHeaderPattern> ar;
        for (const Command& command : kCommands)
            ar.emplace_back(command.m_szPattern);
        return ar;
    }();
    return arPatterns;
}

const Command* FindCommand(const std::vector<std::string>& arNodes, bool bQuery)
{
    const std::vector<CHeaderPattern>& arPatterns = CommandPatterns();
    for (std::size_t i = 0; i < arPatterns.size(); ++i)
        if (kCommands[i].m_bQuery == bQuery && arPatterns[i].Matches(arNodes))
            return &kCommands[i];
    return nullptr;
}

// A header without a leading ":" after a ";" names a command below the previous command's
// node first; failing that, it is read from the root, as most test programs write them.
const Command* FindCommand(const ProgramUnit& unit, std::vector<std::string>& arPath)
{
    const std::vector<std::string> arNodes = HeaderNodes(unit.m_strHeader);
    const bool bCommon = unit.m_strHeader.front() == '*';
    const bool bAbsolute = unit.m_strHeader.front() == ':';
    const Command* pCommand = nullptr;
    if (!bCommon && !bAbsolute && !arPath.empty()) {
        std::vector<std::string> arFull = arPath;
        arFull.insert(arFull.end(), arNodes.begin(), arNodes.end());
        pCommand = FindCommand(arFull, unit.m_bQuery);
        if (pCommand)
            arPath.insert(arPath.end(), arNodes.begin(), arNodes.end() - 1);
    }
    if (!pCommand) {
        pCommand = FindCommand(arNodes, unit.m_bQuery);
        if (pCommand && !bCommon)
            arPath.assign(arNodes.begin(), arNodes.end() - 1);
    }
    return pCommand;
}

} // namespace

std::string BlockOf(std::string_view bytes)
{
    // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "#" + a temporary string.
    const std::string strLength = std::to_string(bytes.size());
    std::string strBlock = "#";
    strBlock.reserve(2 + strLength.size() + bytes.size());
    strBlock += std::to_string(strLength.size());
    strBlock += strLength;
    strBlock += bytes;
    return strBlock;
}

std::string CScpiInterpreter::Execute(std::string_view message)
{
    std::vector<std::string> arAnswers;
    std::vector<std::string> arPath;
    for (const ProgramUnit& unit : ParseMessage(message)) {
        if (unit.m_nError != kNoError) {
            m_status.AddError(unit.m_nError, unit.m_strDetail);
            break;
        }
        const Command* pCommand = FindCommand(unit, arPath);
        if (!pCommand) {
            m_status.AddError(kUndefinedHeader, unit.m_strHeader + (unit.m_bQuery ? "?" : ""));
            break;
        }
        const std::size_t nCount = unit.m_arParameters.size();
        if (nCount < pCommand->m_nLeastParameters) {
            m_status.AddError(kMissingParameter);
            break;
        }
        if (nCount > pCommand->m_nMostParameters) {
            m_status.AddError(kParameterNotAllowed);
            break;
        }
        Call call{unit, m_status, m_instrument, arAnswers};
        pCommand->m_pfnRun(call);
        if (call.m_bCommandError)
            break;
    }
    if (arAnswers.empty())
        return {};
    std::string strLine;
    for (const std::string& strAnswer : arAnswers)
        strLine += (strLine.empty() ? "" : ";") + strAnswer;
    return strLine + '\n';
}

} // namespace scpi
