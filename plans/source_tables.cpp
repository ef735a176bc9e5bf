#include "plans/source_tables.h"

#include "recordings/fit_arguments.h"

#include <cstdint>
#include <set>

std::size_t TomlLine(const toml::node& node)
{
    return static_cast<std::size_t>(node.source().begin.line);
}

std::optional<double> TomlNumber(const toml::node& node)
{
    if (const auto nValue = node.value_exact<std::int64_t>())
        return static_cast<double>(*nValue);
    return node.value_exact<double>();
}

namespace {

// Reads one table's keys, each problem named "<table>.<key>".
class CTableReader
{
public:
    CTableReader(const toml::table& table, std::string strTable,
                 std::vector<SourceTableProblem>& problems)
        : m_table(table), m_strTable(std::move(strTable)), m_problems(problems),
          m_nProblemsBefore(problems.size())
    {
    }

    bool Sound() const { return m_problems.size() == m_nProblemsBefore; }

    void Problem(std::size_t nLine, std::string_view key, std::string strReason)
    {
        m_problems.push_back({nLine, m_strTable + "." + std::string(key), std::move(strReason)});
    }
    void Problem(std::string_view key, std::string strReason)
    {
        const toml::node* pNode = m_table.get(key);
        Problem(pNode ? TomlLine(*pNode) : TomlLine(m_table), key, std::move(strReason));
    }

    void RefuseUnknownKeys(const std::set<std::string, std::less<>>& keys)
    {
        for (const auto& [key, node] : m_table)
            if (!keys.contains(key.str()))
                Problem(TomlLine(node), key.str(), "is not a key of a " + m_strTable);
    }

    std::optional<double> Number(std::string_view key)
    {
        const toml::node* pNode = m_table.get(key);
        if (!pNode)
            return std::nullopt;
        const std::optional<double> fValue = TomlNumber(*pNode);
        if (!fValue)
            Problem(key, "is not a number");
        return fValue;
    }

    std::optional<std::int64_t> Whole(std::string_view key)
    {
        const toml::node* pNode = m_table.get(key);
        if (!pNode)
            return std::nullopt;
        if (const auto nValue = pNode->value_exact<std::int64_t>())
            return nValue;
        Problem(key, "is not a whole number");
        return std::nullopt;
    }

    std::optional<std::string> Text(std::string_view key)
    {
        const toml::node* pNode = m_table.get(key);
        if (!pNode)
            return std::nullopt;
        if (const auto strValue = pNode->value_exact<std::string>(); strValue && !strValue->empty())
            return strValue;
        Problem(key, "is not a string that names something");
        return std::nullopt;
    }

    std::optional<NamedFile> File(std::string_view key)
    {
        const auto strFile = Text(key);
        if (!strFile)
            return std::nullopt;
        return NamedFile{*strFile, TomlLine(*m_table.get(key))};
    }

    // A string, or a list of strings joined with commas: "VA=V1,IA=I1" or ["VA=V1", "IA=I1"].
    std::optional<std::string> List(std::string_view key)
    {
        const toml::node* pNode = m_table.get(key);
        if (!pNode)
            return std::nullopt;
        if (const toml::array* pArray = pNode->as_array()) {
            std::string strJoined;
            for (const toml::node& element : *pArray) {
                const auto strElement = element.value_exact<std::string>();
                if (!strElement) {
                    Problem(key, "is not a list of strings");
                    return std::nullopt;
                }
                strJoined += (strJoined.empty() ? "" : ",") + *strElement;
            }
            if (!strJoined.empty())
                return strJoined;
        }
        return Text(key);
    }

    const toml::table& m_table;

private:
    std::string m_strTable;
    std::vector<SourceTableProblem>& m_problems;
    std::size_t m_nProblemsBefore;
};

void ReadShapeChannels(CTableReader& reader, ShapeRequest& request)
{
    const auto strChannels = reader.List("channels");
    if (!strChannels) {
        if (!reader.m_table.contains("channels"))
            reader.Problem("channels", "is missing: the channels that play the shape");
        return;
    }
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nComma = strChannels->find(',', nStart);
        const std::string strName = strChannels->substr(nStart, nComma - nStart);
        const std::optional<int> channel = ChannelFromName(strName);
        if (!channel) {
            reader.Problem("channels", "takes V1 V2 V3 VN I1 I2 I3 IN, not '" + strName + "'");
            return;
        }
        request.m_arChannels.push_back(*channel);
        if (nComma == std::string::npos)
            return;
        nStart = nComma + 1;
    }
}

