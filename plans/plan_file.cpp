/*
 * Reads a plan, TOML text naming a list of steps, into a Plan of steps and shared waveforms. It
 * collects every problem it finds, each with its line, place and key, instead of stopping at the
 * first. ReadPlanFile and ReadPlanText each build a CPlanReader for the plan's folder. Read parses
 * the text, checks the plan's own keys and then reads each [[step]]; Waveform sends the step to
 * one of three sources (a definition file, a shape or a recording), and each source ends in
 * AddWaveform, which gives steps with equal keys one shared waveform. The plan is handed back only
 * when no problem was recorded; otherwise the reading carries the problems alone.
 */
#include "plans/plan_file.h"

#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "files/control_values.h"
#include "files/definition_file.h"
#include "files/file_handle.h"
#include "files/file_review.h"
#include "plans/sha256.h"
#include "plans/source_tables.h"
#include "recordings/recording_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

// The only keys allowed at the top of a plan; any other key becomes a problem. The std::less<>
// comparator lets contains() take the parser's string_view key without building a std::string.
const std::set<std::string, std::less<>> kPlanKeys = {"title", "frequency", "repeat", "step"};
// The only keys a [[step]] table may hold; ReadStep reports any other key at that key's own line.
const std::set<std::string, std::less<>> kStepKeys = {
    "name", "file", "shape", "recording", "preset", "frequency", "seconds", "trigger", "verify"};

// Formats a number for messages without trailing zeros: 0.5 gives "0.5" and 3600 gives "3600", so
// limits read as the plan's author would write them.
std::string NumberText(double fValue)
{
    char szText[64];
    std::snprintf(szText, sizeof szText, "%.15g", fValue);
    return szText;
}

// What one step's reading knows: its place, for every message about it.
struct StepPlace
{
    // Starts as "step 2" and gains the step's name, as in step 2 "warm up", once the name has been
    // read.
    std::string m_strWhere;
    // Line of the step table itself, used for problems that have no node of their own, such as a
    // missing key.
    std::size_t m_nLine = 0;
};

// A definition file read once, however many steps play it.
struct ReadFile
{
    // Hex SHA-256 of the file's raw bytes; FileWaveform builds the waveform key from it.
    std::string m_strSha256;
    // The definition as loaded from the file and then read back through the controls.
    WaveformDefinition m_def;
};

