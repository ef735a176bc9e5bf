#include "tools/scpi_device.h"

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
#include "link/serial_transport.h"
#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"
#include "tools/console_host.h"
#include "tools/generator_port.h"
#include "tools/input_files.h"
#include "tools/selected_trigger.h"

#include <QSerialPortInfo>

#include <span>
#include <utility>

using scpi::InstrumentReply;
using scpi::ReplyFn;

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The definition file's bytes as the main program's Save writes them (and `select -o`).
std::string DefinitionFileText(const WaveformDefinition& def)
{
    const std::vector<std::uint8_t> bytes = DefinitionFileBytes(def);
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
    std::string strProblem;
    if (ReadReviewedBytes(Bytes(fileBytes), bExport ? InputKind::exportFile : InputKind::definition,
                          InputReading::strict, lines, strProblem))
        return true;
    failure = InstrumentReply::Failure(scpi::kIllegalParameterValue, strProblem);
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
// shows kept for its error detail, the progress kept for TRANsfer:PROGress?.
class CScpiDevice::CServerHost : public CConsoleHost
{
public:
    explicit CServerHost(std::function<void()> fnProgress)
        : CConsoleHost("serve"), m_fnProgress(std::move(fnProgress))
    {
        SetProgressShown(false);
    }

    void MessageBox(const std::string& strText) override { m_arMessages.push_back(strText); }
    void ShowProgress(int nPagesDone, int nPagesTotal) override
    {
        m_nPagesDone = nPagesDone;
        m_nPagesTotal = nPagesTotal;
        m_fnProgress();
    }

    void Begin()
    {
        m_arMessages.clear();
        TakeOutcome();
        m_nPagesDone = 0;
        m_nPagesTotal = 0;
    }
    const std::vector<std::string>& Messages() const { return m_arMessages; }
    int PagesDone() const { return m_nPagesDone; }
    int PagesTotal() const { return m_nPagesTotal; }

private:
    std::function<void()> m_fnProgress;
    std::vector<std::string> m_arMessages;
    int m_nPagesDone = 0;
    int m_nPagesTotal = 0;
};

CScpiDevice::CScpiDevice(QString strPort)
    : m_strPort(std::move(strPort)), m_strWhatIsDone(OperationTexts::kNothingChanged),
      m_pHost(std::make_unique<CServerHost>([this] { NotifyStateChanged(); })),
      m_session(*m_pHost, std::make_unique<CSerialTransport>()), m_pump(m_session)
{
    m_pump.SetAfterPump([this] { OnPumped(); });
}

CScpiDevice::~CScpiDevice()
{
    Stop();
}

void CScpiDevice::SetTraceSink(std::function<void(const TraceEntry&)> fnSink)
{
    m_session.Master().SetTraceSink(std::move(fnSink));
}

std::optional<std::string> CScpiDevice::Stop()
{
    std::optional<std::string> halfWritten = m_session.HalfWritten();
    m_bStopped = true;
    m_arJobs.clear();
    m_fnOperationEnded = nullptr;
    m_session.Cancel();
    return halfWritten;
}

// ---------------------------------------------------------------------------------------------
// One device command at a time

void CScpiDevice::Enqueue(std::function<void(Then)> fnRun, ReplyFn fnReply)
{
    if (m_bStopped)
        return;
    m_arJobs.push_back([this, fnRun = std::move(fnRun), fnReply = std::move(fnReply)] {
        fnRun([this, fnReply](const InstrumentReply& reply) {
            m_bJobRunning = false;
            m_pHost->Begin();
            NotifyStateChanged();
            fnReply(reply);
            RunNextJob();
        });
    });
    RunNextJob();
}

// A command that ends while it starts goes on in this loop, so that a long message of them
// does not nest.
void CScpiDevice::RunNextJob()
{
    if (m_bRunningJobs)
        return;
    m_bRunningJobs = true;
    while (!m_bJobRunning && !m_arJobs.empty() && !m_bStopped) {
        const std::function<void()> fnJob = std::move(m_arJobs.front());
        m_arJobs.pop_front();
        m_bJobRunning = true;
        NotifyStateChanged();
        fnJob();
    }
    m_bRunningJobs = false;
}

// A reply may have ended the operation under way.
void CScpiDevice::OnPumped()
{
    if (!m_fnOperationEnded || m_session.IsBusy())
        return;
    const std::function<void()> fnEnded = std::move(m_fnOperationEnded);
    m_fnOperationEnded = nullptr;
    fnEnded();
}

scpi::InstrumentState CScpiDevice::State() const
{
    scpi::InstrumentState state;
    if (m_bJobRunning) {
        state.m_nOperation |= scpi::InstrumentState::kTransferring;
        state.m_nPagesDone = m_pHost->PagesDone();
        state.m_nPagesTotal = m_pHost->PagesTotal();
    }
    if (m_session.Sequencer().CalibrationUnread())
        state.m_nQuestionable |= scpi::InstrumentState::kCalibrationUnknown;
    return state;
}

// ---------------------------------------------------------------------------------------------
// The port and the identity

void CScpiDevice::OpenAhead(std::function<void()> fnOpened)
{
    Enqueue(
        [this](const Then& fnThen) {
            OpenPort([fnThen](const std::optional<InstrumentReply>&) {
                fnThen(InstrumentReply::Done());
            });
        },
        [fnOpened = std::move(fnOpened)](const InstrumentReply&) {
            if (fnOpened)
                fnOpened();
        });
}

void CScpiDevice::OpenPort(std::function<void(std::optional<InstrumentReply>)> fnThen)
{
    if (m_session.Master().IsOpen()) {
        fnThen(std::nullopt);
        return;
    }
    m_bIdentityRead = false; // another generator may be there now
    m_identityFailure.reset();
    m_strFirmware.clear();
    m_strSerial.clear();
    PortId port;
    QString strError;
    if (!ChooseGeneratorPort(m_strPort, port, strError)) {
        fnThen(InstrumentReply::Failure(scpi::kHardwareMissing, strError.toStdString()));
        return;
    }
    m_session.Link().SetPort(port);
    if (!m_session.Link().EnsureOpen()) {
        fnThen(
            InstrumentReply::Failure(scpi::kHardwareMissing, m_session.Link().OpenFailureText()));
        return;
    }
    const QSerialPortInfo info(QString::fromStdString(port.DeviceName()));
    m_strSerial = info.serialNumber().isEmpty() ? "0" : info.serialNumber().toStdString();
    // The operation goes on whether the generator told its version or not: its own requests
    // say whether the generator answers.
    ReadIdentity([fnThen] { fnThen(std::nullopt); });
}

// The firmware version, on the port just opened; a failure is kept for *IDN? to say.
void CScpiDevice::ReadIdentity(std::function<void()> fnThen)
{
    m_session.StartReadFirmware(
        CModbusRequest::kDefaultAttempts, [this, fnThen](const FirmwareReadResult& result) {
            m_bIdentityRead = result.m_kind == OutcomeKind::done;
            if (m_bIdentityRead) {
                m_strFirmware = std::to_string(result.m_wVersion >> 8) + "." +
                                std::to_string(result.m_wVersion & 0xFF);
                m_identityFailure.reset();
            } else {
                m_identityFailure = InstrumentReply::Failure(
                    result.m_kind == OutcomeKind::portUnavailable ||
                            result.m_kind == OutcomeKind::portInUse
                        ? scpi::kHardwareMissing
                        : scpi::kHardwareError,
                    "the firmware version was not read: " + result.m_strText);
            }
            fnThen();
        });
    m_pump.Kick();
}

std::string CScpiDevice::IdentityText() const
{
    std::string strSerial = m_strSerial.empty() ? "0" : m_strSerial;
    // Commas would split the answer's fields.
    for (char& ch : strSerial)
        if (ch == ',' || ch == ';')
            ch = ' ';
    return strSerial + "," + (m_strFirmware.empty() ? "0" : m_strFirmware);
}

InstrumentReply CScpiDevice::IdentityReply() const
{
    InstrumentReply reply = m_identityFailure.value_or(InstrumentReply());
    reply.m_bAnswered = true;
    reply.m_strData = IdentityText();
    return reply;
}

// Read when the port opened (a transfer runs only on a port opened so): answered at once, also
// during another client's transfer. Before that, or when the generator did not tell it, the
// query waits for the opening or asks again; what stays unknown answers 0, with the reason
// queued.
void CScpiDevice::Identity(ReplyFn fnReply)
{
    if (m_bIdentityRead) {
        fnReply(IdentityReply());
        return;
    }
    Enqueue(
        [this](const Then& fnThen) {
            const bool bWasOpen = m_session.Master().IsOpen();
            OpenPort([this, bWasOpen, fnThen](const std::optional<InstrumentReply>& failure) {
                if (failure)
                    m_identityFailure = failure;
                if (failure || !bWasOpen || m_bIdentityRead) {
                    fnThen(IdentityReply());
                    return;
                }
                ReadIdentity([this, fnThen] { fnThen(IdentityReply()); });
            });
        },
        std::move(fnReply));
}

// The register holds the frequency times 128 (register_map.h); the default is the reset
// definition's.
scpi::NumericRange CScpiDevice::FrequencyRange() const
{
    constexpr double kHighestHz = 65535.0 / 128.0;
    return {0.0, kHighestHz, WaveformDefinition().m_fFrequency, "HZ"};
}

// ---------------------------------------------------------------------------------------------
// Operations

void CScpiDevice::Operate(std::function<bool()> fnStart, int nRefusedError, Then fnThen)
{
    const std::string strDone =
        std::exchange(m_strWhatIsDone, OperationTexts::kNothingChanged) + ".";
    OpenPort([this, fnStart = std::move(fnStart), nRefusedError, fnThen = std::move(fnThen),
              strDone](const std::optional<InstrumentReply>& failure) {
        if (failure) {
            fnThen(*failure);
            return;
        }
        m_pHost->Begin();
        fnStart();
        if (!m_session.IsBusy()) {
            fnThen(EndedReply(strDone, nRefusedError));
            return;
        }
        m_fnOperationEnded = [this, fnThen, strDone, nRefusedError] {
            fnThen(EndedReply(strDone, nRefusedError));
        };
        m_pump.Kick();
    });
}

InstrumentReply CScpiDevice::EndedReply(const std::string& strDone, int nRefusedError)
{
    const std::optional<Outcome> outcome = m_pHost->TakeOutcome();
    if (!outcome)
        return InstrumentReply::Failure(scpi::kHardwareError, Joined(m_pHost->Messages()));
    CalibrationTable cal = m_session.Calibration().Table();
    TakeInto(*outcome, m_def, cal);
    m_arExported = outcome->m_arExported;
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

void CScpiDevice::Calibrate(Then fnThen)
{
    Operate(
        [this] {
            m_session.Sequencer().StartCalibrate();
            return m_session.Sequencer().IsBusy();
        },
        std::move(fnThen));
}

void CScpiDevice::SelfTest(ReplyFn fnReply)
{
    Enqueue([this](Then fnThen) { Calibrate(std::move(fnThen)); }, std::move(fnReply));
}

void CScpiDevice::Select(int nPreset, Then fnThen)
{
    m_def.m_nPreset = nPreset;
    m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " is selected";
    Operate(
        [this, nPreset] {
            return nPreset == 0 ? m_session.Sequencer().StartSelectNone(m_def)
                                : m_session.Sequencer().StartSelectPreset(m_def);
        },
        std::move(fnThen));
}

void CScpiDevice::SelectPreset(int nPreset, ReplyFn fnReply)
{
    Enqueue([this, nPreset](Then fnThen) { Select(nPreset, std::move(fnThen)); },
            std::move(fnReply));
}

void CScpiDevice::SelectedPreset(ReplyFn fnReply)
{
    Enqueue(
        [this](const Then& fnThen) {
            Operate([this] { return m_session.Sequencer().StartReadStatus(); },
                    [this, fnThen](InstrumentReply reply) {
                        if (reply.m_nError == scpi::kNoError)
                            reply = InstrumentReply::Answer(
                                std::to_string(std::max(m_def.m_nPreset, 0)));
                        fnThen(reply);
                    });
        },
        std::move(fnReply));
}

void CScpiDevice::WritePreset(int nPreset, std::string_view fileBytes, ReplyFn fnReply)
{
    Enqueue(
        [this, nPreset, strBytes = std::string(fileBytes)](const Then& fnThen) {
            InstrumentReply failure;
            if (!LoadDefinitionBytes(strBytes, nPreset, m_def, failure)) {
                fnThen(failure);
                return;
            }
            ReadBackThroughControls(m_def); // the values write and the main program send
            m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " was written";
            Operate([this] { return m_session.Sequencer().StartWriteWaveforms(m_def); }, fnThen);
        },
        std::move(fnReply));
}

// Read with a CRC error twice, the definition is still what came back: answered, and said so.
void CScpiDevice::ReadPreset(int nPreset, ReplyFn fnReply)
{
    Enqueue(
        [this, nPreset](const Then& fnThen) {
            Select(nPreset, [this, fnThen](InstrumentReply reply) {
                if (reply.m_nError == scpi::kNoError || reply.m_bTakenAsRead) {
                    reply.m_bAnswered = true;
                    reply.m_strData = DefinitionFileText(m_def);
                }
                fnThen(reply);
            });
        },
        std::move(fnReply));
}

void CScpiDevice::WriteAllPresets(std::string_view exportBytes, ReplyFn fnReply)
{
    Enqueue(
        [this, strBytes = std::string(exportBytes)](const Then& fnThen) {
            auto pLines = std::make_shared<CLineList>();
            InstrumentReply failure;
            if (!ReadWholeFile(strBytes, true, *pLines, failure)) {
                fnThen(failure);
                return;
            }
            m_strWhatIsDone = "the presets of the file were written";
            Operate(
                [this, pLines] {
                    return m_session.Sequencer().StartImport(std::move(*pLines), m_def);
                },
                fnThen);
        },
        std::move(fnReply));
}

// The export's definitions, as the block of an export file; nothing when the export failed.
void CScpiDevice::ReadAllPresets(ReplyFn fnReply)
{
    Enqueue(
        [this](const Then& fnThen) {
            // The presets are read by selecting each; the last stays selected.
            m_strWhatIsDone = OperationTexts::PresetName(kExportPresetCount) + " is selected";
            Operate([this] { return m_session.Sequencer().StartExport(m_def); },
                    [this, fnThen](InstrumentReply reply) {
                        if (reply.m_nError == scpi::kNoError || reply.m_bTakenAsRead) {
                            const std::vector<std::uint8_t> bytes = ExportFileBytes(m_arExported);
                            reply.m_bAnswered = true;
                            reply.m_strData.assign(bytes.begin(), bytes.end());
                        }
                        fnThen(reply);
                    });
        },
        std::move(fnReply));
}

// The file as `write` would have stored it (whole-degree angles, through the preset block)
// against the preset read back as `select` reads it.
void CScpiDevice::VerifyPreset(int nPreset, std::string_view fileBytes, ReplyFn fnReply)
{
    Enqueue(
        [this, nPreset, strBytes = std::string(fileBytes)](const Then& fnThen) {
            WaveformDefinition expected;
            InstrumentReply failure;
            if (!LoadDefinitionBytes(strBytes, nPreset, expected, failure)) {
                fnThen(failure);
                return;
            }
            ReadBackThroughControls(expected);
            const std::vector<std::string> arProblems = PresetWriteProblems(expected);
            if (!arProblems.empty()) {
                fnThen(
                    InstrumentReply::Failure(scpi::kIllegalParameterValue,
                                             OperationTexts::kValuesDoNotFit + Joined(arProblems)));
                return;
            }
            const WaveformDefinition toWrite = expected;
            expected = AsStoredInPresetBlock(expected);
            Select(nPreset, [this, nPreset, expected, toWrite, fnThen](InstrumentReply reply) {
                if (reply.m_nError != scpi::kNoError && !reply.m_bTakenAsRead) {
                    fnThen(reply);
                    return;
                }
                const std::size_t nDifferences =
                    CompareDefinitions(expected, m_def, nPreset).size();
                CompareSamples(nPreset, toWrite, reply, nDifferences, fnThen);
            });
        },
        std::move(fnReply));
}

// A write cut off half way leaves the block new and sample pages old: the samples are compared
// with what writing the file would store, under the generator's own calibration.
void CScpiDevice::CompareSamples(int nPreset, const WaveformDefinition& toWrite,
                                 InstrumentReply reply, std::size_t nDifferences, Then fnThen)
{
    m_def.m_nPreset = nPreset;
    m_strWhatIsDone = OperationTexts::PresetName(nPreset) + " is selected";
    Operate([this, nPreset] { return m_session.Sequencer().StartReadSamples(nPreset); },
            [this, toWrite, reply, nDifferences, fnThen](const InstrumentReply& samples) {
                if (samples.m_nError != scpi::kNoError) {
                    fnThen(samples);
                    return;
                }
                const PresetWriteRequest written =
                    MakePresetWriteRequest(toWrite, m_session.Calibration().Table());
                InstrumentReply answer = reply;
                answer.m_bAnswered = true;
                answer.m_strData = std::to_string(
                    nDifferences +
                    static_cast<std::size_t>(
                        ::CompareSamples(written.m_arSamples, m_session.Sequencer().SamplesRead())
                            .m_nCount));
                fnThen(answer);
            });
}

// The readings of what the preset holds, with the generator's own calibration deciding which
// instants clip (read first when this opening of the port has not read it yet).
void CScpiDevice::PresetReadings(int nPreset, ReplyFn fnReply)
{
    Enqueue(
        [this, nPreset](const Then& fnThen) {
            const auto fnMeasure = [this, nPreset, fnThen] {
                Select(nPreset, [this, fnThen](const InstrumentReply& reply) {
                    if (reply.m_nError != scpi::kNoError) {
                        fnThen(reply);
                        return;
                    }
                    CWaveformMeter meter;
                    fnThen(InstrumentReply::Answer(
                        MeasurementJson(meter.Measure(m_def, m_session.Calibration().Table()))));
                });
            };
            if (!m_session.Sequencer().CalibrationUnread() && m_session.Master().IsOpen()) {
                fnMeasure();
                return;
            }
            Calibrate([fnThen, fnMeasure](const InstrumentReply& calibration) {
                if (calibration.m_nError != scpi::kNoError)
                    fnThen(calibration);
                else
                    fnMeasure();
            });
        },
        std::move(fnReply));
}

void CScpiDevice::SetFrequency(double fHz, ReplyFn fnReply)
{
    Enqueue(
        [this, fHz](const Then& fnThen) {
            m_def.m_fFrequency = fHz;
            ReadBackThroughControls(m_def);
            Operate([this] { return m_session.Sequencer().StartSetFrequency(m_def.m_fFrequency); },
                    scpi::kDataOutOfRange, fnThen);
        },
        std::move(fnReply));
}

void CScpiDevice::Frequency(ReplyFn fnReply)
{
    Enqueue(
        [this](const Then& fnThen) {
            OpenPort([this, fnThen](const std::optional<InstrumentReply>& failure) {
                if (failure) {
                    fnThen(*failure);
                    return;
                }
                m_session.StartReadRegister(kRegFrequency, [fnThen](
                                                               const RegisterReadResult& result) {
                    if (result.m_kind != OutcomeKind::done)
                        fnThen(InstrumentReply::Failure(scpi::kHardwareError, result.m_strText));
                    else
                        fnThen(InstrumentReply::Answer(FormatShortest(result.m_wValue / 128.0)));
                });
                m_pump.Kick();
            });
        },
        std::move(fnReply));
}

// The 16-cycle rule of presets 6 and 7 follows the preset the generator has selected
// (tools/selected_trigger.h, as quarvexctl trigger).
void CScpiDevice::Trigger(int nCycles, ReplyFn fnReply)
{
    Enqueue(
        [this, nCycles](const Then& fnThen) {
            SetTriggerCycles(m_def, nCycles);
            if (const std::optional<WaveformDefinition> refused = RefusedOnEveryPreset(m_def)) {
                Operate([this, refused] { return m_session.Sequencer().StartTrigger(*refused); },
                        scpi::kDataOutOfRange, fnThen);
                return;
            }
            Operate([this] { return m_session.Sequencer().StartReadStatus(); },
                    [this, nCycles, fnThen](const InstrumentReply& status) {
                        if (status.m_nError != scpi::kNoError) {
                            fnThen(status);
                            return;
                        }
                        SetTriggerCycles(m_def, nCycles);
                        Operate([this] { return m_session.Sequencer().StartTrigger(m_def); },
                                scpi::kDataOutOfRange, fnThen);
                    });
        },
        std::move(fnReply));
}

// The table is the generator's once written; a write that fails leaves it unknown, and the
// session reads it again before the next write needs it.
void CScpiDevice::WriteCalibration(std::string_view fileBytes, ReplyFn fnReply)
{
    Enqueue(
        [this, strBytes = std::string(fileBytes)](const Then& fnThen) {
            CalibrationTable table;
            std::string strError;
            if (!LoadCalibrationText(strBytes, table, strError, FileCompleteness::whole)) {
                fnThen(InstrumentReply::Failure(scpi::kIllegalParameterValue, strError));
                return;
            }
            Operate([this, table] { return m_session.Sequencer().StartWriteCalibration(table); },
                    fnThen);
        },
        std::move(fnReply));
}

void CScpiDevice::ReadCalibration(ReplyFn fnReply)
{
    Enqueue(
        [this](const Then& fnThen) {
            Calibrate([this, fnThen](InstrumentReply reply) {
                if (reply.m_nError != scpi::kNoError && !reply.m_bTakenAsRead) {
                    fnThen(reply);
                    return;
                }
                std::string strText;
                std::string strError;
                if (!SaveCalibrationText(m_session.Calibration().Table(), strText, strError)) {
                    fnThen(InstrumentReply::Failure(scpi::kHardwareError, strError));
                    return;
                }
                reply.m_bAnswered = true;
                reply.m_strData = strText;
                fnThen(reply);
            });
        },
        std::move(fnReply));
}
