#include "tools/scpi_device.h"

#include "device/firmware_version_read.h"
#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "device/sample_compare.h"
#include "device/transfer_request.h"
#include "files/calibration_file.h"
#include "files/control_values.h"
#include "files/definition_compare.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/file_review.h"
#include "files/number_text.h"
#include "link/port_discovery.h"
#include "link/port_settings.h"
#include "link/serial_transport.h"
#include "link/system_adapter_source.h"
#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"
#include "tools/console_host.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <span>
#include <utility>

using scpi::InstrumentReply;

namespace {

// How long one wait for reply bytes lasts before the time-outs are looked at again.
constexpr int kWaitSliceMs = 10;

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The definition file's bytes as the main program's Save writes them (and `select -o`).
std::string DefinitionFileBytes(const WaveformDefinition& def)
{
    std::u16string text;
    SaveDefinition(def, text);
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return {bytes.begin(), bytes.end()};
}

// The lines of a definition or export file sent by a client, read strictly as quarvexctl
// reads the files it sends: every key (of all seven sections of an export file) once, every
// value a complete number. Nobody at the generator can be asked whether half a file is meant
// (the main program asks), and a file cut short in transit would otherwise reset what it
// lacks. The detail names the first offending line.
bool ReadWholeFile(std::string_view fileBytes, bool bExport, CLineList& lines,
                   InstrumentReply& failure)
{
    FileReview review;
    const FileResult nResult =
        ReadReviewedText(Bytes(fileBytes), bExport, FileCompleteness::whole, lines, review);
    if (nResult != frOk) {
        failure =
            InstrumentReply::Failure(scpi::kIllegalParameterValue, FileResultMessage(nResult));
        return false;
    }
    if (review.IsClean())
        return true;
    failure = InstrumentReply::Failure(scpi::kIllegalParameterValue, review.m_firstProblem->Text());
    return false;
}

// A definition file sent by a client; false, said why, when it cannot be used.
bool LoadDefinitionBytes(std::string_view fileBytes, int nPreset, WaveformDefinition& def,
                         InstrumentReply& failure)
{
    CLineList lines;
    if (!ReadWholeFile(fileBytes, false, lines, failure))
        return false;
    def = WaveformDefinition();
    def.m_nPreset = nPreset;
    LoadDefinition(def, lines);
    return true;
}

std::string Joined(const std::vector<std::string>& arTexts)
{
    std::string strText;
    for (const std::string& strPart : arTexts)
        strText += (strText.empty() ? "" : "; ") + strPart;
    return strText;
}

} // namespace

// The sequencer's host for the server: nothing printed, the messages a command's operation
// shows kept for its error detail.
class CScpiDevice::CServerHost : public CConsoleHost
{
public:
    CServerHost() : CConsoleHost("serve") { SetProgressShown(false); }

    void MessageBox(const std::string& strText) override { m_arMessages.push_back(strText); }

    void Begin()
    {
        m_arMessages.clear();
        TakeOutcome();
    }
    const std::vector<std::string>& Messages() const { return m_arMessages; }

private:
    std::vector<std::string> m_arMessages;
};

CScpiDevice::CScpiDevice(QString strPort)
    : m_strPort(std::move(strPort)), m_pHost(std::make_unique<CServerHost>()),
      m_master(std::make_unique<CSerialTransport>()), m_link(m_master),
      m_sequencer(*m_pHost, m_link)
{
}

CScpiDevice::~CScpiDevice()
{
    m_sequencer.Cancel();
    m_master.Close();
}

void CScpiDevice::SetTraceSink(std::function<void(const TraceEntry&)> fnSink)
{
    m_master.SetTraceSink(std::move(fnSink));
}

std::optional<InstrumentReply> CScpiDevice::OpenPort()
{
    if (m_master.IsOpen())
        return std::nullopt;
    m_strFirmware.clear(); // another generator may be there now
    m_strSerial.clear();
    PortId port;
    if (!m_strPort.isEmpty()) {
        port = PortFromName(m_strPort.toStdString());
    } else {
        CSystemAdapterSource source;
        QSettings settings("Tamberlin", "quarvex");
        const PortList list = DiscoverPorts(source, {}, LoadRememberedPort(settings));
        if (list.m_nSelection < 0)
            return InstrumentReply::Failure(scpi::kHardwareMissing,
                                            "no generator found and no port given with --port");
        port = list.m_arEntries[static_cast<std::size_t>(list.m_nSelection)].m_port;
    }
    m_link.SetPort(port);
    if (m_link.EnsureOpen())
        return std::nullopt;
    std::string strText = OperationTexts::kUnableToOpen + port.OpenedName();
    if (!m_master.LastError().empty())
        strText += ": " + m_master.LastError();
    return InstrumentReply::Failure(scpi::kHardwareMissing, strText);
}

