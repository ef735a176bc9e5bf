/*
 * Turns a finished run into its record and writes that record as JSON. MakeRunRecord copies the
 * plan's identity and the run's outcome and times. It adds one StepRecord for each step found in
 * both the schedule and the result, and one PresetRecord for each preset from 1 to kInrushPreset.
 * Each StepRecord carries its waveform's source as ready-made JSON, plus the readings of the
 * definition as that step played it. RecordJson then only joins these pieces, splicing the
 * prebuilt source and readings JSON in as they stand, and IsoTime gives every timestamp.
 */
#include "plans/plan_record.h"

#include "files/calibration_file.h"
#include "files/number_text.h"
#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"
#include "plans/sha256.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <type_traits>
#include <variant>

namespace {

// A bare run of members with no braces; SourceJson splices it into the source object after the
// definition hash.
std::string FiguresJson(const PlayedFiguresSummary& figures)
{
    return "\"rms_error_percent\": " + JsonNumber(figures.m_fRmsErrorPercent) +
           ", \"peak_percent\": " + JsonNumber(figures.m_fPeakPercent) +
           ", \"thd_percent\": " + JsonNumber(figures.m_fThdPercent);
}

std::string ChannelsJson(const std::vector<int>& channels)
{
    // The separator depends on whether anything already follows the opening bracket, so only the
    // second and later names get a leading ", ".
    std::string json = "[";
    for (const int nChannel : channels)
        json += std::string(json.size() > 1 ? ", " : "") +
                JsonString(kChannelNames[static_cast<std::size_t>(nChannel)]);
    return json + "]";
}

std::string OptionalFileJson(const char* szKey, const std::optional<std::string>& strFile)
{
    // An absent file leaves the key out altogether rather than writing null.
    return strFile ? std::string(", \"") + szKey + "\": " + JsonString(*strFile) : "";
}

std::string ShapeJson(const ShapeSource& shape)
{
    ShapeRequest request = shape.m_request;
    // A request without a line frequency is written with line_frequency 0.
    std::string json = "{\"kind\": " + JsonString(ShapeKindName(request.m_kind)) +
                       ", \"channels\": " + ChannelsJson(request.m_arChannels) +
                       ", \"level\": " + JsonNumber(request.m_fLevel) +
                       ", \"line_frequency\": " + JsonNumber(request.m_fFrequency.value_or(0));
    // Only options of this shape's kind are written. File options are skipped here because the
    // table and base are written from the plan's own names below. Number options go out as JSON
    // numbers, counts as plain integers.
    for (const ShapeOption& option : kShapeOptions) {
        if (option.m_kind != request.m_kind || option.m_type == ShapeOptionType::File)
            continue;
        json += ", " + JsonString(std::string(option.m_name)) + ": " +
                (option.m_type == ShapeOptionType::Number
                     ? JsonNumber(*ShapeNumberOption(request, option.m_name))
                     : std::to_string(*ShapeCountOption(request, option.m_name)));
    }
    return json + OptionalFileJson("table", shape.m_strTable) +
           OptionalFileJson("base", shape.m_strBase) + "}";
}

// AsStored and any value outside the named cases both give "stored".
const char* ValueKindName(RecordedValueKind kind)
{
    switch (kind) {
    case RecordedValueKind::Primary:
        return "primary";
    case RecordedValueKind::Secondary:
        return "secondary";
    case RecordedValueKind::AsStored:
        break;
    }
    return "stored";
}

std::string RecordingJson(const RecordingSource& recording)
{
    return "{\"file\": " + JsonString(recording.m_strFile) +
           ", \"map\": " + JsonString(recording.m_strMap) +
           ", \"cycle\": " + std::to_string(recording.m_params.m_nFirstCycle) +
           ", \"cycles\": " + std::to_string(recording.m_params.m_nCycleCount) +
           ", \"values\": " + JsonString(ValueKindName(recording.m_params.m_valueKind)) +
           ", \"line_frequency\": " + JsonNumber(recording.m_fLineFrequency) +
           ", \"frequency_measured\": " + (recording.m_bFrequencyMeasured ? "true" : "false") + "}";
}

// The source as the plan named it; a computed one with the SHA-256 of the definition file it
// makes and the figures of what the generator plays of it.
std::string SourceJson(const PlanWaveform& waveform)
{
    // These two pieces let every source kind end the same way: strInrush closes the object, adding
    // the inrush key only when set, and strDefinition ends in a comma so the figures follow
    // directly.
    const std::string strInrush = waveform.m_bInrush ? ", \"inrush\": true}" : "}";
    const std::string strDefinition =
        ", \"definition_sha256\": " + JsonString(waveform.m_strSourceSha256) + ", ";
    return std::visit(
        [&](const auto& source) {
            using Source = std::decay_t<decltype(source)>;
            // A file source carries no figures, and its hash goes out under "sha256" rather than
            // "definition_sha256".
            if constexpr (std::is_same_v<Source, FileSource>)
                return "{\"file\": " + JsonString(source.m_strFile) +
                       ", \"sha256\": " + JsonString(waveform.m_strSourceSha256) + strInrush;
            else if constexpr (std::is_same_v<Source, ShapeSource>)
                return "{\"shape\": " + ShapeJson(source) + strDefinition +
                       FiguresJson(source.m_figures) + strInrush;
            else
                return "{\"recording\": " + RecordingJson(source) + strDefinition +
                       FiguresJson(source.m_figures) +
                       ", \"residual_percent\": " + JsonNumber(source.m_fResidualPercent) +
                       strInrush;
        },
        waveform.m_source);
}

const char* PresetStateName(PresetState state)
{
    // unknown and any value outside the named cases both give "unknown".
    switch (state) {
    case PresetState::holds:
        return "holds";
    case PresetState::halfWritten:
        return "half written";
    case PresetState::unknown:
        break;
    }
    return "unknown";
}

// Measures the definition with the generator's calibration and keeps the measurement's JSON whole,
// then unpacks its cycles for the page. Each cycle's values are appended per channel, so
// m_arPoints holds all cycles end to end in measurement order. m_arCycles gets one summary per
// cycle.
void TakeReadings(StepRecord& record, const WaveformDefinition& def, const CalibrationTable& cal)
{
    CWaveformMeter meter;
    const WaveformMeasurement measurement = meter.Measure(def, cal);
    record.m_strReadingsJson = MeasurementJson(measurement);
    // Every channel's full scale is filled in, whatever the cycles hold.
    for (std::size_t c = 0; c < record.m_afFullScale.size(); ++c)
        record.m_afFullScale[c] = FullScale(static_cast<int>(c));
    for (const CycleReading& cycle : measurement.m_arCycles) {
        CycleSummary summary;
        summary.m_strName = cycle.m_strName;
        for (std::size_t c = 0; c < record.m_arPoints.size(); ++c) {
            record.m_arPoints[c].insert(record.m_arPoints[c].end(), cycle.m_arValues[c].begin(),
                                        cycle.m_arValues[c].end());
            const ChannelReading& channel = cycle.m_arChannels[c];
            summary.m_afRms[c] = channel.m_fRms;
            summary.m_afPeak[c] = channel.m_fPeak;
            summary.m_afThd[c] = channel.m_fThd;
            summary.m_anClipped[c] = channel.m_nClipped;
        }
        record.m_arCycles.push_back(summary);
    }
}

StepRecord MakeStepRecord(const Plan& plan, const ScheduledStep& scheduled, const StepRun& run,
                          const CalibrationTable& cal)
{
    const PlanStep& step = plan.m_arSteps[scheduled.m_nStep];
    const PlanWaveform& waveform = plan.m_arWaveforms[step.m_nWaveform];
    StepRecord record;
    record.m_strName = step.m_strName;
    // Rounds count from 0 in the schedule and from 1 in the record.
    record.m_nRound = scheduled.m_nRound + 1;
    record.m_nPreset = scheduled.m_nPreset;
    record.m_fFrequency = step.m_fFrequency;
    record.m_fSeconds = step.m_fSeconds;
    record.m_bTrigger = step.m_bTrigger;
    record.m_nStartedMs = run.m_nStartedMs;
    record.m_nEndedMs = run.m_nEndedMs;
    record.m_bWritten = run.m_bWritten;
    record.m_bVerified = run.m_bVerified;
    record.m_strSamplesSha256 = run.m_strSamplesSha256;
    record.m_strSourceJson = SourceJson(waveform);
    record.m_strSourceLabel = waveform.m_strLabel;
    // The readings are of what this step played: its scheduled preset and its own frequency
    // replace the definition's. A waveform shared by steps at 50 Hz and 60 Hz is therefore
    // measured at each step's frequency.
    WaveformDefinition def = waveform.m_def;
    def.m_nPreset = scheduled.m_nPreset;
    def.m_fFrequency = step.m_fFrequency;
    TakeReadings(record, def, cal);
    return record;
}

// A step that never started or never ended is written as null.
std::string OptionalTime(const std::optional<std::int64_t>& nMs)
{
    return nMs ? JsonString(IsoTime(*nMs)) : "null";
}

std::string OptionalString(const std::optional<std::string>& str)
{
    return str ? JsonString(*str) : "null";
}

const char* Bool(bool b)
{
    return b ? "true" : "false";
}

std::string StepJson(const StepRecord& step)
{
    // source and readings are already JSON and go in unquoted, as they stand.
    return "    {\"name\": " + JsonString(step.m_strName) +
           ", \"round\": " + std::to_string(step.m_nRound) +
           ", \"preset\": " + std::to_string(step.m_nPreset) +
           ", \"frequency\": " + JsonNumber(step.m_fFrequency) +
           ", \"seconds\": " + JsonNumber(step.m_fSeconds) +
           ", \"trigger\": " + Bool(step.m_bTrigger) +
           ",\n     \"started\": " + OptionalTime(step.m_nStartedMs) +
           ", \"ended\": " + OptionalTime(step.m_nEndedMs) +
           ", \"written\": " + Bool(step.m_bWritten) + ", \"verified\": " + Bool(step.m_bVerified) +
           ",\n     \"samples_sha256\": " + OptionalString(step.m_strSamplesSha256) +
           ",\n     \"source\": " + step.m_strSourceJson +
           ",\n     \"readings\": " + step.m_strReadingsJson + "}";
}

std::string PresetJson(const PresetRecord& preset)
{
    // A preset of unknown content has an empty label, which is written as null.
    return "    {\"preset\": " + std::to_string(preset.m_nPreset) +
           ", \"state\": " + JsonString(preset.m_strState) + ", \"source\": " +
           (preset.m_strSourceLabel.empty() ? "null" : JsonString(preset.m_strSourceLabel)) +
           ", \"samples_sha256\": " + OptionalString(preset.m_strSamplesSha256) + "}";
}

} // namespace