// Holds the state of one reading: Read moves m_reading out when it ends, so each reader serves a
// single Read call.
class CPlanReader
{
public:
    // Every relative file the plan names resolves against this folder.
    CPlanReader(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    PlanReading Read(std::string_view text, const std::filesystem::path& planPath);

private:
    // Records a problem and returns, so reading goes on and one pass reports as much as it can.
    void Problem(std::size_t nLine, std::string strWhere, std::string strKey, std::string strReason)
    {
        m_reading.m_arProblems.push_back(
            {nLine, std::move(strWhere), std::move(strKey), std::move(strReason)});
    }
    void ReadPlanKeys(const toml::table& table, Plan& plan);
    void ReadSteps(const toml::node& node, Plan& plan);
    void ReadStep(const toml::table& table, std::size_t nIndex, Plan& plan);
    std::optional<double> Number(const toml::table& table, std::string_view key,
                                 const StepPlace& place);
    std::optional<bool> Boolean(const toml::table& table, std::string_view key,
                                const StepPlace& place);
    std::optional<std::size_t> Waveform(const toml::table& table, const StepPlace& place,
                                        bool bInrush, std::optional<double> fLineFrequency,
                                        Plan& plan);
    std::optional<std::size_t> FileWaveform(const toml::node& node, const StepPlace& place,
                                            bool bInrush, Plan& plan);
    std::optional<std::size_t> ShapeWaveform(const toml::node& node, const StepPlace& place,
                                             bool bInrush, std::optional<double> fLineFrequency,
                                             Plan& plan);
    std::optional<std::size_t> RecordingWaveform(const toml::node& node, const StepPlace& place,
                                                 bool bInrush, Plan& plan);
    std::optional<std::size_t> ComputedWaveform(const WaveformDefinition& def, StepSource source,
                                                std::string strLabel, bool bInrush, Plan& plan);
    const toml::table* SourceTable(const toml::node& node, const StepPlace& place,
                                   std::string_view key);
    void TakeProblems(const std::vector<SourceTableProblem>& problems, const StepPlace& place);
    bool ReadSpectrum(const NamedFile& table, const StepPlace& place, ShapeRequest& request);
    std::optional<std::filesystem::path> Resolve(const std::string& strFile, const StepPlace& place,
                                                 std::size_t nLine, const std::string& strKey);
    const ReadFile* ReadDefinition(const std::filesystem::path& path, const StepPlace& place,
                                   std::size_t nLine, const std::string& strKey);
    void CheckValues(const PlanStep& step, const Plan& plan, const StepPlace& place);

    std::filesystem::path m_folder;
    PlanReading m_reading;
    // Cache keyed by resolved path. A failed read stays cached as nullopt, so a later step naming
    // the same path gets nullptr without a second message.
    std::map<std::filesystem::path, std::optional<ReadFile>> m_files;
};

// An absent key returns nullopt with no problem; a key that is present but not a number records a
// problem and also returns nullopt. Callers that must tell the two cases apart check the table
// themselves, as ReadStep does for seconds.
std::optional<double> CPlanReader::Number(const toml::table& table, std::string_view key,
                                          const StepPlace& place)
{
    const toml::node* pNode = table.get(key);
    if (!pNode)
        return std::nullopt;
    const std::optional<double> fValue = TomlNumber(*pNode);
    if (!fValue)
        Problem(TomlLine(*pNode), place.m_strWhere, std::string(key), "is not a number");
    return fValue;
}

// value_exact<bool> accepts only a TOML boolean, so trigger = 1 or trigger = "true" is reported
// rather than taken.
std::optional<bool> CPlanReader::Boolean(const toml::table& table, std::string_view key,
                                         const StepPlace& place)
{
    const toml::node* pNode = table.get(key);
    if (!pNode)
        return std::nullopt;
    if (const auto bValue = pNode->value_exact<bool>())
        return *bValue;
    Problem(TomlLine(*pNode), place.m_strWhere, std::string(key), "is not true or false");
    return std::nullopt;
}

void CPlanReader::ReadPlanKeys(const toml::table& table, Plan& plan)
{
    // An empty place, so problems with the plan's own keys carry no step label.
    const StepPlace place{};
    for (const auto& [key, node] : table)
        if (!kPlanKeys.contains(key.str()))
            Problem(TomlLine(node), "", std::string(key.str()), "is not a key of a plan");
    const toml::node* pTitle = table.get("title");
    if (!pTitle)
        Problem(1, "", "title", "is missing");
    else if (const auto strTitle = pTitle->value_exact<std::string>(); !strTitle)
        Problem(TomlLine(*pTitle), "", "title", "is not a string");
    else if (strTitle->empty())
        Problem(TomlLine(*pTitle), "", "title", "is empty");
    else
        plan.m_strTitle = *strTitle;
    if (const auto fFrequency = Number(table, "frequency", place)) {
        // The plan's default frequency is kept only if the frequency register can hold it;
        // otherwise the default stays unset and every step must rely on its own frequency or its
        // waveform's.
        if (const auto problem = FrequencyRegisterProblem(*fFrequency))
            Problem(TomlLine(*table.get("frequency")), "", "frequency", *problem);
        else
            plan.m_fDefaultFrequency = fFrequency;
    }
    if (const toml::node* pRepeat = table.get("repeat")) {
        // value_exact<std::int64_t> takes only a TOML integer, so repeat = 2.0 is reported as "not
        // a whole number".
        const auto nRepeat = pRepeat->value_exact<std::int64_t>();
        if (!nRepeat)
            Problem(TomlLine(*pRepeat), "", "repeat", "is not a whole number");
        else if (*nRepeat < 1 || *nRepeat > kMaxRepeat)
            Problem(TomlLine(*pRepeat), "", "repeat",
                    std::to_string(*nRepeat) + " is outside 1 ... " + std::to_string(kMaxRepeat));
        else
            plan.m_nRepeat = static_cast<int>(*nRepeat);
    }
}

void CPlanReader::ReadSteps(const toml::node& node, Plan& plan)
{
    // The step key must be an array of tables, as [[step]] makes; step = "x" or an array of
    // numbers fails here.
    const toml::array* pSteps = node.as_array();
    if (!pSteps || !pSteps->is_array_of_tables()) {
        Problem(TomlLine(node), "", "step", "is not a list of [[step]] tables");
        return;
    }
    // The count is checked before any step is read, so an over-long plan gets one problem instead
    // of one or more per step.
    if (pSteps->size() > kMaxPlanSteps) {
        Problem(TomlLine(node), "", "step",
                "more than " + std::to_string(kMaxPlanSteps) + " steps");
        return;
    }
    // as_table() cannot be null here because is_array_of_tables() held; k is zero-based and
    // ReadStep shows k + 1.
    for (std::size_t k = 0; k < pSteps->size(); ++k)
        ReadStep(*(*pSteps)[k].as_table(), k, plan);
}

std::optional<std::filesystem::path> CPlanReader::Resolve(const std::string& strFile,
                                                          const StepPlace& place, std::size_t nLine,
                                                          const std::string& strKey)
{
    // A plan may come from elsewhere (a colleague, a shared folder): its files are those of its
    // own folder and below it, never a path it steers anywhere else on this computer.
    const std::filesystem::path relative(strFile);
    // The check works on the path's text after normalizing it: "sub/../a.def" becomes "a.def" and
    // resolves to folder/a.def, while "sub/../../x.def" becomes "../x.def", starts with "..", and
    // is rejected.
    const std::filesystem::path normal = relative.lexically_normal();
    // A NUL inside the string is reported as an empty file name, in the same way as "".
    if (strFile.empty() || strFile.find('\0') != std::string::npos)
        Problem(nLine, place.m_strWhere, strKey, "is empty");
    else if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        Problem(nLine, place.m_strWhere, strKey,
                "\"" + strFile + "\" is not relative to the plan's folder");
    else if (normal.empty() || *normal.begin() == "..")
        Problem(nLine, place.m_strWhere, strKey,
                "\"" + strFile + "\" lies outside the plan's folder");
    else
        return m_folder / normal;
    return std::nullopt;
}

const ReadFile* CPlanReader::ReadDefinition(const std::filesystem::path& path,
                                            const StepPlace& place, std::size_t nLine,
                                            const std::string& strKey)
{
    // A cache hit returns the cached definition or, for a cached failure, nullptr with no new
    // problem.
    if (const auto found = m_files.find(path); found != m_files.end())
        return found->second ? &*found->second : nullptr;
    // The entry is made before reading, so a failure below leaves nullopt in the cache.
    std::optional<ReadFile>& file = m_files[path];
    std::vector<std::uint8_t> bytes;
    // errno is cleared so that strerror describes this read's failure and nothing earlier.
    errno = 0;
    FileResult nResult = ReadDefinitionFileBytes(path, bytes);
    // Only frCannotCreate reports through errno; every other result uses FileResultMessage below.
    if (nResult == frCannotCreate) {
        Problem(nLine, place.m_strWhere, strKey,
                "cannot read " + path.string() + ": " + std::strerror(errno));
        return nullptr;
    }
    CLineList lines;
    FileReview review;
    if (nResult == frOk)
        nResult = ReadReviewedText(bytes, false, FileCompleteness::whole, lines, review);
    if (nResult != frOk) {
        Problem(nLine, place.m_strWhere, strKey, path.string() + ": " + FileResultMessage(nResult));
        return nullptr;
    }
    // A file that reads but fails the review is refused, showing only the review's first problem.
    if (!review.IsClean()) {
        Problem(nLine, place.m_strWhere, strKey,
                path.string() + ": " + review.m_firstProblem->Text());
        return nullptr;
    }
    ReadFile read;
    // The hash is of the bytes on disk, so two paths whose contents are identical give the same
    // key and share one waveform.
    read.m_strSha256 = Sha256Hex(bytes);
    LoadDefinition(read.m_def, lines);
    ReadBackThroughControls(read.m_def); // what the main program would send
    // std::map nodes never move on insertion, so the returned pointer stays valid while later
    // files are added.
    file = std::move(read);
    return &*file;
}

std::optional<std::size_t> CPlanReader::Waveform(const toml::table& table, const StepPlace& place,
                                                 bool bInrush, std::optional<double> fLineFrequency,
                                                 Plan& plan)
{
    // Exactly one of the three source keys must be present; zero and two or more are reported
    // under the key "file" at the step's line.
    int nSources = 0;
    for (const char* szKey : {"file", "shape", "recording"})
        nSources += table.contains(szKey) ? 1 : 0;
    if (nSources != 1) {
        Problem(place.m_nLine, place.m_strWhere, "file",
                nSources == 0 ? "no waveform: give one of file, shape or recording"
                              : "more than one waveform: give one of file, shape or recording");
        return std::nullopt;
    }
    if (const toml::node* pShape = table.get("shape"))
        return ShapeWaveform(*pShape, place, bInrush, fLineFrequency, plan);
    if (const toml::node* pRecording = table.get("recording"))
        return RecordingWaveform(*pRecording, place, bInrush, plan);
    return FileWaveform(*table.get("file"), place, bInrush, plan);
}

// One waveform for equal keys, however many steps play it.
std::size_t AddWaveform(PlanWaveform waveform, Plan& plan)
{
    // Linear search by key: two steps playing the same file get the same index, while that file at
    // preset 7 has key "<hash> inrush" and gets a new index.
    for (std::size_t k = 0; k < plan.m_arWaveforms.size(); ++k)
        if (plan.m_arWaveforms[k].m_strKey == waveform.m_strKey)
            return k;
    plan.m_arWaveforms.push_back(std::move(waveform));
    return plan.m_arWaveforms.size() - 1;
}

std::optional<std::size_t> CPlanReader::FileWaveform(const toml::node& node, const StepPlace& place,
                                                     bool bInrush, Plan& plan)
{
    // Only a TOML string names a file; file = 3 is reported here.
    const auto strFile = node.value_exact<std::string>();
    if (!strFile) {
        Problem(TomlLine(node), place.m_strWhere, "file", "is not a string");
        return std::nullopt;
    }
    const auto path = Resolve(*strFile, place, TomlLine(node), "file");
    if (!path)
        return std::nullopt;
    const ReadFile* pRead = ReadDefinition(*path, place, TomlLine(node), "file");
    if (!pRead)
        return std::nullopt;
    PlanWaveform waveform;
    // Keeps both the name as written, for display, and the resolved path.
    waveform.m_source = FileSource{*strFile, *path};
    // The same file played as the inrush sequence is another waveform: other samples.
    waveform.m_strKey = pRead->m_strSha256 + (bInrush ? " inrush" : "");
    waveform.m_strLabel = "file " + *strFile;
    waveform.m_strSourceSha256 = pRead->m_strSha256;
    // The waveform gets its own copy of the cached definition, so later changes to it leave the
    // cache alone.
    waveform.m_def = pRead->m_def;
    waveform.m_bInrush = bInrush;
    return AddWaveform(std::move(waveform), plan);
}

const toml::table* CPlanReader::SourceTable(const toml::node& node, const StepPlace& place,
                                            std::string_view key)
{
    // The source must be a table, and the message shows the inline form the plan should use.
    const toml::table* pTable = node.as_table();
    if (!pTable)
        Problem(TomlLine(node), place.m_strWhere, std::string(key),
                "is not a table: " + std::string(key) + " = {...}");
    return pTable;
}

void CPlanReader::TakeProblems(const std::vector<SourceTableProblem>& problems,
                               const StepPlace& place)
{
    // Readers of source tables know only a line and a key, so each problem is given the step's
    // label here.
    for (const SourceTableProblem& problem : problems)
        Problem(problem.m_nLine, place.m_strWhere, problem.m_strKey, problem.m_strReason);
}

bool CPlanReader::ReadSpectrum(const NamedFile& table, const StepPlace& place,
                               ShapeRequest& request)
{
    // A spectrum table file resolves like any other plan file and cannot leave the plan's folder.
    const auto path = Resolve(table.m_strFile, place, table.m_nLine, "shape.table");
    if (!path)
        return false;
    std::vector<std::uint8_t> bytes;
    errno = 0;
    if (const FileResult nResult = ReadDefinitionFileBytes(*path, bytes); nResult != frOk) {
        Problem(
            table.m_nLine, place.m_strWhere, "shape.table",
            "cannot read " + path->string() + ": " +
                (nResult == frCannotCreate ? std::strerror(errno) : FileResultMessage(nResult)));
        return false;
    }
    // The bytes are parsed as text, and an error names the line inside the table file, not in the
    // plan.
    const SpectrumTable spectrum = ReadSpectrumTable(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!spectrum.Ok()) {
        Problem(table.m_nLine, place.m_strWhere, "shape.table",
                path->string() + ": line " + std::to_string(spectrum.m_nErrorLine) + ": " +
                    spectrum.m_strError);
        return false;
    }
    // The table's lines replace whatever spectrum the request held before.
    request.m_arSpectrum = spectrum.m_arLines;
    return true;
}

PlayedFiguresSummary LargestFigures(const std::vector<const ChannelSeries*>& channels)
{
    PlayedFiguresSummary summary;
    for (const ChannelSeries* pSeries : channels) {
        const PlayedFigures& figures = pSeries->m_figures;
        summary.m_fRmsErrorPercent =
            std::max(summary.m_fRmsErrorPercent, figures.m_fRmsErrorPercent);
        summary.m_fPeakPercent = std::max(summary.m_fPeakPercent, figures.m_fPeakPercent);
        summary.m_fThdPercent = std::max(summary.m_fThdPercent, figures.m_fThdPercent);
    }
    return summary;
}

std::optional<std::size_t> CPlanReader::ShapeWaveform(const toml::node& node,
                                                      const StepPlace& place, bool bInrush,
                                                      std::optional<double> fLineFrequency,
                                                      Plan& plan)
{
    const toml::table* pTable = SourceTable(node, place, "shape");
    if (!pTable)
        return std::nullopt;
    std::vector<SourceTableProblem> problems;
    std::optional<ShapeTable> shape = ReadShapeTable(*pTable, problems);
    TakeProblems(problems, place);
    if (!shape)
        return std::nullopt;
    // Without shape.base the shape is built on a reset definition; with it, on the definition from
    // that file, read through the same cache.
    WaveformDefinition base;
    ResetDefinition(base);
    if (shape->m_base) {
        const auto path =
            Resolve(shape->m_base->m_strFile, place, shape->m_base->m_nLine, "shape.base");
        const ReadFile* pRead =
            path ? ReadDefinition(*path, place, shape->m_base->m_nLine, "shape.base") : nullptr;
        // A base that does not resolve or read drops the waveform; Resolve or ReadDefinition has
        // already recorded why.
        if (!pRead)
            return std::nullopt;
        base = pRead->m_def;
    }
    if (shape->m_table && !ReadSpectrum(*shape->m_table, place, shape->m_request))
        return std::nullopt;
    // The step's frequency, or the plan default, is the line frequency the shape is built for; it
    // may be unset, and BuildShape then decides.
    shape->m_request.m_fFrequency = fLineFrequency;
    const ShapeResult result = BuildShape(base, shape->m_request);
    if (!result.Ok()) {
        Problem(TomlLine(node), place.m_strWhere, "shape", result.m_strError);
        return std::nullopt;
    }
    ShapeSource source;
    source.m_request = shape->m_request;
    // The stored frequency is the output frequency times the line harmonic: an output of 50 Hz
    // with line harmonic 3 is stored as 150.
    source.m_request.m_fFrequency = result.m_fOutputFrequency * result.m_nLineHarmonic;
    // The table's lines are not kept in the source; m_strTable names the file they came from.
    source.m_request.m_arSpectrum.clear();
    if (shape->m_table)
        source.m_strTable = shape->m_table->m_strFile;
    if (shape->m_base)
        source.m_strBase = shape->m_base->m_strFile;
    std::vector<const ChannelSeries*> channels;
    for (const ChannelSeries& series : result.m_series.m_arChannels)
        channels.push_back(&series);
    source.m_figures = LargestFigures(channels);
    // The label reads, for example, "shape " followed by the kind's name; it is not part of the
    // key.
    return ComputedWaveform(result.m_series.m_definition, std::move(source),
                            std::string("shape ") + ShapeKindName(shape->m_request.m_kind), bInrush,
                            plan);
}

std::optional<std::size_t> CPlanReader::RecordingWaveform(const toml::node& node,
                                                          const StepPlace& place, bool bInrush,
                                                          Plan& plan)
{
    const toml::table* pTable = SourceTable(node, place, "recording");
    if (!pTable)
        return std::nullopt;
    std::vector<SourceTableProblem> problems;
    const std::optional<RecordingTable> recording = ReadRecordingTable(*pTable, problems);
    TakeProblems(problems, place);
    if (!recording)
        return std::nullopt;
    const NamedFile& file = recording->m_recording;
    const auto path = Resolve(file.m_strFile, place, file.m_nLine, "recording.file");
    if (!path)
        return std::nullopt;
    // A recording that cannot be read is reported at the line of recording.file, using the
    // reader's own description.
    const RecordingRead read = ReadRecordingFile(path->string());
    if (!read.Ok()) {
        Problem(file.m_nLine, place.m_strWhere, "recording.file", read.m_problem.Describe());
        return std::nullopt;
    }
    // The fit turns the recording into a definition; its problem is shown after the recording's
    // name.
    const RecordingFitResult fit = FitRecording(*read.m_recording, recording->m_params);
    if (!fit.Ok()) {
        Problem(TomlLine(node), place.m_strWhere, "recording",
                file.m_strFile + ": " + fit.m_strProblem);
        return std::nullopt;
    }
    RecordingSource source;
    source.m_strFile = file.m_strFile;
    source.m_strMap = recording->m_strMap;
    source.m_params = recording->m_params;
    // Records the line frequency the fit used and whether it was measured from the recording.
    source.m_fLineFrequency = fit.m_fit->m_fFrequency;
    source.m_bFrequencyMeasured = fit.m_fit->m_bFrequencyMeasured;
    std::vector<const ChannelSeries*> channels;
    for (const FittedChannel& channel : fit.m_fit->m_channels) {
        channels.push_back(&channel.m_series);
        // The residual kept is the worst channel's, like the figures below.
        source.m_fResidualPercent = std::max(source.m_fResidualPercent, channel.m_fResidualPercent);
    }
    source.m_figures = LargestFigures(channels);
    return ComputedWaveform(fit.m_fit->m_definition, std::move(source),
                            "recording " + file.m_strFile, bInrush, plan);
}

// A computed waveform is played as the definition file `quarvexctl shape` or `fit` would write:
// through the file's text and back, so a plan plays the same samples as that file would.
std::optional<std::size_t> CPlanReader::ComputedWaveform(const WaveformDefinition& def,
                                                         StepSource source, std::string strLabel,
                                                         bool bInrush, Plan& plan)
{
    // Serializes the definition to the exact bytes a definition file would hold, then reads them
    // back below.
    const std::vector<std::uint8_t> bytes = DefinitionFileBytes(def);
    CLineList lines;
    FileReview review;
    if (ReadReviewedText(bytes, false, FileCompleteness::whole, lines, review) != frOk)
        return std::nullopt; // our own text: cannot happen
    PlanWaveform waveform;
    LoadDefinition(waveform.m_def, lines);
    ReadBackThroughControls(waveform.m_def);
    waveform.m_source = std::move(source);
    // The key hashes the generated text, so a shape or recording whose text equals a definition
    // file's bytes shares that file's waveform.
    waveform.m_strSourceSha256 = Sha256Hex(bytes);
    waveform.m_strKey = waveform.m_strSourceSha256 + (bInrush ? " inrush" : "");
    waveform.m_strLabel = std::move(strLabel);
    waveform.m_bInrush = bInrush;
    return AddWaveform(std::move(waveform), plan);
}

// Every value as the generator's own checks say, with a preset the step may play from: a
// preset of 1 ... 6 synthesizes the same samples, preset 7 the inrush sequence.
void CPlanReader::CheckValues(const PlanStep& step, const Plan& plan, const StepPlace& place)
{
    // A copy, so giving it the step's preset leaves the plan's waveform unchanged; a step without
    // a preset is checked as preset 1.
    WaveformDefinition def = plan.m_arWaveforms[step.m_nWaveform].m_def;
    def.m_nPreset = step.m_nPreset.value_or(1);
    // Each generator problem with the definition is reported under "file" at the step's line.
    for (const std::string& strProblem : PresetWriteProblems(def))
        Problem(place.m_nLine, place.m_strWhere, "file", strProblem);
    if (const auto problem = FrequencyRegisterProblem(step.m_fFrequency))
        Problem(place.m_nLine, place.m_strWhere, "frequency", *problem);
    // The trigger register is checked only for steps that trigger.
    if (step.m_bTrigger)
        if (const auto problem = TriggerRegisterProblem(def))
            Problem(place.m_nLine, place.m_strWhere, "trigger", *problem);
}

void CPlanReader::ReadStep(const toml::table& table, std::size_t nIndex, Plan& plan)
{
    // The label and line reach every message about this step.
    StepPlace place{"step " + std::to_string(nIndex + 1), TomlLine(table)};
    PlanStep step;
    step.m_nLine = place.m_nLine;
    // Any problem recorded from here on drops the step, yet reading goes on so that every step's
    // problems are listed.
    const std::size_t nProblemsBefore = m_reading.m_arProblems.size();
    const toml::node* pName = table.get("name");
    // A name that is missing, not a string, or empty is refused, and the label then stays "step
    // N".
    if (const auto strName = pName ? pName->value_exact<std::string>() : std::nullopt;
        strName && !strName->empty()) {
        step.m_strName = *strName;
        // The name joins the label before the other keys are checked, so later messages carry it.
        place.m_strWhere += " \"" + *strName + "\"";
    } else {
        Problem(pName ? TomlLine(*pName) : place.m_nLine, place.m_strWhere, "name",
                pName ? "is not a string that names the step" : "is missing");
    }
    for (const auto& [key, node] : table)
        if (!kStepKeys.contains(key.str()))
            Problem(TomlLine(node), place.m_strWhere, std::string(key.str()),
                    "is not a key of a step");
    if (const toml::node* pPreset = table.get("preset")) {
        const auto nPreset = pPreset->value_exact<std::int64_t>();
        // Presets run from 1 to kInrushPreset; only a TOML integer in that range is taken.
        if (!nPreset || *nPreset < 1 || *nPreset > kInrushPreset)
            Problem(TomlLine(*pPreset), place.m_strWhere, "preset", "is not a preset 1 ... 7");
        else
            step.m_nPreset = static_cast<int>(*nPreset);
    }
    const auto fFrequency = Number(table, "frequency", place);
    // A step at kInrushPreset asks for the inrush waveform, which has a key of its own. A shape is
    // built for the step's frequency, or else for the plan's default.
    const auto nWaveform = Waveform(table, place, step.m_nPreset == kInrushPreset,
                                    fFrequency ? fFrequency : plan.m_fDefaultFrequency, plan);
    const auto fSeconds = Number(table, "seconds", place);
    // The three branches keep a non-number from getting a second message: Number has already
    // reported it, and fSeconds is then empty.
    if (!table.contains("seconds"))
        Problem(place.m_nLine, place.m_strWhere, "seconds", "is missing");
    else if (fSeconds && !(*fSeconds >= 0 && *fSeconds <= kMaxStepSeconds))
        Problem(TomlLine(*table.get("seconds")), place.m_strWhere, "seconds",
                NumberText(*fSeconds) + " is outside 0 ... " + NumberText(kMaxStepSeconds));
    else if (fSeconds)
        step.m_fSeconds = *fSeconds;
    // trigger defaults to false and verify to true when absent; a bad value counts as a problem
    // and drops the step.
    step.m_bTrigger = Boolean(table, "trigger", place).value_or(false);
    step.m_bVerify = Boolean(table, "verify", place).value_or(true);
    // Steps with a problem are not added, so an index into m_arWaveforms is kept only when the
    // step is whole.
    if (!nWaveform || m_reading.m_arProblems.size() != nProblemsBefore)
        return;
    step.m_nWaveform = *nWaveform;
    const PlanWaveform& waveform = plan.m_arWaveforms[*nWaveform];
    // A shape was built for the step's frequency as its line's: it plays at the output
    // frequency the shape set (a burst's line is a harmonic of it).
    step.m_fFrequency =
        std::holds_alternative<ShapeSource>(waveform.m_source)
            ? waveform.m_def.m_fFrequency
            : fFrequency.value_or(plan.m_fDefaultFrequency.value_or(waveform.m_def.m_fFrequency));
    // Values are checked last, once the waveform and frequency are final.
    CheckValues(step, plan, place);
    plan.m_arSteps.push_back(std::move(step));
}

PlanReading CPlanReader::Read(std::string_view text, const std::filesystem::path& planPath)
{
    toml::table table;
    try {
        // The path is passed so the parser can name the source in its errors.
        table = toml::parse(text, planPath.string());
    } catch (const toml::parse_error& error) {
        // A parse error yields one problem at the error's line and no plan.
        Problem(static_cast<std::size_t>(error.source().begin.line), "", "",
                std::string(error.description()));
        return std::move(m_reading);
    }
    Plan plan;
    plan.m_path = planPath;
    // The plan's hash is of its text exactly as given.
    plan.m_strSha256 = Sha256Hex(text);
    ReadPlanKeys(table, plan);
    if (const toml::node* pSteps = table.get("step"))
        ReadSteps(*pSteps, plan);
    else
        Problem(1, "", "step", "is missing: a plan plays at least one [[step]]");
    // The run's length is checked only when nothing else failed, since a plan with dropped steps
    // would give a wrong count.
    if (m_reading.m_arProblems.empty() && RunStepCount(plan) > kMaxRunSteps)
        Problem(1, "", "repeat",
                "the run would play " + std::to_string(RunStepCount(plan)) + " steps, more than " +
                    std::to_string(kMaxRunSteps));
    // A plan is handed back only with no problems; otherwise the reading holds the problems alone.
    if (m_reading.m_arProblems.empty())
        m_reading.m_plan = std::move(plan);
    return std::move(m_reading);
}

} // namespace

