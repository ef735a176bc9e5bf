// The command table and the status of a connection: each message against an instrument that
// records what it is asked, with the answer line, the calls and the error queue it leaves.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace scpi;

namespace {

// Records each call as text and answers from its fields: at once, or, while m_bHold, when the
// test releases the held replies.
class CRecordingInstrument : public CScpiInstrument
{
public:
    std::vector<std::string> m_arCalls;
    InstrumentReply m_failure;         // returned by every device call when it carries an error
    InstrumentReply m_identityFailure; // the identity's error, if any
    std::string m_strPresetFile = "ini-bytes";
    InstrumentState m_state;
    bool m_bHold = false;

    // Gives the replies held so far, in the order they were asked for.
    void Release()
    {
        std::vector<std::function<void()>> arHeld = std::move(m_arHeld);
        m_arHeld.clear();
        for (const std::function<void()>& fnReply : arHeld)
            fnReply();
    }
    std::size_t Held() const { return m_arHeld.size(); }
    void ChangeState(const InstrumentState& state)
    {
        m_state = state;
        NotifyStateChanged();
    }

    void Identity(ReplyFn fn) override
    {
        InstrumentReply reply = m_identityFailure;
        reply.m_bAnswered = true;
        reply.m_strData = "FT123,1.5";
        fn(reply);
    }
    NumericRange FrequencyRange() const override { return {0, 511.9921875, 60, "HZ"}; }
    InstrumentState State() const override { return m_state; }
    void SelfTest(ReplyFn fn) override { Note("SelfTest", InstrumentReply::Done(), fn); }
    void SelectPreset(int n, ReplyFn fn) override
    {
        Note("SelectPreset " + std::to_string(n), InstrumentReply::Done(), fn);
    }
    void SelectedPreset(ReplyFn fn) override
    {
        Note("SelectedPreset", InstrumentReply::Answer("3"), fn);
    }
    void WritePreset(int n, std::string_view bytes, ReplyFn fn) override
    {
        Note("WritePreset " + std::to_string(n) + " " + std::string(bytes), InstrumentReply::Done(),
             fn);
    }
    void ReadPreset(int n, ReplyFn fn) override
    {
        Note("ReadPreset " + std::to_string(n), InstrumentReply::Answer(m_strPresetFile), fn);
    }
    void WriteAllPresets(std::string_view bytes, ReplyFn fn) override
    {
        Note("WriteAllPresets " + std::string(bytes), InstrumentReply::Done(), fn);
    }
    void ReadAllPresets(ReplyFn fn) override
    {
        Note("ReadAllPresets", InstrumentReply::Answer("inx"), fn);
    }
    void VerifyPreset(int n, std::string_view bytes, ReplyFn fn) override
    {
        Note("VerifyPreset " + std::to_string(n) + " " + std::string(bytes),
             InstrumentReply::Answer("2"), fn);
    }
    void PresetReadings(int n, ReplyFn fn) override
    {
        Note("PresetReadings " + std::to_string(n), InstrumentReply::Answer("{}"), fn);
    }
    void SetFrequency(double f, ReplyFn fn) override
    {
        char szText[32];
        std::snprintf(szText, sizeof szText, "%g", f);
        Note(std::string("SetFrequency ") + szText, InstrumentReply::Done(), fn);
    }
    void Frequency(ReplyFn fn) override
    {
        Note("Frequency", InstrumentReply::Answer("50.0078125"), fn);
    }
    void Trigger(int n, ReplyFn fn) override
    {
        Note("Trigger " + std::to_string(n), InstrumentReply::Done(), fn);
    }
    void WriteCalibration(std::string_view bytes, ReplyFn fn) override
    {
        Note("WriteCalibration " + std::string(bytes), InstrumentReply::Done(), fn);
    }
    void ReadCalibration(ReplyFn fn) override
    {
        Note("ReadCalibration", InstrumentReply::Answer("m_nOffset0=0\n"), fn);
    }

private:
    void Note(std::string strCall, const InstrumentReply& reply, const ReplyFn& fnReply)
    {
        m_arCalls.push_back(std::move(strCall));
        const InstrumentReply given = m_failure.m_nError != 0 ? m_failure : reply;
        if (m_bHold)
            m_arHeld.push_back([fnReply, given] { fnReply(given); });
        else
            fnReply(given);
    }

