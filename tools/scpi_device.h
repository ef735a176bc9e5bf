// The generator behind `quarvexctl serve`: the one file that talks to the device layer. Each
// SCPI command is the quarvexctl command it stands for, run by the operation sequencer on one
// port that stays open between commands (so the calibration read once is kept), opened when a
// command first needs it and again after the generator has gone away and come back.
#pragma once

#include "device/operation_sequencer.h"
#include "link/modbus_master.h"
#include "scpi/scpi_errors.h"
#include "scpi/scpi_instrument.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CScpiDevice : public scpi::CScpiInstrument
{
public:
    // strPort: a device path or COMn; empty: the port that port discovery preselects, looked
    // for again at every opening.
    explicit CScpiDevice(QString strPort);
    ~CScpiDevice() override;
    CScpiDevice(const CScpiDevice&) = delete;
    CScpiDevice& operator=(const CScpiDevice&) = delete;

    std::string Identity() override;
    scpi::InstrumentReply SelfTest() override;
    scpi::InstrumentReply SelectPreset(int nPreset) override;
    scpi::InstrumentReply SelectedPreset() override;
    scpi::InstrumentReply WritePreset(int nPreset, std::string_view fileBytes) override;
    scpi::InstrumentReply ReadPreset(int nPreset) override;
    scpi::InstrumentReply WriteAllPresets(std::string_view exportBytes) override;
    scpi::InstrumentReply ReadAllPresets() override;
    scpi::InstrumentReply VerifyPreset(int nPreset, std::string_view fileBytes) override;
    scpi::InstrumentReply PresetReadings(int nPreset) override;
    scpi::InstrumentReply SetFrequency(double fHz) override;
    scpi::InstrumentReply Frequency() override;
    scpi::InstrumentReply Trigger(int nCycles) override;
    scpi::InstrumentReply WriteCalibration(std::string_view fileBytes) override;
    scpi::InstrumentReply ReadCalibration() override;

    // Every frame sent and received, for --trace.
    void SetTraceSink(std::function<void(const TraceEntry&)> fnSink);

private:
    class CServerHost;

    // The port open, or why not (-241).
    std::optional<scpi::InstrumentReply> OpenPort();
    // Starts an operation and drives it to its end; the failure as an SCPI error, values the
    // generator cannot hold as nRefusedError.
    scpi::InstrumentReply Operate(const std::function<bool()>& fnStart,
                                  int nRefusedError = scpi::kIllegalParameterValue);
    scpi::InstrumentReply Select(int nPreset);
    std::optional<std::uint16_t> ReadRegister(std::uint16_t wRegister,
                                              scpi::InstrumentReply& failure);
    void WaitForReply(int nFramesBefore);
    int FramesParsed() const;

    QString m_strPort;
    // What the next operation leaves on the generator, for the message of a CRC error that it
    // went on from ("preset 3 is selected"); back to nothing changed after each.
    std::string m_strWhatIsDone = OperationTexts::kNothingChanged;
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    std::unique_ptr<CServerHost> m_pHost;
    CModBusMaster m_master;
    CDeviceLink m_link; // the port of --port or the one discovered, on m_master
    COperationSequencer m_sequencer;
    // Read once per opening of the port; empty: not yet.
    std::string m_strFirmware;
    std::string m_strSerial;
};
