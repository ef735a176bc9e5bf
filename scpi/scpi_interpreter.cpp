#include "scpi/scpi_interpreter.h"

#include "scpi/scpi_errors.h"
#include "scpi/scpi_numeric.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace scpi {

namespace {

// One command being carried out: its unit, where its errors and answers go. A command that
// waits for the instrument keeps it until the reply (the message it belongs to lives as long).
struct Call
{
    const ProgramUnit& m_unit;
    CScpiStatus& m_status;
    CScpiInstrument& m_instrument;
    std::vector<std::string>& m_arAnswers;
    // Called once the command has ended: at once, or when the instrument's reply has come.
    std::function<void()> m_fnEnded;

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
    void End()
    {
        const std::function<void()> fnEnded = std::move(m_fnEnded);
        m_fnEnded = nullptr;
        if (fnEnded)
            fnEnded();
    }

    bool m_bCommandError = false;
};

using CallPtr = std::shared_ptr<Call>;

// A numeric parameter by the one rule of scpi_numeric (MIN, MAX, DEF, a unit suffix).
std::optional<double> Number(Call& call, std::size_t nIndex, const NumericRange& range)
{
    const Parameter& parameter = call.At(nIndex);
    if (parameter.m_kind != Parameter::Kind::token) {
        call.Fail(kDataTypeError, "a number was expected");
        return std::nullopt;
    }
    NumericValue value = ReadNumeric(parameter.m_strValue, range);
    if (!value.m_fValue)
        call.Fail(value.m_nError, value.m_strDetail);
    return value.m_fValue;
}

// A whole number in nLowest ... nHighest (MIN and MAX are they, DEF is nDefault, else nLowest).
std::optional<int> Integer(Call& call, std::size_t nIndex, int nLowest, int nHighest,
                           std::optional<int> nDefault = std::nullopt)
{
    const std::optional<double> fValue = Number(call, nIndex,
                                                {static_cast<double>(nLowest),
                                                 static_cast<double>(nHighest),
                                                 static_cast<double>(nDefault.value_or(nLowest)),
                                                 {}});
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

// The instrument's reply: its error queued, its answer (as a block when asked) given, and the
// command ended.
ReplyFn Reply(const CallPtr& pCall, bool bAsBlock = false)
{
    return [pCall, bAsBlock](const InstrumentReply& reply) {
        if (reply.m_nError != kNoError)
            pCall->Fail(reply.m_nError, reply.m_strDetail);
        if (reply.m_bAnswered)
            pCall->Answer(bAsBlock ? BlockOf(reply.m_strData) : reply.m_strData);
        pCall->End();
    };
}

constexpr int kHighestPreset = 7;
// SCPI's not-a-number: the answer of a numeric query that could not be answered.
constexpr const char* kNotANumber = "9.91E37";
constexpr int kMostCycles = 65535;
constexpr int kDefaultCycles = 1;

// ------------------------------------------------------------------- IEEE 488.2 and SYSTem

// Always answered (a generator that does not answer leaves 0 for what it did not tell), with
// the reason queued when the generator was not reached.
void Identify(const CallPtr& pCall)
{
    pCall->m_instrument.Identity([pCall](const InstrumentReply& reply) {
        if (reply.m_nError != kNoError)
            pCall->Fail(reply.m_nError, reply.m_strDetail);
        pCall->Answer("Tamberlin,Quarvex," + reply.m_strData);
        pCall->End();
    });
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

void SelfTest(const CallPtr& pCall)
{
    pCall->m_instrument.SelfTest([pCall](const InstrumentReply& reply) {
        if (reply.m_nError != kNoError)
            pCall->Fail(reply.m_nError, reply.m_strDetail);
        pCall->Answer(reply.m_nError == kNoError ? "0" : "1");
        pCall->End();
    });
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

// ------------------------------------------------------------------- the status subsystem

// The conditions as the instrument holds them now, latched into this connection's events.
CScpiStatus::Register& Refreshed(Call& call, bool bOperation)
{
    const InstrumentState state = call.m_instrument.State();
    call.m_status.SetConditions(state.m_nOperation, state.m_nQuestionable);
    return bOperation ? call.m_status.Operation() : call.m_status.Questionable();
}

void OperationCondition(Call& call)
{
    call.Answer(std::to_string(Refreshed(call, true).m_nCondition));
}

void OperationEvents(Call& call)
{
    call.Answer(std::to_string(Refreshed(call, true).TakeEvents()));
}

void SetOperationEnable(Call& call)
{
    if (const std::optional<int> nMask = Integer(call, 0, 0, 32767))
        call.m_status.Operation().m_nEnable = static_cast<unsigned>(*nMask);
}

void OperationEnable(Call& call)
{
    call.Answer(std::to_string(call.m_status.Operation().m_nEnable));
}

void QuestionableCondition(Call& call)
{
    call.Answer(std::to_string(Refreshed(call, false).m_nCondition));
}

void QuestionableEvents(Call& call)
{
    call.Answer(std::to_string(Refreshed(call, false).TakeEvents()));
}

void SetQuestionableEnable(Call& call)
{
    if (const std::optional<int> nMask = Integer(call, 0, 0, 32767))
        call.m_status.Questionable().m_nEnable = static_cast<unsigned>(*nMask);
}

void QuestionableEnable(Call& call)
{
    call.Answer(std::to_string(call.m_status.Questionable().m_nEnable));
}

void StatusPreset(Call& call)
{
    call.m_status.Preset();
}

// "<pages done>,<pages total>" of the transfer under way, "0,0" when none runs.
void TransferProgress(Call& call)
{
    const InstrumentState state = call.m_instrument.State();
    call.Answer(std::to_string(state.m_nPagesDone) + "," + std::to_string(state.m_nPagesTotal));
}

// The summaries of the OPERation and QUEStionable events follow the conditions now.
void StatusByte(Call& call)
{
    const InstrumentState state = call.m_instrument.State();
    call.m_status.SetConditions(state.m_nOperation, state.m_nQuestionable);
    call.Answer(std::to_string(call.m_status.StatusByte()));
}

// ------------------------------------------------------------------------------ the device
// Each checks its parameters (a failure ends it at once) and starts the instrument's
// operation, whose reply ends it.

void SelectPreset(const CallPtr& pCall)
{
    if (const std::optional<int> nPreset = Integer(*pCall, 0, 0, kHighestPreset))
        return pCall->m_instrument.SelectPreset(*nPreset, Reply(pCall));
    pCall->End();
}

void SelectedPreset(const CallPtr& pCall)
{
    pCall->m_instrument.SelectedPreset(Reply(pCall));
}

void WritePreset(const CallPtr& pCall)
{
    const std::optional<int> nPreset = Integer(*pCall, 0, 1, kHighestPreset);
    if (nPreset)
        if (const std::optional<std::string_view> file = Block(*pCall, 1))
            return pCall->m_instrument.WritePreset(*nPreset, *file, Reply(pCall));
    pCall->End();
}

void ReadPreset(const CallPtr& pCall)
{
    if (const std::optional<int> nPreset = Integer(*pCall, 0, 1, kHighestPreset))
        return pCall->m_instrument.ReadPreset(*nPreset, Reply(pCall, true));
    pCall->End();
}

void WriteAllPresets(const CallPtr& pCall)
{
    if (const std::optional<std::string_view> file = Block(*pCall, 0))
        return pCall->m_instrument.WriteAllPresets(*file, Reply(pCall));
    pCall->End();
}

void ReadAllPresets(const CallPtr& pCall)
{
    pCall->m_instrument.ReadAllPresets(Reply(pCall, true));
}

void VerifyPreset(const CallPtr& pCall)
{
    const std::optional<int> nPreset = Integer(*pCall, 0, 1, kHighestPreset);
    if (nPreset)
        if (const std::optional<std::string_view> file = Block(*pCall, 1))
            return pCall->m_instrument.VerifyPreset(*nPreset, *file, Reply(pCall));
    pCall->End();
}

void PresetReadings(const CallPtr& pCall)
{
    if (const std::optional<int> nPreset = Integer(*pCall, 0, 1, kHighestPreset))
        return pCall->m_instrument.PresetReadings(*nPreset, Reply(pCall, true));
    pCall->End();
}

// Out of range values go to the instrument, which refuses them in the operator's words.
void SetFrequency(const CallPtr& pCall)
{
    if (const std::optional<double> fHz = Number(*pCall, 0, pCall->m_instrument.FrequencyRange()))
        return pCall->m_instrument.SetFrequency(*fHz, Reply(pCall));
    pCall->End();
}

// FREQ? MIN, MAX or DEF answers the limit itself; FREQ? the generator's frequency.
void Frequency(const CallPtr& pCall)
{
    if (pCall->Count() == 0)
        return pCall->m_instrument.Frequency(Reply(pCall));
    const Parameter& parameter = pCall->At(0);
    const std::optional<double> fLimit =
        parameter.m_kind == Parameter::Kind::token
            ? NamedLimit(parameter.m_strValue, pCall->m_instrument.FrequencyRange())
            : std::nullopt;
    if (fLimit)
        pCall->Answer(ShortestText(*fLimit));
    else
        pCall->Fail(kIllegalParameterValue, "FREQ? takes MIN, MAX or DEF");
    pCall->End();
}

void Trigger(const CallPtr& pCall)
{
    std::optional<int> nCycles = kDefaultCycles;
    if (pCall->Count() == 1)
        nCycles = Integer(*pCall, 0, 0, kMostCycles, kDefaultCycles);
    if (nCycles)
        return pCall->m_instrument.Trigger(*nCycles, Reply(pCall));
    pCall->End();
}

void WriteCalibration(const CallPtr& pCall)
{
    if (const std::optional<std::string_view> file = Block(*pCall, 0))
        return pCall->m_instrument.WriteCalibration(*file, Reply(pCall));
    pCall->End();
}

void ReadCalibration(const CallPtr& pCall)
{
    pCall->m_instrument.ReadCalibration(Reply(pCall, true));
}

// What a query answers in its place when it fails, so that the answers after it keep their
// places: SCPI's not-a-number for a number, an empty string for text and for a block.
enum class Answers
{
    nothing, // a command
    number,
    text,
};

// A command answered at once (m_pfnRun), or one that may wait for the instrument (m_pfnStart:
// it ends the call when its reply has come).
struct Command
{
    const char* m_szPattern;
    Answers m_answers;
    std::size_t m_nLeastParameters;
    std::size_t m_nMostParameters;
    void (*m_pfnRun)(Call& call) = nullptr;
    void (*m_pfnStart)(const CallPtr& pCall) = nullptr;

    bool IsQuery() const { return m_answers != Answers::nothing; }
};

constexpr Answers kCommand = Answers::nothing;
constexpr Answers kNumber = Answers::number;
constexpr Answers kText = Answers::text;

const Command kCommands[] = {
    {"*IDN", kText, 0, 0, nullptr, Identify},
    {"*RST", kCommand, 0, 0, Reset},
    {"*CLS", kCommand, 0, 0, ClearStatus},
    {"*ESR", kNumber, 0, 0, EventStatus},
    {"*ESE", kCommand, 1, 1, SetEventEnable},
    {"*ESE", kNumber, 0, 0, EventEnable},
    {"*SRE", kCommand, 1, 1, SetServiceEnable},
    {"*SRE", kNumber, 0, 0, ServiceEnable},
    {"*STB", kNumber, 0, 0, StatusByte},
    {"*OPC", kCommand, 0, 0, OperationComplete},
    {"*OPC", kNumber, 0, 0, OperationCompleteQuery},
    {"*WAI", kCommand, 0, 0, Wait},
    {"*TRG", kCommand, 0, 0, nullptr, Trigger},
    {"*TST", kNumber, 0, 0, nullptr, SelfTest},
    {"SYSTem:ERRor:[NEXT]", kText, 0, 0, NextError},
    {"SYSTem:ERRor:COUNt", kNumber, 0, 0, ErrorCount},
    {"SYSTem:VERSion", kNumber, 0, 0, Version},
    {"STATus:OPERation:CONDition", kNumber, 0, 0, OperationCondition},
    {"STATus:OPERation:[EVENt]", kNumber, 0, 0, OperationEvents},
    {"STATus:OPERation:ENABle", kCommand, 1, 1, SetOperationEnable},
    {"STATus:OPERation:ENABle", kNumber, 0, 0, OperationEnable},
    {"STATus:QUEStionable:CONDition", kNumber, 0, 0, QuestionableCondition},
    {"STATus:QUEStionable:[EVENt]", kNumber, 0, 0, QuestionableEvents},
    {"STATus:QUEStionable:ENABle", kCommand, 1, 1, SetQuestionableEnable},
    {"STATus:QUEStionable:ENABle", kNumber, 0, 0, QuestionableEnable},
    {"STATus:PRESet", kCommand, 0, 0, StatusPreset},
    {"TRANsfer:PROGress", kText, 0, 0, TransferProgress},
    {"PRESet:[SELect]", kCommand, 1, 1, nullptr, SelectPreset},
    {"PRESet:[SELect]", kNumber, 0, 0, nullptr, SelectedPreset},
    {"PRESet:DATA", kCommand, 2, 2, nullptr, WritePreset},
    {"PRESet:DATA", kText, 1, 1, nullptr, ReadPreset},
    {"PRESet:ALL", kCommand, 1, 1, nullptr, WriteAllPresets},
    {"PRESet:ALL", kText, 0, 0, nullptr, ReadAllPresets},
    {"PRESet:VERify", kNumber, 2, 2, nullptr, VerifyPreset},
    {"PRESet:READings", kText, 1, 1, nullptr, PresetReadings},
    {"[SOURce]:FREQuency", kCommand, 1, 1, nullptr, SetFrequency},
    {"[SOURce]:FREQuency", kNumber, 0, 1, nullptr, Frequency},
    {"TRIGger:[IMMediate]", kCommand, 0, 1, nullptr, Trigger},
    {"CALibration:DATA", kCommand, 1, 1, nullptr, WriteCalibration},
    {"CALibration:DATA", kText, 0, 0, nullptr, ReadCalibration},
};

// A query that ended without its answer (its error queued) answers its kind's stand-in, unless
// a command error ended the whole message, which answers nothing after it.
void AnswerInPlace(const Command& command, Call& call, std::size_t nAnswersBefore)
{
    if (!command.IsQuery() || call.m_bCommandError || call.m_arAnswers.size() > nAnswersBefore)
        return;
    call.Answer(command.m_answers == Answers::number ? kNotANumber : "\"\"");
}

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
        if (kCommands[i].IsQuery() == bQuery && arPatterns[i].Matches(arNodes))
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

// A message under way: its units, the next to carry out, the answers so far.
struct CScpiInterpreter::Execution
{
    std::vector<ProgramUnit> m_arUnits;
    std::size_t m_nNext = 0;
    std::vector<std::string> m_arAnswers;
    std::vector<std::string> m_arPath;
    DoneFn m_fnDone;
    bool m_bEnded = false;    // a command error, or every unit carried out
    bool m_bStarting = false; // a command is being started (its reply may come within)
    bool m_bReplied = false;  // that command's reply came while it was being started
};

void CScpiInterpreter::Execute(std::string_view message, DoneFn fnDone)
{
    auto pExecution = std::make_shared<Execution>();
    pExecution->m_arUnits = ParseMessage(message);
    pExecution->m_fnDone = std::move(fnDone);
    m_pRunning = pExecution;
    Continue(pExecution);
}

// Carries out the units from the next one on, until one waits for the instrument; its reply
// comes back here. A reply that comes while its command is being started goes on in this loop,
// so that a long message of immediate answers does not nest.
void CScpiInterpreter::Continue(const std::shared_ptr<Execution>& pExecution)
{
    Execution& execution = *pExecution;
    while (!execution.m_bEnded && execution.m_nNext < execution.m_arUnits.size()) {
        const ProgramUnit& unit = execution.m_arUnits[execution.m_nNext++];
        if (unit.m_nError != kNoError) {
            m_status.AddError(unit.m_nError, unit.m_strDetail);
            break;
        }
        const Command* pCommand = FindCommand(unit, execution.m_arPath);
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
        auto pCall = std::make_shared<Call>(
            Call{unit, m_status, m_instrument, execution.m_arAnswers, nullptr});
        const std::size_t nAnswersBefore = execution.m_arAnswers.size();
        if (pCommand->m_pfnRun) {
            pCommand->m_pfnRun(*pCall);
            AnswerInPlace(*pCommand, *pCall, nAnswersBefore);
            if (pCall->m_bCommandError)
                break;
            continue;
        }
        execution.m_bStarting = true;
        execution.m_bReplied = false;
        // The reply holds the call; the call only names itself, so that a reply never given
        // (the server going away) leaves nothing behind.
        const std::weak_ptr<Call> weakCall = pCall;
        pCall->m_fnEnded = [this, pExecution, weakCall, pCommand, nAnswersBefore] {
            const CallPtr pEnded = weakCall.lock();
            if (pEnded)
                AnswerInPlace(*pCommand, *pEnded, nAnswersBefore);
            pExecution->m_bEnded = pExecution->m_bEnded || (pEnded && pEnded->m_bCommandError);
            if (pExecution->m_bStarting)
                pExecution->m_bReplied = true;
            else
                Continue(pExecution);
        };
        pCommand->m_pfnStart(pCall);
        execution.m_bStarting = false;
        if (!execution.m_bReplied)
            return; // goes on when the reply comes
    }
    Finish(pExecution);
}

void CScpiInterpreter::Finish(const std::shared_ptr<Execution>& pExecution)
{
    std::string strLine;
    for (const std::string& strAnswer : pExecution->m_arAnswers)
        strLine += (strLine.empty() ? "" : ";") + strAnswer;
    if (!strLine.empty())
        strLine += '\n';
    if (m_pRunning == pExecution)
        m_pRunning = nullptr;
    const DoneFn fnDone = std::move(pExecution->m_fnDone);
    pExecution->m_fnDone = nullptr;
    if (fnDone)
        fnDone(strLine);
}

} // namespace scpi