int CScpiDevice::FramesParsed() const
{
    return m_master.GoodFrames() + m_master.BadFrames();
}

void CScpiDevice::WaitForReply(int nFramesBefore)
{
    if (FramesParsed() == nFramesBefore && m_master.IsOpen())
        m_master.Transport().WaitForBytes(kWaitSliceMs);
}

// No signal stops an operation here: a write in progress is finished before the server ends.
InstrumentReply CScpiDevice::Operate(const std::function<bool()>& fnStart, int nRefusedError)
{
    const std::string strDone =
        std::exchange(m_strWhatIsDone, OperationTexts::kNothingChanged) + ".";
    if (std::optional<InstrumentReply> failure = OpenPort())
        return *failure;
    m_pHost->Begin();
    bool bBusy = fnStart() || m_sequencer.IsBusy();
    while (bBusy) {
        const int nFrames = FramesParsed();
        m_sequencer.Advance();
        bBusy = m_sequencer.IsBusy();
        if (bBusy)
            WaitForReply(nFrames);
    }
    const std::optional<Outcome> outcome = m_pHost->TakeOutcome();
    if (!outcome)
        return InstrumentReply::Failure(scpi::kHardwareError, Joined(m_pHost->Messages()));
    TakeInto(*outcome, m_def, m_cal);
    std::string strDetail = outcome->m_strText;
    if (!m_pHost->Messages().empty())
        strDetail = Joined(m_pHost->Messages());
    switch (outcome->m_kind) {
    case OutcomeKind::done:
    case OutcomeKind::verified:
        return InstrumentReply::Done();
    case OutcomeKind::crcError: {
        // As quarvexctl says it: which block, and what the generator now holds.
        InstrumentReply reply =
            InstrumentReply::Failure(scpi::kHardwareError, outcome->m_strText + "; " + strDone);
        reply.m_bTakenAsRead = true;
        return reply;
    }
    case OutcomeKind::valuesRefused:
        return InstrumentReply::Failure(nRefusedError, strDetail);
    case OutcomeKind::fileError:
        return InstrumentReply::Failure(scpi::kIllegalParameterValue, strDetail);
    case OutcomeKind::portUnavailable:
    case OutcomeKind::portInUse:
        return InstrumentReply::Failure(scpi::kHardwareMissing, outcome->m_strText);
    default:
        return InstrumentReply::Failure(scpi::kHardwareError, outcome->m_strText);
    }
}

std::string CScpiDevice::Identity()
{
    std::string strSerial = "0";
    std::string strFirmware = "0";
    if (!OpenPort()) {
        if (m_strSerial.empty()) { // the system's port list is slow to ask: once per opening
            const QSerialPortInfo info(QString::fromStdString(m_master.OpenPort().DeviceName()));
            m_strSerial = info.serialNumber().isEmpty() ? "0" : info.serialNumber().toStdString();
        }
        strSerial = m_strSerial;
        if (m_strFirmware.empty()) {
            CFirmwareVersionRead read(m_master, CModbusRequest::kDefaultAttempts);
            while (!read.IsRead() && !read.HasFailed() && m_master.IsOpen()) {
                const int nFrames = FramesParsed();
                m_master.Poll();
                read.Step();
                WaitForReply(nFrames);
            }
            if (read.IsRead())
                m_strFirmware = std::to_string(read.Version() >> 8) + "." +
                                std::to_string(read.Version() & 0xFF);
        }
        if (!m_strFirmware.empty())
            strFirmware = m_strFirmware;
    }
    // Commas would split the answer's fields.
    for (char& ch : strSerial)
        if (ch == ',' || ch == ';')
            ch = ' ';
    return strSerial + "," + strFirmware;
}

InstrumentReply CScpiDevice::SelfTest()
{
    return Operate([this] {
        m_sequencer.StartCalibrate();
        return m_sequencer.IsBusy();
    });
}

