// What the SCPI commands ask of the generator. The server's adapter carries each out on the
// device; the tests give one of their own. Every call is one complete operation: it returns
// when the generator has answered, failed, or could not be reached.
#pragma once

#include <string>
#include <string_view>

namespace scpi {

struct InstrumentReply
{
    int m_nError = 0;        // an SCPI error number to queue (0: none)
    std::string m_strDetail; // what went wrong, in the words quarvexctl would print
    bool m_bAnswered = true; // m_strData is the answer (a read may answer and also fail a CRC)
    std::string m_strData;   // a query's answer: text, or the bytes of a block
    // A block failed its CRC twice and what came back was used: a query still answers it.
    bool m_bTakenAsRead = false;

    static InstrumentReply Answer(std::string strData) { return {0, {}, true, std::move(strData)}; }
    static InstrumentReply Done() { return {0, {}, false, {}}; }
    static InstrumentReply Failure(int nError, std::string strDetail)
    {
        return {nError, std::move(strDetail), false, {}};
    }
};

class CScpiInstrument
{
public:
    virtual ~CScpiInstrument() = default;

    // "<adapter serial number or 0>,<firmware major.minor or 0>"; never fails.
    virtual std::string Identity() = 0;
    // Answered when the generator answers and its calibration passes its CRC.
    virtual InstrumentReply SelfTest() = 0;
    virtual InstrumentReply SelectPreset(int nPreset) = 0; // 0 None, 1 ... 7
    virtual InstrumentReply SelectedPreset() = 0;          // the number, 0 for None
    virtual InstrumentReply WritePreset(int nPreset, std::string_view fileBytes) = 0;
    virtual InstrumentReply ReadPreset(int nPreset) = 0; // the definition file's bytes
    virtual InstrumentReply WriteAllPresets(std::string_view exportBytes) = 0;
    virtual InstrumentReply ReadAllPresets() = 0; // the export file's bytes
    virtual InstrumentReply VerifyPreset(int nPreset, std::string_view fileBytes) = 0; // count
    virtual InstrumentReply PresetReadings(int nPreset) = 0;                           // JSON text
    virtual InstrumentReply SetFrequency(double fHz) = 0;
    virtual InstrumentReply Frequency() = 0; // in Hz, as text
    virtual InstrumentReply Trigger(int nCycles) = 0;
    virtual InstrumentReply WriteCalibration(std::string_view fileBytes) = 0;
    virtual InstrumentReply ReadCalibration() = 0; // the calibration file's bytes
};

} // namespace scpi
