// What the SCPI commands ask of the generator. The server's adapter carries each out on the
// device; the tests give one of their own. The interface is asynchronous: a command that needs
// the generator starts it and is answered later through its continuation, so that the server
// reads and answers every other client meanwhile. The instrument carries out what the device
// must do one at a time, in the order the calls arrived; what needs no device (the state, an
// identity already read) it answers at once.
#pragma once

#include "scpi/scpi_numeric.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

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

// The condition registers of the SCPI status subsystem and the progress of a transfer, as the
// instrument holds them now.
struct InstrumentState
{
    // STATus:OPERation:CONDition bits.
    static constexpr unsigned kTransferring = 1u << 8;     // a command is carried out on the device
    static constexpr unsigned kRunningTestPlan = 1u << 14; // reserved: a test plan runs
    // STATus:QUEStionable:CONDition bits.
    static constexpr unsigned kCalibrationUnknown = 1u << 8; // to be read before a write
    static constexpr unsigned kPresetHalfWritten = 1u << 9;  // reserved: a write was cut off

    unsigned m_nOperation = 0;
    unsigned m_nQuestionable = 0;
    int m_nPagesDone = 0; // of the transfer under way; 0 and 0 when none runs
    int m_nPagesTotal = 0;
};

// Called exactly once with the reply of a command: at once, or when the device has answered,
// failed, or could not be reached.
using ReplyFn = std::function<void(const InstrumentReply&)>;

class CScpiInstrument
{
public:
    virtual ~CScpiInstrument() = default;

    // Always answers "<adapter serial number or 0>,<firmware major.minor or 0>", with an error
    // when the generator could not be reached or did not tell its version. Answered at once
    // when the identity was read as the port opened (or a transfer runs), else once the port
    // has been opened and the generator asked.
    virtual void Identity(ReplyFn fnReply) = 0;
    // The frequencies the generator holds and its default, in Hz (MIN, MAX, DEF of FREQ).
    virtual NumericRange FrequencyRange() const = 0;
    // The status subsystem's conditions and the progress, at once.
    virtual InstrumentState State() const = 0;

    // Answered when the generator answers and its calibration passes its CRC.
    virtual void SelfTest(ReplyFn fnReply) = 0;
    virtual void SelectPreset(int nPreset, ReplyFn fnReply) = 0; // 0 None, 1 ... 7
    virtual void SelectedPreset(ReplyFn fnReply) = 0;            // the number, 0 for None
    virtual void WritePreset(int nPreset, std::string_view fileBytes, ReplyFn fnReply) = 0;
    virtual void ReadPreset(int nPreset, ReplyFn fnReply) = 0; // the definition file's bytes
    virtual void WriteAllPresets(std::string_view exportBytes, ReplyFn fnReply) = 0;
    virtual void ReadAllPresets(ReplyFn fnReply) = 0; // the export file's bytes
    virtual void VerifyPreset(int nPreset, std::string_view fileBytes, ReplyFn fnReply) = 0;
    virtual void PresetReadings(int nPreset, ReplyFn fnReply) = 0; // JSON text
    virtual void SetFrequency(double fHz, ReplyFn fnReply) = 0;
    virtual void Frequency(ReplyFn fnReply) = 0; // in Hz, as text
    virtual void Trigger(int nCycles, ReplyFn fnReply) = 0;
    virtual void WriteCalibration(std::string_view fileBytes, ReplyFn fnReply) = 0;
    virtual void ReadCalibration(ReplyFn fnReply) = 0; // the calibration file's bytes

    // Whoever shows the state (the server, to every connection's event registers) is told
    // whenever it may have changed.
    void SetStateChangedHandler(std::function<void()> fnChanged)
    {
        m_fnStateChanged = std::move(fnChanged);
    }

protected:
    void NotifyStateChanged()
    {
        if (m_fnStateChanged)
            m_fnStateChanged();
    }

private:
    std::function<void()> m_fnStateChanged;
};

} // namespace scpi