InstrumentReply CScpiDevice::Select(int nPreset)
{
    m_def.m_nPreset = nPreset;
    m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " is selected";
    return Operate([this, nPreset] {
        return nPreset == 0 ? m_sequencer.StartSelectNone(m_def)
                            : m_sequencer.StartSelectPreset(m_def);
    });
}

InstrumentReply CScpiDevice::SelectPreset(int nPreset)
{
    return Select(nPreset);
}

InstrumentReply CScpiDevice::SelectedPreset()
{
    InstrumentReply reply = Operate([this] { return m_sequencer.StartReadStatus(); });
    if (reply.m_nError == scpi::kNoError)
        reply = InstrumentReply::Answer(std::to_string(std::max(m_def.m_nPreset, 0)));
    return reply;
}

InstrumentReply CScpiDevice::WritePreset(int nPreset, std::string_view fileBytes)
{
    InstrumentReply failure;
    if (!LoadDefinitionBytes(fileBytes, nPreset, m_def, failure))
        return failure;
    ReadBackThroughControls(m_def); // the values write and the main program send
    m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " was written";
    return Operate([this] { return m_sequencer.StartWriteWaveforms(m_def, m_cal); });
}

// Read with a CRC error twice, the definition is still what came back: answered, and said so.
InstrumentReply CScpiDevice::ReadPreset(int nPreset)
{
    InstrumentReply reply = Select(nPreset);
    if (reply.m_nError == scpi::kNoError || reply.m_bTakenAsRead) {
        reply.m_bAnswered = true;
        reply.m_strData = DefinitionFileBytes(m_def);
    }
    return reply;
}

InstrumentReply CScpiDevice::WriteAllPresets(std::string_view exportBytes)
{
    CLineList lines;
    InstrumentReply failure;
    if (!ReadWholeFile(exportBytes, true, lines, failure))
        return failure;
    m_strWhatIsDone = "the presets of the file were written";
    return Operate([this, &lines] { return m_sequencer.StartImport(std::move(lines), m_def); });
}

InstrumentReply CScpiDevice::ReadAllPresets()
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return InstrumentReply::Failure(scpi::kHardwareError, "no temporary folder");
    const QString strPath = folder.filePath("presets.inx");
    // The presets are read by selecting each; the last stays selected.
    m_strWhatIsDone = OperationTexts::PresetName(kExportPresetCount) + " is selected";
    InstrumentReply reply =
        Operate([this, &strPath] { return m_sequencer.StartExport(strPath.toStdString(), m_def); });
    if (reply.m_nError != scpi::kNoError && !reply.m_bTakenAsRead)
        return reply;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return InstrumentReply::Failure(scpi::kHardwareError, "the export file was not written");
    reply.m_bAnswered = true;
    reply.m_strData = file.readAll().toStdString();
    return reply;
}

// The file as `write` would have stored it (whole-degree angles, through the preset block)
// against the preset read back as `select` reads it.
InstrumentReply CScpiDevice::VerifyPreset(int nPreset, std::string_view fileBytes)
{
    WaveformDefinition expected;
    InstrumentReply failure;
    if (!LoadDefinitionBytes(fileBytes, nPreset, expected, failure))
        return failure;
    ReadBackThroughControls(expected);
    const std::vector<std::string> arProblems = PresetWriteProblems(expected);
    if (!arProblems.empty())
        return InstrumentReply::Failure(scpi::kIllegalParameterValue,
                                        OperationTexts::kValuesDoNotFit + Joined(arProblems));
    const WaveformDefinition toWrite = expected;
    expected = AsStoredInPresetBlock(expected);
    InstrumentReply reply = Select(nPreset);
    if (reply.m_nError != scpi::kNoError && !reply.m_bTakenAsRead)
        return reply;
    std::size_t nDifferences = CompareDefinitions(expected, m_def, nPreset).size();
    // A write cut off half way leaves the block new and sample pages old: the samples are
    // compared with what writing the file would store, under the generator's own calibration.
    m_def.m_nPreset = nPreset;
    m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " is selected";
    if (InstrumentReply samples =
            Operate([this, nPreset] { return m_sequencer.StartReadSamples(nPreset); });
        samples.m_nError != scpi::kNoError)
        return samples;
    const PresetWriteRequest written = MakePresetWriteRequest(toWrite, m_cal);
    nDifferences += static_cast<std::size_t>(
        CompareSamples(written.m_arSamples, m_sequencer.SamplesRead()).m_nCount);
    reply.m_bAnswered = true;
    reply.m_strData = std::to_string(nDifferences);
    return reply;
}

