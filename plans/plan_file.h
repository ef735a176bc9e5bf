// A test plan: a lab's procedure in one TOML file, read strictly and checked whole before
// anything is sent. Every definition file is read as quarvexctl reads its input (complete, every
// value a finite number) and every value is checked as the generator's own checks say, so a
// plan that would stop halfway at a wrong value is refused before its first frame.
#pragma once

#include "recordings/recording_fit.h"
#include "shapes/shape_library.h"
#include "waveform/waveform_definition.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A waveform read from a definition file, relative to the plan's folder.
struct FileSource
{
    std::string m_strFile;        // as the plan writes it
    std::filesystem::path m_path; // resolved against the plan's folder
};

// The largest figure over the channels of what the generator plays against the ideal.
struct PlayedFiguresSummary
{
    double m_fRmsErrorPercent = 0;
    double m_fPeakPercent = 0;
    double m_fThdPercent = 0;
};

// A waveform computed from a shape's parameters, as `quarvexctl shape` computes it.
struct ShapeSource
{
    ShapeRequest m_request; // m_fFrequency: the line frequency the shape was built for
    std::optional<std::string> m_strTable; // a spectrum's table, as the plan names it
    std::optional<std::string> m_strBase;  // the definition it starts from
    PlayedFiguresSummary m_figures;
};

// A recorded stretch fitted to what the generator plays, as `quarvexctl fit` fits it.
struct RecordingSource
{
    std::string m_strFile; // as the plan names it
    std::string m_strMap;  // "VA=V1,IA=I1"
    RecordingFitParameters m_params;
    double m_fLineFrequency = 0; // as used: given or measured
    bool m_bFrequencyMeasured = false;
    double m_fResidualPercent = 0; // the largest over the channels
    PlayedFiguresSummary m_figures;
};

// Where a step's waveform comes from; everything after the reading works on the definition.
using StepSource = std::variant<FileSource, ShapeSource, RecordingSource>;

// One distinct waveform of the plan: written once and reused by every step that plays it.
struct PlanWaveform
{
    StepSource m_source;
    std::string m_strKey;   // equal for equal waveforms (the SHA-256 of the source's bytes)
    std::string m_strLabel; // for people: "file reference.ini", "shape phase-fired"
    // Of the file's bytes as read; of a computed waveform, of the definition file's bytes that
    // `quarvexctl shape` or `fit` would write.
    std::string m_strSourceSha256;
    WaveformDefinition m_def;
    bool m_bInrush = false; // the inrush sequence: plays only from preset 7
};

struct PlanStep
{
    std::string m_strName;
    std::size_t m_nWaveform = 0;  // into Plan::m_arWaveforms
    std::optional<int> m_nPreset; // asked for by the plan; otherwise the schedule chooses
    // The step's, else the plan's default, else the file's. A shape takes the step's (or the
    // default) as its line frequency; this is then the output frequency it sets.
    double m_fFrequency = 0;
    double m_fSeconds = 0;   // how long the step plays
    bool m_bTrigger = false; // trigger the transient once the preset is selected
    bool m_bVerify = true;   // read the written preset back before it plays
    std::size_t m_nLine = 0; // where the step's table starts, for messages
};

struct Plan
{
    std::string m_strTitle;
    std::filesystem::path m_path; // the plan file as given
    std::string m_strSha256;      // of the bytes read
    std::optional<double> m_fDefaultFrequency;
    int m_nRepeat = 1;
    std::vector<PlanWaveform> m_arWaveforms;
    std::vector<PlanStep> m_arSteps; // once; the run plays them m_nRepeat times
};

// What is wrong with a plan: where, which step and key, and why.
struct PlanProblem
{
    std::size_t m_nLine = 0; // 0 when the problem has no line (a file that cannot be read)
    std::string m_strWhere;  // "step 3 \"Flicker\"", or empty for the plan's own keys
    std::string m_strKey;    // "frequency", "file", ...; empty when the whole file is concerned
    std::string m_strReason;

    // "line 42: step 10 \"Harmonics\": frequency: Frequency 600 Hz is above ..."
    std::string Text() const;
};

// Limits of the plan's own values that the generator does not set.
constexpr double kMaxStepSeconds = 7.0 * 24 * 3600; // a week
constexpr int kMaxRepeat = 10000;
constexpr std::size_t kMaxPlanFileBytes = 1024 * 1024;
constexpr std::size_t kMaxPlanSteps = 10000;
// Steps times repeat: the schedule of a run is worked out whole before it starts.
constexpr std::size_t kMaxRunSteps = 100000;

struct PlanReading
{
    std::optional<Plan> m_plan;            // set when the plan is sound
    std::vector<PlanProblem> m_arProblems; // every problem found, in the file's order
};

// Reads the plan file once and checks it whole: the plan's keys, every step, every definition
// file (read once, strictly) and every value the generator would be sent.
PlanReading ReadPlanFile(const std::filesystem::path& path);
// The same for a plan's text, its files relative to folder (for tests and the fuzzer).
PlanReading ReadPlanText(std::string_view text, const std::filesystem::path& folder);

// The number of steps the run plays: every step, m_nRepeat times.
inline std::size_t RunStepCount(const Plan& plan)
{
    return plan.m_arSteps.size() * static_cast<std::size_t>(plan.m_nRepeat);
}
