// The command table and the status of a connection: each message against an instrument that
// records what it is asked, with the answer line, the calls and the error queue it leaves.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_interpreter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace scpi;

namespace {

// Records each call as text and answers from its fields.
class CRecordingInstrument : public CScpiInstrument
{
public:
    std::vector<std::string> m_arCalls;
    InstrumentReply m_failure; // returned by every device call when it carries an error
    std::string m_strPresetFile = "ini-bytes";

    std::string Identity() override { return "FT123,1.5"; }
    InstrumentReply SelfTest() override { return Note("SelfTest", InstrumentReply::Done()); }
    InstrumentReply SelectPreset(int n) override
    {
        return Note("SelectPreset " + std::to_string(n), InstrumentReply::Done());
    }
    InstrumentReply SelectedPreset() override
    {
        return Note("SelectedPreset", InstrumentReply::Answer("3"));
    }
    InstrumentReply WritePreset(int n, std::string_view bytes) override
    {
        return Note("WritePreset " + std::to_string(n) + " " + std::string(bytes),
                    InstrumentReply::Done());
    }
    InstrumentReply ReadPreset(int n) override
    {
        return Note("ReadPreset " + std::to_string(n), InstrumentReply::Answer(m_strPresetFile));
    }
    InstrumentReply WriteAllPresets(std::string_view bytes) override
    {
        return Note("WriteAllPresets " + std::string(bytes), InstrumentReply::Done());
    }
    InstrumentReply ReadAllPresets() override
    {
        return Note("ReadAllPresets", InstrumentReply::Answer("inx"));
    }
    InstrumentReply VerifyPreset(int n, std::string_view bytes) override
    {
        return Note("VerifyPreset " + std::to_string(n) + " " + std::string(bytes),
                    InstrumentReply::Answer("2"));
    }
    InstrumentReply PresetReadings(int n) override
    {
        return Note("PresetReadings " + std::to_string(n), InstrumentReply::Answer("{}"));
    }
    InstrumentReply SetFrequency(double f) override
    {
        char szText[32];
        std::snprintf(szText, sizeof szText, "%g", f);
        return Note(std::string("SetFrequency ") + szText, InstrumentReply::Done());
    }
    InstrumentReply Frequency() override
    {
        return Note("Frequency", InstrumentReply::Answer("50.0078125"));
    }
    InstrumentReply Trigger(int n) override
    {
        return Note("Trigger " + std::to_string(n), InstrumentReply::Done());
    }
    InstrumentReply WriteCalibration(std::string_view bytes) override
    {
        return Note("WriteCalibration " + std::string(bytes), InstrumentReply::Done());
    }
    InstrumentReply ReadCalibration() override
    {
        return Note("ReadCalibration", InstrumentReply::Answer("m_nOffset0=0\n"));
    }

private:
    InstrumentReply Note(std::string strCall, InstrumentReply reply)
    {
        m_arCalls.push_back(std::move(strCall));
        return m_failure.m_nError != 0 ? m_failure : reply;
    }
};

std::vector<std::string> DrainErrors(CScpiInterpreter& interpreter)
{
    std::vector<std::string> arErrors;
    while (interpreter.Status().ErrorCount() > 0)
        arErrors.push_back(interpreter.Status().NextError());
    return arErrors;
}

struct MessageCase
{
    std::string m_strMessage;
    std::string m_strAnswer; // the whole answer line, LF included; empty: none
    std::vector<std::string> m_arCalls;
    std::vector<std::string> m_arErrors;
};

const std::vector<MessageCase> kMessageCases = {
    // IEEE 488.2 common commands and SYSTem
    {"*IDN?", "Tamberlin,Quarvex,FT123,1.5\n", {}, {}},
    {"*idn?", "Tamberlin,Quarvex,FT123,1.5\n", {}, {}},
    {"*RST", "", {}, {}},
    {"*OPC?", "1\n", {}, {}},
    {"*OPC;*ESR?", "1\n", {}, {}},
    {"*ESE 36;*ESE?", "36\n", {}, {}},
    {"*ESE 256", "", {}, {"-222,\"Data out of range;256 is not in 0 ... 255\""}},
    {"SYST:VERS?", "1999.0\n", {}, {}},
    {"system:version?", "1999.0\n", {}, {}},
    {":SYSTem:ERRor:NEXT?", "0,\"No error\"\n", {}, {}},
    {"SYST:ERR?", "0,\"No error\"\n", {}, {}},
    {"SYST:ERR:COUN?", "0\n", {}, {}},
    {"*TST?", "0\n", {"SelfTest"}, {}},
    // the device commands, long and short forms, optional nodes
    {"PRES 3", "", {"SelectPreset 3"}, {}},
    {"PRESet:SELect 0", "", {"SelectPreset 0"}, {}},
    {"pres:sel?", "3\n", {"SelectedPreset"}, {}},
    {"PRES:DATA 2,#15a\nb=c", "", {"WritePreset 2 a\nb=c"}, {}},
    {"PRES:DATA? 7", "#19ini-bytes\n", {"ReadPreset 7"}, {}},
    {"PRES:ALL #13abc", "", {"WriteAllPresets abc"}, {}},
    {"PRES:ALL?", "#13inx\n", {"ReadAllPresets"}, {}},
    {"PRES:VER? 4,#11x", "2\n", {"VerifyPreset 4 x"}, {}},
    {"PRESet:READings? 1", "#12{}\n", {"PresetReadings 1"}, {}},
    {"FREQ 60", "", {"SetFrequency 60"}, {}},
    {"SOUR:FREQ 5.5E1", "", {"SetFrequency 55"}, {}},
    {"SOURce:FREQuency?", "50.0078125\n", {"Frequency"}, {}},
    {"TRIG", "", {"Trigger 1"}, {}},
    {"TRIGger:IMMediate 16", "", {"Trigger 16"}, {}},
    {"CAL:DATA #10", "", {"WriteCalibration "}, {}},
    {"CAL:DATA?", "#213m_nOffset0=0\n\n", {"ReadCalibration"}, {}},
    // several on one line; the answers joined by ";"
    {"PRES 2;PRES?;*OPC?", "3;1\n", {"SelectPreset 2", "SelectedPreset"}, {}},
    {"PRES:DATA 2,#11a;DATA? 2", "#19ini-bytes\n", {"WritePreset 2 a", "ReadPreset 2"}, {}},
    {"", "", {}, {}},
    // errors: each queued with its number; a command error ends the message
    {"PRES:FOO 2;*OPC?", "", {}, {"-113,\"Undefined header;PRES:FOO\""}},
    {"*IDN", "", {}, {"-113,\"Undefined header;*IDN\""}},
    {"PRES 2,3", "", {}, {"-108,\"Parameter not allowed\""}},
    {"PRES:DATA 2", "", {}, {"-109,\"Missing parameter\""}},
    {"PRES two;PRES 3", "", {}, {"-104,\"Data type error;\"\"two\"\" is not a number\""}},
    {"PRES #11a;TRIG", "", {}, {"-104,\"Data type error;a number was expected\""}},
    {"PRES:DATA 2,abc;*OPC?",
     "",
     {},
     {"-104,\"Data type error;a definite-length block was expected\""}},
    {"PRES 8;*OPC?", "1\n", {}, {"-222,\"Data out of range;8 is not in 0 ... 7\""}},
    {"PRES:DATA 0,#11a", "", {}, {"-222,\"Data out of range;0 is not in 1 ... 7\""}},
    {"PRES 2.5", "", {}, {"-224,\"Illegal parameter value;2.5 is not a whole number\""}},
    {"TRIG 65536", "", {}, {"-222,\"Data out of range;65536 is not in 0 ... 65535\""}},
    {"PRES:DATA 2,#15ab",
     "",
     {},
     {"-160,\"Block data error;the block is shorter than its length says\""}},
    {"PRES 2 3", "", {}, {"-102,\"Syntax error;a \"\",\"\" or \"\";\"\" was expected\""}},
    {"PRES$ 2", "", {}, {"-102,\"Syntax error;bad character after the header\""}},
    {"FREQ nan;FREQ 50", "", {}, {"-104,\"Data type error;\"\"nan\"\" is not a number\""}},
    // an execution error (-2xx) ends only its command
    {"PRES 2.5;PRES 3",
     "",
     {"SelectPreset 3"},
     {"-224,\"Illegal parameter value;2.5 is not a whole number\""}},
};

// Failures name the message, not the bytes of the case.
void PrintTo(const MessageCase& testCase, std::ostream* pStream)
{
    *pStream << '"' << testCase.m_strMessage.substr(0, 60) << '"';
}

class MessageTable : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(MessageTable, AnswersCallsAndErrors)
{
    const MessageCase& testCase = GetParam();
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(interpreter.Execute(testCase.m_strMessage), testCase.m_strAnswer);
    EXPECT_EQ(instrument.m_arCalls, testCase.m_arCalls);
    EXPECT_EQ(DrainErrors(interpreter), testCase.m_arErrors);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageTable, ::testing::ValuesIn(kMessageCases));

TEST(ScpiInterpreter, DeviceFailuresAreQueuedWithTheirDetail)
{
    const struct
    {
        int m_nError;
        const char* m_szDetail;
        const char* m_szMessage;
        const char* m_szAnswer;
    } kCases[] = {
        {kHardwareMissing, "Unable to open /dev/x: No such file", "PRES?", ""},
        {kHardwareError, "Request failed", "FREQ 50", ""},
        {kHardwareError, "CRC Error", "*TST?", "1\n"},
        {kIllegalParameterValue, "line 3: m_fFrequency", "PRES:DATA 2,#11a", ""},
    };
    for (const auto& testCase : kCases) {
        CRecordingInstrument instrument;
        instrument.m_failure = InstrumentReply::Failure(testCase.m_nError, testCase.m_szDetail);
        CScpiInterpreter interpreter(instrument);
        EXPECT_EQ(interpreter.Execute(testCase.m_szMessage), testCase.m_szAnswer);
        EXPECT_EQ(DrainErrors(interpreter),
                  std::vector<std::string>{std::to_string(testCase.m_nError) + ",\"" +
                                           ErrorText(testCase.m_nError) + ";" +
                                           testCase.m_szDetail + "\""});
    }
}

TEST(ScpiInterpreter, EventStatusBitsFollowTheErrorClasses)
{
    const struct
    {
        const char* m_szMessage;
        unsigned m_nEvents;
    } kCases[] = {
        {"*OPC", kOperationComplete},
        {"BOGUS", kCommandErrorBit},
        {"PRES 9", kExecutionErrorBit},
        {"*OPC;PRES 9", kOperationComplete | kExecutionErrorBit},
    };
    for (const auto& testCase : kCases) {
        CRecordingInstrument instrument;
        CScpiInterpreter interpreter(instrument);
        interpreter.Execute(testCase.m_szMessage);
        EXPECT_EQ(interpreter.Execute("*ESR?"), std::to_string(testCase.m_nEvents) + "\n")
            << testCase.m_szMessage;
        EXPECT_EQ(interpreter.Execute("*ESR?"), "0\n") << "read once, cleared";
    }
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    interpreter.InputError(kQueryInterrupted, {});
    interpreter.InputError(kQueueOverflow, {});
    EXPECT_EQ(interpreter.Execute("*ESR?"),
              std::to_string(kQueryErrorBit | kDeviceErrorBit) + "\n");
}

TEST(ScpiInterpreter, StatusByteSummarisesQueueAndEnabledEvents)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(interpreter.Execute("*STB?"), "0\n");
    interpreter.Execute("BOGUS");
    EXPECT_EQ(interpreter.Execute("*STB?"), "4\n"); // an error queued; events not enabled
    interpreter.Execute("*ESE 32;*SRE 36");
    EXPECT_EQ(interpreter.Execute("*STB?"), "100\n"); // 4 + 32 + 64
    interpreter.Execute("*CLS");
    EXPECT_EQ(interpreter.Execute("*STB?;SYST:ERR:COUN?;*ESE?"), "0;0;32\n");
}