void ReadShapeOptions(CTableReader& reader, ShapeTable& shape)
{
    ShapeRequest& request = shape.m_request;
    for (const ShapeOption& option : kShapeOptions) {
        if (!reader.m_table.contains(option.m_name))
            continue;
        if (option.m_kind != request.m_kind) {
            reader.Problem(option.m_name,
                           std::string("does not apply to ") + ShapeKindName(request.m_kind));
            continue;
        }
        if (option.m_type == ShapeOptionType::File) {
            shape.m_table = reader.File(option.m_name);
        } else if (option.m_type == ShapeOptionType::Number) {
            if (const auto fValue = reader.Number(option.m_name))
                *ShapeNumberOption(request, option.m_name) = *fValue;
        } else if (const auto nValue = reader.Whole(option.m_name)) {
            // BuildShape refuses counts out of range; an int holds every count it takes.
            if (*nValue < -1000000 || *nValue > 1000000)
                reader.Problem(option.m_name, std::to_string(*nValue) + " is out of range");
            else
                *ShapeCountOption(request, option.m_name) = static_cast<int>(*nValue);
        }
    }
    if (request.m_kind == ShapeKind::Spectrum && !reader.m_table.contains("table"))
        reader.Problem("table", "is missing: a spectrum plays the lines of a table (CSV)");
}

std::set<std::string, std::less<>> ShapeKeys()
{
    std::set<std::string, std::less<>> keys{"kind", "channels", "level", "base"};
    for (const ShapeOption& option : kShapeOptions)
        keys.emplace(option.m_name);
    return keys;
}

void ReadFitValues(CTableReader& reader, RecordingFitParameters& params)
{
    if (const auto nCycle = reader.Whole("cycle")) {
        if (*nCycle < 0 || *nCycle > 1000000000)
            reader.Problem("cycle", "takes a cycle number from 0, not " + std::to_string(*nCycle));
        else
            params.m_nFirstCycle = static_cast<int>(*nCycle);
    }
    if (const auto nCycles = reader.Whole("cycles")) {
        if (*nCycles < 1 || *nCycles > 1000000000)
            reader.Problem("cycles", "takes a count from 1, not " + std::to_string(*nCycles));
        else
            params.m_nCycleCount = static_cast<int>(*nCycles);
    }
    if (const toml::node* pScale = reader.m_table.get("scale"); pScale && pScale->is_number()) {
        const auto fScale = reader.Number("scale");
        if (fScale && *fScale > 0)
            params.m_fScale.fill(*fScale);
        else
            reader.Problem("scale", "takes a number above 0");
    } else if (const auto strScale = reader.Text("scale")) {
        if (const std::string problem = ParseScales(*strScale, params.m_fScale); !problem.empty())
            reader.Problem("scale", "takes " + problem);
    }
    if (const auto strValues = reader.Text("values")) {
        if (*strValues == "primary")
            params.m_valueKind = RecordedValueKind::Primary;
        else if (*strValues == "secondary")
            params.m_valueKind = RecordedValueKind::Secondary;
        else if (*strValues != "stored")
            reader.Problem("values", "is \"stored\", \"primary\" or \"secondary\", not \"" +
                                         *strValues + "\"");
    }
    if (const auto fFrequency = reader.Number("frequency")) {
        if (!(*fFrequency > 0))
            reader.Problem("frequency", "takes a frequency above 0 Hz");
        else
            params.m_fFrequency = *fFrequency;
    }
}

} // namespace

std::optional<ShapeTable> ReadShapeTable(const toml::table& table,
                                         std::vector<SourceTableProblem>& problems)
{
    CTableReader reader(table, "shape", problems);
    reader.RefuseUnknownKeys(ShapeKeys());
    ShapeTable shape;
    const auto strKind = reader.Text("kind");
    const auto kind = strKind ? ShapeKindFromName(*strKind) : std::nullopt;
    if (!table.contains("kind"))
        reader.Problem("kind", "is missing: sine, harmonic, spectrum, phase-fired, half-wave, "
                               "burst, clipped, en50160, square or triangle");
    else if (strKind && !kind)
        reader.Problem("kind", "\"" + *strKind + "\" is no shape");
    ReadShapeChannels(reader, shape.m_request);
    if (const auto fLevel = reader.Number("level"))
        shape.m_request.m_fLevel = *fLevel;
    else if (!table.contains("level"))
        reader.Problem("level", "is missing: the fundamental's peak in percent of full scale");
    if (table.contains("base"))
        shape.m_base = reader.File("base");
    if (kind) {
        shape.m_request.m_kind = *kind;
        ReadShapeOptions(reader, shape);
    }
    if (!reader.Sound())
        return std::nullopt;
    return shape;
}

std::optional<RecordingTable> ReadRecordingTable(const toml::table& table,
                                                 std::vector<SourceTableProblem>& problems)
{
    CTableReader reader(table, "recording", problems);
    reader.RefuseUnknownKeys({"file", "map", "cycle", "cycles", "scale", "values", "frequency"});
    RecordingTable recording;
    if (const auto file = reader.File("file"))
        recording.m_recording = *file;
    else if (!table.contains("file"))
        reader.Problem("file", "is missing: the recording (.cfg, .cff or .csv)");
    if (const auto strMap = reader.List("map")) {
        recording.m_strMap = *strMap;
        if (const std::string problem = ParseChannelMap(*strMap, recording.m_params.m_mappings);
            !problem.empty())
            reader.Problem("map", "takes " + problem);
    } else if (!table.contains("map")) {
        reader.Problem("map", "is missing: which recorded channel plays on which channel");
    }
    ReadFitValues(reader, recording.m_params);
    if (!reader.Sound())
        return std::nullopt;
    return recording;
}