std::string PlanProblem::Text() const
{
    std::string strText;
    if (m_nLine > 0)
        strText += "line " + std::to_string(m_nLine) + ": ";
    if (!m_strWhere.empty())
        strText += m_strWhere + ": ";
    if (!m_strKey.empty())
        strText += m_strKey + ": ";
    return strText + m_strReason;
}

PlanReading ReadPlanText(std::string_view text, const std::filesystem::path& folder)
{
    // Text with no file of its own is given folder/plan.toml as its path, which is also the name
    // the parser uses in its messages.
    return CPlanReader(folder).Read(text, folder / "plan.toml");
}

PlanReading ReadPlanFile(const std::filesystem::path& path)
{
    // Cleared so that strerror reports this open's failure.
    errno = 0;
    const FileHandle pFile = OpenFileToRead(path);
    if (!pFile)
        return {std::nullopt, {{0, "", "", std::string("cannot read: ") + std::strerror(errno)}}};
    std::string text;
    char buffer[64 * 1024];
    std::size_t nRead = 0;
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pFile.get())) > 0) {
        text.append(buffer, nRead);
        // The size is checked after each chunk, so at most one 64 KiB chunk beyond the limit is
        // held before the reading stops.
        if (text.size() > kMaxPlanFileBytes)
            return {std::nullopt,
                    {{0, "", "",
                      "larger than any plan (" + std::to_string(kMaxPlanFileBytes) + " bytes)"}}};
    }
    if (std::ferror(pFile.get()))
        return {std::nullopt, {{0, "", "", "reading stopped on an error"}}};
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent, so "." makes the plan's files resolve against the
    // current directory.
    if (folder.empty())
        folder = ".";
    return CPlanReader(folder).Read(text, path);
}
