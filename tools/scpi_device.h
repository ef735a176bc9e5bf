// The generator behind `quarvexctl serve`: the one file that talks to the device layer. Each
// SCPI command is the quarvexctl command it stands for, run on one generator session whose port
// stays open between commands (so the calibration read once is kept), opened when a command
// first needs it (the identity read then) and again after the generator has gone away and come
// back. The commands that need the generator wait in one queue and run one at a time in the
// order they came, each answered through its continuation when it ends; the pump runs beside
// the server's sockets, so nothing here blocks.
#pragma once

#include "device/generator_session.h"
#include "scpi/scpi_errors.h"
#include "scpi/scpi_instrument.h"
#include "tools/session_pump.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CScpiDevice : public scpi::CScpiInstrument
{
public:
    // strPort: a device path or COMn; empty: the port that port discovery preselects, looked
    // for again at every opening.
    explicit CScpiDevice(QString strPort);
    ~CScpiDevice() override;
    CScpiDevice(const CScpiDevice&) = delete;
    CScpiDevice& operator=(const CScpiDevice&) = delete;

    void Identity(scpi::ReplyFn fnReply) override;
    scpi::NumericRange FrequencyRange() const override;
    scpi::InstrumentState State() const override;
    void SelfTest(scpi::ReplyFn fnReply) override;
    void SelectPreset(int nPreset, scpi::ReplyFn fnReply) override;
    void SelectedPreset(scpi::ReplyFn fnReply) override;
    void WritePreset(int nPreset, std::string_view fileBytes, scpi::ReplyFn fnReply) override;
    void ReadPreset(int nPreset, scpi::ReplyFn fnReply) override;
    void WriteAllPresets(std::string_view exportBytes, scpi::ReplyFn fnReply) override;
    void ReadAllPresets(scpi::ReplyFn fnReply) override;
    void VerifyPreset(int nPreset, std::string_view fileBytes, scpi::ReplyFn fnReply) override;
    void PresetReadings(int nPreset, scpi::ReplyFn fnReply) override;
    void SetFrequency(double fHz, scpi::ReplyFn fnReply) override;
    void Frequency(scpi::ReplyFn fnReply) override;
    void Trigger(int nCycles, scpi::ReplyFn fnReply) override;
    void WriteCalibration(std::string_view fileBytes, scpi::ReplyFn fnReply) override;
    void ReadCalibration(scpi::ReplyFn fnReply) override;

    // Every frame sent and received, for --trace.
    void SetTraceSink(std::function<void(const TraceEntry&)> fnSink);
    // Opens the port and reads the identity now, ahead of any command, so that *IDN? is
    // answered at once; fnOpened is called when that has ended (opened or not).
    void OpenAhead(std::function<void()> fnOpened);
    // The server is ending: whatever runs stops between two frames, nothing more is answered.
    // What it left half written ("preset 3", "the calibration"), if anything.
    std::optional<std::string> Stop();

private:
    class CServerHost;
    using Then = std::function<void(const scpi::InstrumentReply&)>;

    // Queues a device command; fnRun runs it when its turn comes and hands its reply on.
    void Enqueue(std::function<void(Then)> fnRun, scpi::ReplyFn fnReply);
    void RunNextJob();
    void OnPumped();

    // The port open (the identity read on an opening), or why not (-241), then fnThen.
    void OpenPort(std::function<void(std::optional<scpi::InstrumentReply>)> fnThen);
    void ReadIdentity(std::function<void()> fnThen);
    scpi::InstrumentReply IdentityReply() const;
    // Starts an operation; its reply once it has ended: the failure as an SCPI error, values
    // the generator cannot hold as nRefusedError.
    void Operate(std::function<bool()> fnStart, int nRefusedError, Then fnThen);
    void Operate(std::function<bool()> fnStart, Then fnThen)
    {
        Operate(std::move(fnStart), scpi::kIllegalParameterValue, std::move(fnThen));
    }
    scpi::InstrumentReply EndedReply(const std::string& strDone, int nRefusedError);
    void Select(int nPreset, Then fnThen);
    void Calibrate(Then fnThen);
    void CompareSamples(int nPreset, const WaveformDefinition& toWrite, scpi::InstrumentReply reply,
                        std::size_t nDifferences, Then fnThen);
    std::string IdentityText() const;

    QString m_strPort;
    // What the next operation leaves on the generator, for the message of a CRC error that it
    // went on from ("preset 3 is selected"); back to nothing changed after each.
    std::string m_strWhatIsDone;
    WaveformDefinition m_def;
    std::vector<WaveformDefinition> m_arExported; // of the last export
    std::unique_ptr<CServerHost> m_pHost;
    CGeneratorSession m_session;
    CSessionPump m_pump;
    std::deque<std::function<void()>> m_arJobs; // device commands waiting for their turn
    bool m_bJobRunning = false;
    bool m_bRunningJobs = false; // RunNextJob is under way
    bool m_bStopped = false;
    std::function<void()> m_fnOperationEnded; // of the operation under way
    // Read once per opening of the port; empty: not yet.
    bool m_bIdentityRead = false;
    // Why the last read of the identity failed (the generator silent or refusing): *IDN? asks
    // again, and says it.
    std::optional<scpi::InstrumentReply> m_identityFailure;
    std::string m_strFirmware;
    std::string m_strSerial;
};