    std::vector<std::function<void()>> m_arHeld;
};

// The answer line of a message that ends at once (every reply given while it runs).
std::string Answered(CScpiInterpreter& interpreter, std::string_view message)
{
    std::string strAnswer = "(not answered)";
    interpreter.Execute(message, [&](const std::string& strLine) { strAnswer = strLine; });
    EXPECT_FALSE(interpreter.IsExecuting());
    return strAnswer;
}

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
    // numeric parameters: MIN, MAX, DEF and unit suffixes, by the one numeric rule
    {"FREQ 50 HZ", "", {"SetFrequency 50"}, {}},
    {"FREQ 50hz", "", {"SetFrequency 50"}, {}},
    {"FREQ 0.05 KHZ", "", {"SetFrequency 50"}, {}},
    {"FREQ 5E-2KHZ", "", {"SetFrequency 50"}, {}},
    {"FREQ 0.0005 MHZ", "", {"SetFrequency 500"}, {}},
    {"FREQ 50000 MAHZ;FREQ 60000 MHZ", "", {"SetFrequency 5e+10", "SetFrequency 6e+10"}, {}},
    {"FREQ MAX;FREQ minimum;FREQ DEF",
     "",
     {"SetFrequency 511.992", "SetFrequency 0", "SetFrequency 60"},
     {}},
    {"FREQ? MAX;FREQ? MIN;FREQ? def", "511.9921875;0;60\n", {}, {}},
    {"FREQ? 50;*OPC?",
     "9.91E37;1\n",
     {},
     {"-224,\"Illegal parameter value;FREQ? takes MIN, MAX or DEF\""}},
    {"FREQ 50 V;*OPC?", "", {}, {"-131,\"Invalid suffix;\"\"50 V\"\": the unit is HZ\""}},
    {"FREQ 50 H Z", "", {}, {"-102,\"Syntax error;a \"\",\"\" or \"\";\"\" was expected\""}},
    {"PRES 2 HZ", "", {}, {"-138,\"Suffix not allowed;\"\"2 HZ\"\" takes no unit\""}},
    {"PRES MAX;PRES MIN;PRES DEF", "", {"SelectPreset 7", "SelectPreset 0", "SelectPreset 0"}, {}},
    {"PRES:DATA? MAX", "#19ini-bytes\n", {"ReadPreset 7"}, {}},
    {"TRIG MAX;TRIG DEF;TRIG MIN", "", {"Trigger 65535", "Trigger 1", "Trigger 0"}, {}},
    {"*ESE MAX;*ESE?;*ESE DEF;*ESE?", "255;0\n", {}, {}},
    {"STAT:OPER:ENAB MAX;STAT:OPER:ENAB?", "32767\n", {}, {}},
    {"*TRG", "", {"Trigger 1"}, {}},
    {"*TRG 3", "", {}, {"-108,\"Parameter not allowed\""}},
    // a query that fails on its parameters still answers in its place
    {"PRES:DATA? 9;*OPC?", "\"\";1\n", {}, {"-222,\"Data out of range;9 is not in 1 ... 7\""}},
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
    EXPECT_EQ(Answered(interpreter, testCase.m_strMessage), testCase.m_strAnswer);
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
        {kHardwareMissing, "Unable to open /dev/x: No such file", "PRES?", "9.91E37\n"},
        {kHardwareError, "Request failed", "FREQ 50", ""},
        // a failed query answers in its place, so that the answers after it keep theirs
        {kHardwareError, "Exception reply 4 (slave device failure)", "FREQ?;SYST:VERS?",
         "9.91E37;1999.0\n"},
        {kHardwareError, "CRC Error", "PRES:DATA? 3;*OPC?", "\"\";1\n"},
        {kHardwareError, "CRC Error", "PRES:VER? 3,#11x;*OPC?", "9.91E37;1\n"},
        {kHardwareError, "CRC Error", "PRES:READ? 2;SYST:VERS?", "\"\";1999.0\n"},
        {kHardwareError, "CRC Error", "*TST?", "1\n"},
        {kIllegalParameterValue, "line 3: m_fFrequency", "PRES:DATA 2,#11a", ""},
    };
    for (const auto& testCase : kCases) {
        CRecordingInstrument instrument;
        instrument.m_failure = InstrumentReply::Failure(testCase.m_nError, testCase.m_szDetail);
        CScpiInterpreter interpreter(instrument);
        EXPECT_EQ(Answered(interpreter, testCase.m_szMessage), testCase.m_szAnswer);
        EXPECT_EQ(DrainErrors(interpreter),
                  std::vector<std::string>{std::to_string(testCase.m_nError) + ",\"" +
                                           ErrorText(testCase.m_nError) + ";" +
                                           testCase.m_szDetail + "\""});
    }
}

