// The record of a plan's run: what the generator played, when, and the proof of the sample
// words each preset held (their SHA-256 as read back). The JSON report is the record itself;
// the HTML page and the CSV of the steps are made from the same record, never from the run.
#pragma once

#include "plans/plan_file.h"
#include "plans/plan_runner.h"
#include "plans/plan_schedule.h"
#include "waveform/calibration_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A few readings of one cycle for the page: per channel V1 ... IN.
struct CycleSummary
{
    std::string m_strName;
    std::array<double, 8> m_afRms{};
    std::array<double, 8> m_afPeak{};
    std::array<std::optional<double>, 8> m_afThd{};
    std::array<int, 8> m_anClipped{};
};

struct StepRecord
{
    std::string m_strName;
    int m_nRound = 1;
    int m_nPreset = 0;
    double m_fFrequency = 0;
    double m_fSeconds = 0;
    bool m_bTrigger = false;
    std::optional<std::int64_t> m_nStartedMs;
    std::optional<std::int64_t> m_nEndedMs;
    bool m_bWritten = false;
    bool m_bVerified = false;
    std::optional<std::string> m_strSamplesSha256;
    std::string m_strSourceJson; // {"file": ..., "sha256": ...}
    std::string m_strSourceLabel;
    std::string m_strReadingsJson; // as `quarvexctl analyze --format json` gives them
    // The uncalibrated values the graphs draw, per channel V1 ... IN: the normal then the
    // transient cycle, or the inrush sequence. Drawn by the HTML view; not in the JSON.
    std::array<std::vector<double>, 8> m_arPoints;
    std::array<double, 8> m_afFullScale{};
    std::vector<CycleSummary> m_arCycles;
};

struct PresetRecord
{
    int m_nPreset = 0;
    std::string m_strState; // "unknown", "holds", "half written"
    std::string m_strSourceLabel;
    std::optional<std::string> m_strSamplesSha256;
};

struct RunRecord
{
    std::string m_strTitle;
    std::string m_strPlanFile;
    std::string m_strPlanSha256;
    std::string m_strPort;
    std::string m_strFirmware;
    std::string m_strCalibrationSha256; // of the calibration file text the generator's table gives
    std::int64_t m_nStartMs = 0;
    std::int64_t m_nEndMs = 0;
    std::string m_strOutcome; // done, stopped, failed
    std::string m_strReason;
    std::optional<std::size_t> m_nStoppedAt; // step number from 1
    double m_fScheduledSeconds = 0;
    std::vector<StepRecord> m_arSteps;
    std::vector<PresetRecord> m_arPresets; // 1 ... 7
};

// Where the run happened.
struct RunPlace
{
    std::string m_strPort;
    std::string m_strFirmware;
    CalibrationTable m_cal; // the generator's
};

RunRecord MakeRunRecord(const Plan& plan, const Schedule& schedule, const RunResult& result,
                        const RunPlace& place);

// The SHA-256 of the calibration file's text that the table gives, as the record names the
// generator's calibration; empty when the table cannot be written as a file.
std::string CalibrationSha256(const CalibrationTable& cal);

// ISO 8601 in the local time zone with its offset: "2026-12-17T14:03:05.123+01:00".
std::string IsoTime(std::int64_t nMsSinceEpoch);

std::string RecordJson(const RunRecord& record);
// One row per step (RFC 4180), a header first.
std::string RecordCsv(const RunRecord& record);
// One self-contained, printable page: the plan, the steps, each step's waveforms as SVG and its
// readings.
std::string RecordHtml(const RunRecord& record);
