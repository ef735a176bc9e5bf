// The two computed waveform sources of a plan's step, read from their TOML tables strictly:
// `shape = {kind = "phase-fired", channels = ["I1"], level = 80, angle = 90}` with the
// parameters `quarvexctl shape` takes, and `recording = {file = "fault.cfg", map = "IA=I1"}`
// with those of `quarvexctl fit`. Only the keys are read here; the files they name are read
// by the plan's reading, relative to the plan's folder.
#pragma once

#include "recordings/recording_fit.h"
#include "shapes/shape_library.h"

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The line a node of the plan starts on.
std::size_t TomlLine(const toml::node& node);
// A TOML integer or float as a number; nothing for any other type.
std::optional<double> TomlNumber(const toml::node& node);

struct SourceTableProblem
{
    std::size_t m_nLine = 0;
    std::string m_strKey; // "shape.level", "recording.map", ...
    std::string m_strReason;
};

// A file a source table names, with where it was named.
struct NamedFile
{
    std::string m_strFile;
    std::size_t m_nLine = 0;
};

struct ShapeTable
{
    ShapeRequest m_request;           // m_fFrequency is left for the step to set
    std::optional<NamedFile> m_table; // a spectrum's table (CSV)
    std::optional<NamedFile> m_base;  // the definition the shape starts from
};

struct RecordingTable
{
    NamedFile m_recording;
    std::string m_strMap; // as written, for the record
    RecordingFitParameters m_params;
};

// Each gives the table's values, or nothing after adding every problem found.
std::optional<ShapeTable> ReadShapeTable(const toml::table& table,
                                         std::vector<SourceTableProblem>& problems);
std::optional<RecordingTable> ReadRecordingTable(const toml::table& table,
                                                 std::vector<SourceTableProblem>& problems);