// The readings of what the preset holds, with the generator's own calibration deciding which
// instants clip (read first when this opening of the port has not read it yet).
InstrumentReply CScpiDevice::PresetReadings(int nPreset)
{
    if (m_sequencer.CalibrationUnread() || !m_master.IsOpen()) {
        const InstrumentReply calibration = SelfTest();
        if (calibration.m_nError != scpi::kNoError)
            return calibration;
    }
    InstrumentReply reply = Select(nPreset);
    if (reply.m_nError != scpi::kNoError)
        return reply;
    CWaveformMeter meter;
    return InstrumentReply::Answer(MeasurementJson(meter.Measure(m_def, m_cal)));
}

InstrumentReply CScpiDevice::SetFrequency(double fHz)
{
    m_def.m_fFrequency = fHz;
    ReadBackThroughControls(m_def);
    return Operate([this] { return m_sequencer.StartSetFrequency(m_def.m_fFrequency); },
                   scpi::kDataOutOfRange);
}

std::optional<std::uint16_t> CScpiDevice::ReadRegister(std::uint16_t wRegister,
                                                       InstrumentReply& failure)
{
    if (std::optional<InstrumentReply> notOpen = OpenPort()) {
        failure = *notOpen;
        return std::nullopt;
    }
    CModbusRequest request(m_master);
    if (request.Read(kDeviceAddress, wRegister, 1)) {
        while (request.State() == RequestState::waiting && m_master.IsOpen()) {
            const int nFrames = FramesParsed();
            m_master.Poll();
            if (request.Check() != RequestState::waiting)
                break;
            WaitForReply(nFrames);
        }
    }
    if (request.State() == RequestState::answered)
        return request.Register(0);
    failure = InstrumentReply::Failure(scpi::kHardwareError,
                                       m_master.IsOpen() ? OperationTexts::kRequestFailed
                                                         : OperationTexts::kConnectionLost +
                                                               m_master.OpenPort().OpenedName());
    return std::nullopt;
}

InstrumentReply CScpiDevice::Frequency()
{
    InstrumentReply failure;
    const std::optional<std::uint16_t> wValue = ReadRegister(kRegFrequency, failure);
    if (!wValue)
        return failure;
    return InstrumentReply::Answer(FormatShortest(*wValue / 128.0));
}

// The 16-cycle rule of presets 6 and 7 follows the preset the generator has selected.
InstrumentReply CScpiDevice::Trigger(int nCycles)
{
    InstrumentReply status = Operate([this] { return m_sequencer.StartReadStatus(); });
    if (status.m_nError != scpi::kNoError)
        return status;
    m_def.m_nTransientCycles = nCycles;
    ReadBackThroughControls(m_def);
    return Operate([this] { return m_sequencer.StartTrigger(m_def); }, scpi::kDataOutOfRange);
}

InstrumentReply CScpiDevice::WriteCalibration(std::string_view fileBytes)
{
    CalibrationTable table;
    std::string strError;
    if (!LoadCalibrationText(fileBytes, table, strError, FileCompleteness::whole))
        return InstrumentReply::Failure(scpi::kIllegalParameterValue, strError);
    const CalibrationTable previous = m_cal;
    m_cal = table;
    InstrumentReply reply = Operate([this] { return m_sequencer.StartWriteCalibration(m_cal); });
    if (reply.m_nError != scpi::kNoError)
        m_cal = previous; // the samples of later writes follow what the generator holds
    return reply;
}

InstrumentReply CScpiDevice::ReadCalibration()
{
    InstrumentReply reply = SelfTest();
    if (reply.m_nError != scpi::kNoError && !reply.m_bTakenAsRead)
        return reply;
    std::string strText;
    std::string strError;
    if (!SaveCalibrationText(m_cal, strText, strError))
        return InstrumentReply::Failure(scpi::kHardwareError, strError);
    reply.m_bAnswered = true;
    reply.m_strData = strText;
    return reply;
}