// A generator that does not tell its version still gets an identity answered, and the reason.
TEST(ScpiInterpreter, IdentityUnreadIsAnsweredAndQueuesItsReason)
{
    CRecordingInstrument instrument;
    instrument.m_identityFailure = InstrumentReply::Failure(
        kHardwareError, "the firmware version was not read: Request failed");
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(Answered(interpreter, "*IDN?;*OPC?"), "Tamberlin,Quarvex,FT123,1.5;1\n");
    EXPECT_EQ(DrainErrors(interpreter),
              std::vector<std::string>{
                  "-240,\"Hardware error;the firmware version was not read: Request failed\""});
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
        Answered(interpreter, testCase.m_szMessage);
        EXPECT_EQ(Answered(interpreter, "*ESR?"), std::to_string(testCase.m_nEvents) + "\n")
            << testCase.m_szMessage;
        EXPECT_EQ(Answered(interpreter, "*ESR?"), "0\n") << "read once, cleared";
    }
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    interpreter.InputError(kQueryInterrupted, {});
    interpreter.InputError(kQueueOverflow, {});
    EXPECT_EQ(Answered(interpreter, "*ESR?"),
              std::to_string(kQueryErrorBit | kDeviceErrorBit) + "\n");
}

TEST(ScpiInterpreter, StatusByteSummarisesQueueAndEnabledEvents)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(Answered(interpreter, "*STB?"), "0\n");
    Answered(interpreter, "BOGUS");
    EXPECT_EQ(Answered(interpreter, "*STB?"), "4\n"); // an error queued; events not enabled
    Answered(interpreter, "*ESE 32;*SRE 36");
    EXPECT_EQ(Answered(interpreter, "*STB?"), "100\n"); // 4 + 32 + 64
    Answered(interpreter, "*CLS");
    EXPECT_EQ(Answered(interpreter, "*STB?;SYST:ERR:COUN?;*ESE?"), "0;0;32\n");
}

TEST(ScpiInterpreter, FullQueueKeepsOverflowLast)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    const std::size_t nSent = CScpiStatus::kQueueDepth + 5;
    for (std::size_t i = 0; i < nSent; ++i)
        Answered(interpreter, "PRES " + std::to_string(100 + i));
    EXPECT_EQ(Answered(interpreter, "SYST:ERR:COUN?"),
              std::to_string(CScpiStatus::kQueueDepth) + "\n");
    const std::vector<std::string> arErrors = DrainErrors(interpreter);
    ASSERT_EQ(arErrors.size(), CScpiStatus::kQueueDepth);
    EXPECT_EQ(arErrors.front(), "-222,\"Data out of range;100 is not in 0 ... 7\"");
    EXPECT_EQ(arErrors[arErrors.size() - 2], "-222,\"Data out of range;114 is not in 0 ... 7\"");
    EXPECT_EQ(arErrors.back(), "-350,\"Queue overflow\"");
    EXPECT_EQ(Answered(interpreter, "SYST:ERR?"), "0,\"No error\"\n");
}

TEST(ScpiInterpreter, DetailIsMadeOneClean)
{
    EXPECT_EQ(ErrorEntryText(kHardwareError, "say \"hi\"\n\x01\xC3"),
              "-240,\"Hardware error;say \"\"hi\"\"   \"");
    EXPECT_EQ(BlockOf(std::string(12, 'x')), "#212" + std::string(12, 'x'));
    EXPECT_EQ(BlockOf(""), "#10");
}

// A device command waits for the instrument's reply; the rest of the message goes on after it,
// and another connection on the same instrument is answered meanwhile.
TEST(ScpiInterpreter, AMessageGoesOnWhenItsDeviceCommandIsAnswered)
{
    CRecordingInstrument instrument;
    instrument.m_bHold = true;
    CScpiInterpreter writer(instrument);
    CScpiInterpreter monitor(instrument);
    std::vector<std::string> arAnswers;
    writer.Execute("PRES:DATA? 2;*OPC?",
                   [&](const std::string& strLine) { arAnswers.push_back(strLine); });
    EXPECT_TRUE(writer.IsExecuting());
    EXPECT_TRUE(arAnswers.empty());
    EXPECT_EQ(instrument.Held(), 1u);

    EXPECT_EQ(Answered(monitor, "*IDN?;*STB?;SYST:ERR?"),
              "Tamberlin,Quarvex,FT123,1.5;0;0,\"No error\"\n");

    instrument.Release();
    EXPECT_FALSE(writer.IsExecuting());
    EXPECT_EQ(arAnswers, std::vector<std::string>{"#19ini-bytes;1\n"});
}