TEST(ScpiInterpreter, FullQueueKeepsOverflowLast)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    const std::size_t nSent = CScpiStatus::kQueueDepth + 5;
    for (std::size_t i = 0; i < nSent; ++i)
        interpreter.Execute("PRES " + std::to_string(100 + i));
    EXPECT_EQ(interpreter.Execute("SYST:ERR:COUN?"),
              std::to_string(CScpiStatus::kQueueDepth) + "\n");
    const std::vector<std::string> arErrors = DrainErrors(interpreter);
    ASSERT_EQ(arErrors.size(), CScpiStatus::kQueueDepth);
    EXPECT_EQ(arErrors.front(), "-222,\"Data out of range;100 is not in 0 ... 7\"");
    EXPECT_EQ(arErrors[arErrors.size() - 2], "-222,\"Data out of range;114 is not in 0 ... 7\"");
    EXPECT_EQ(arErrors.back(), "-350,\"Queue overflow\"");
    EXPECT_EQ(interpreter.Execute("SYST:ERR?"), "0,\"No error\"\n");
}

TEST(ScpiInterpreter, DetailIsMadeOneClean)
{
    EXPECT_EQ(ErrorEntryText(kHardwareError, "say \"hi\"\n\x01\xC3"),
              "-240,\"Hardware error;say \"\"hi\"\"   \"");
    EXPECT_EQ(BlockOf(std::string(12, 'x')), "#212" + std::string(12, 'x'));
    EXPECT_EQ(BlockOf(""), "#10");
}

} // namespace