std::string CalibrationSha256(const CalibrationTable& cal)
{
    std::string strText;
    std::string strError;
    // The result is empty when the table cannot be saved as text; RecordJson then writes null for
    // the calibration.
    return SaveCalibrationText(cal, strText, strError) ? Sha256Hex(strText) : std::string();
}

std::string IsoTime(std::int64_t nMsSinceEpoch)
{
    // Worked through: 1234567 ms gives second 1234 and millisecond 567. A tm_gmtoff of -16200 s
    // gives -270 minutes, written as '-' then 270 / 60 = 4 and 270 % 60 = 30, so "-04:30".
    // localtime_r and tm_gmtoff are not part of standard C++.
    const std::time_t seconds = static_cast<std::time_t>(nMsSinceEpoch / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char szDate[40];
    std::strftime(szDate, sizeof szDate, "%Y-%m-%dT%H:%M:%S", &local);
    const long nOffsetMinutes = local.tm_gmtoff / 60;
    char szText[96];
    std::snprintf(szText, sizeof szText, "%s.%03d%c%02ld:%02ld", szDate,
                  static_cast<int>(nMsSinceEpoch % 1000), nOffsetMinutes < 0 ? '-' : '+',
                  std::labs(nOffsetMinutes) / 60, std::labs(nOffsetMinutes) % 60);
    return szText;
}

RunRecord MakeRunRecord(const Plan& plan, const Schedule& schedule, const RunResult& result,
                        const RunPlace& place)
{
    RunRecord record;
    record.m_strTitle = plan.m_strTitle;
    record.m_strPlanFile = plan.m_path.string();
    record.m_strPlanSha256 = plan.m_strSha256;
    record.m_strPort = place.m_strPort;
    record.m_strFirmware = place.m_strFirmware;
    record.m_nStartMs = result.m_nStartMs;
    record.m_nEndMs = result.m_nEndMs;
    record.m_strOutcome = RunOutcomeName(result.m_outcome);
    record.m_strReason = result.m_strReason;
    // The runner counts steps from 0; the record counts them from 1.
    if (result.m_nStoppedAt)
        record.m_nStoppedAt = *result.m_nStoppedAt + 1;
    record.m_fScheduledSeconds = schedule.TotalSeconds();
    // A record is built for every step present in both lists, whether or not it started; the times
    // of one that did not start stay null.
    for (std::size_t k = 0; k < schedule.m_arSteps.size() && k < result.m_arSteps.size(); ++k)
        record.m_arSteps.push_back(
            MakeStepRecord(plan, schedule.m_arSteps[k], result.m_arSteps[k], place.m_cal));
    // m_presets is indexed by the preset's own number, so slot 0 is never read here. Only a preset
    // of known state looks up its waveform's label, while its samples hash is copied in every
    // state.
    for (int nPreset = 1; nPreset <= kInrushPreset; ++nPreset) {
        const PresetContent& content = result.m_presets[static_cast<std::size_t>(nPreset)];
        PresetRecord preset{nPreset, PresetStateName(content.m_state), "", std::nullopt};
        if (content.m_state != PresetState::unknown)
            preset.m_strSourceLabel = plan.m_arWaveforms[content.m_nWaveform].m_strLabel;
        preset.m_strSamplesSha256 = content.m_strSamplesSha256;
        record.m_arPresets.push_back(preset);
    }
    return record;
}

std::string RecordJson(const RunRecord& record)
{
    // The calibration hash and the reason are written as null when empty, and the stop step as
    // null when absent.
    std::string strJson =
        "{\n  \"title\": " + JsonString(record.m_strTitle) +
        ",\n  \"plan\": {\"file\": " + JsonString(record.m_strPlanFile) +
        ", \"sha256\": " + JsonString(record.m_strPlanSha256) + "}" +
        ",\n  \"port\": " + JsonString(record.m_strPort) +
        ",\n  \"firmware_version\": " + JsonString(record.m_strFirmware) +
        ",\n  \"calibration_sha256\": " +
        (record.m_strCalibrationSha256.empty() ? std::string("null")
                                               : JsonString(record.m_strCalibrationSha256)) +
        ",\n  \"start\": " + JsonString(IsoTime(record.m_nStartMs)) +
        ",\n  \"end\": " + JsonString(IsoTime(record.m_nEndMs)) +
        ",\n  \"outcome\": " + JsonString(record.m_strOutcome) + ",\n  \"reason\": " +
        (record.m_strReason.empty() ? std::string("null") : JsonString(record.m_strReason)) +
        ",\n  \"stopped_at_step\": " +
        (record.m_nStoppedAt ? std::to_string(*record.m_nStoppedAt) : "null") +
        ",\n  \"scheduled_seconds\": " + JsonNumber(record.m_fScheduledSeconds) +
        ",\n  \"steps\": [\n";
    // Every element but the last is followed by a comma; with no steps the array is only its
    // brackets.
    for (std::size_t k = 0; k < record.m_arSteps.size(); ++k)
        strJson += StepJson(record.m_arSteps[k]) + (k + 1 < record.m_arSteps.size() ? ",\n" : "\n");
    strJson += "  ],\n  \"presets\": [\n";
    for (std::size_t k = 0; k < record.m_arPresets.size(); ++k)
        strJson +=
            PresetJson(record.m_arPresets[k]) + (k + 1 < record.m_arPresets.size() ? ",\n" : "\n");
    return strJson + "  ]\n}\n";
}