TEST(ScpiInterpreter, ACommandErrorAfterADeviceReplyEndsTheMessage)
{
    CRecordingInstrument instrument;
    instrument.m_bHold = true;
    instrument.m_failure = InstrumentReply::Failure(kHardwareError, "Request failed");
    CScpiInterpreter interpreter(instrument);
    std::string strAnswer = "(not answered)";
    interpreter.Execute("PRES?;BOGUS;*OPC?",
                        [&](const std::string& strLine) { strAnswer = strLine; });
    instrument.Release();
    EXPECT_EQ(strAnswer, "9.91E37\n") << "the failed query in its place, nothing after BOGUS";
    EXPECT_EQ(DrainErrors(interpreter),
              (std::vector<std::string>{"-240,\"Hardware error;Request failed\"",
                                        "-113,\"Undefined header;BOGUS\""}));
}

struct StatusCase
{
    unsigned m_nOperation; // the instrument's conditions when the message runs
    unsigned m_nQuestionable;
    std::string m_strMessage;
    std::string m_strAnswer;
};

const std::vector<StatusCase> kStatusCases = {
    {0, 0, "STAT:OPER:COND?;STAT:QUES:COND?", "0;0\n"},
    {InstrumentState::kTransferring, 0, "STATus:OPERation:CONDition?", "256\n"},
    {InstrumentState::kTransferring, 0, "STAT:OPER?;STAT:OPER?", "256;0\n"},
    {InstrumentState::kTransferring, 0, "STAT:OPER:EVEN?", "256\n"},
    {0, InstrumentState::kCalibrationUnknown, "STAT:QUES?;:STAT:QUES:COND?", "256;256\n"},
    {0, 0, "STAT:OPER:ENAB 16640;STAT:OPER:ENAB?", "16640\n"},
    {0, 0, "STAT:QUES:ENAB 768;:STAT:QUES:ENAB?", "768\n"},
    {0, 0, "STAT:OPER:ENAB 256;STAT:PRES;STAT:OPER:ENAB?", "0\n"},
    // the summaries in the status byte: bit 7 OPERation, bit 3 QUEStionable
    {InstrumentState::kTransferring, 0, "STAT:OPER:ENAB 256;*STB?", "128\n"},
    {InstrumentState::kTransferring, 0, "*STB?", "0\n"},
    {0, InstrumentState::kCalibrationUnknown, "STAT:QUES:ENAB 256;*STB?", "8\n"},
    {InstrumentState::kTransferring, 0, "STAT:OPER:ENAB 256;*SRE 128;*STB?", "192\n"},
    {InstrumentState::kTransferring, 0, "STAT:OPER:ENAB 256;*CLS;*STB?", "0\n"},
};

class StatusTable : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(StatusTable, AnswersFromTheInstrumentsConditions)
{
    const StatusCase& testCase = GetParam();
    CRecordingInstrument instrument;
    instrument.m_state.m_nOperation = testCase.m_nOperation;
    instrument.m_state.m_nQuestionable = testCase.m_nQuestionable;
    CScpiInterpreter interpreter(instrument);
    // The conditions came on before the message, as the server relays them.
    interpreter.Status().SetConditions(testCase.m_nOperation, testCase.m_nQuestionable);
    EXPECT_EQ(Answered(interpreter, testCase.m_strMessage), testCase.m_strAnswer)
        << testCase.m_strMessage;
    EXPECT_TRUE(DrainErrors(interpreter).empty());
    EXPECT_TRUE(instrument.m_arCalls.empty()) << "no device command";
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusTable, ::testing::ValuesIn(kStatusCases));

// A transfer that began and ended between two queries is still in the event register.
TEST(ScpiInterpreter, TheEventRegisterKeepsATransferSeenBetweenTwoQueries)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(Answered(interpreter, "STAT:OPER?"), "0\n");
    InstrumentState transferring;
    transferring.m_nOperation = InstrumentState::kTransferring;
    instrument.m_state = transferring;
    interpreter.Status().SetConditions(transferring.m_nOperation, 0); // as the server relays it
    instrument.m_state = {};
    interpreter.Status().SetConditions(0, 0);
    EXPECT_EQ(Answered(interpreter, "STAT:OPER:COND?;STAT:OPER?;STAT:OPER?"), "0;256;0\n");
}

TEST(ScpiInterpreter, TransferProgressIsPagesDoneAndTotal)
{
    CRecordingInstrument instrument;
    CScpiInterpreter interpreter(instrument);
    EXPECT_EQ(Answered(interpreter, "TRAN:PROG?"), "0,0\n");
    instrument.m_state.m_nPagesDone = 12;
    instrument.m_state.m_nPagesTotal = 145;
    EXPECT_EQ(Answered(interpreter, "TRANsfer:PROGress?"), "12,145\n");
    EXPECT_EQ(Answered(interpreter, "TRAN:PROG"), "");
    EXPECT_EQ(DrainErrors(interpreter),
              std::vector<std::string>{"-113,\"Undefined header;TRAN:PROG\""});
}

} // namespace
