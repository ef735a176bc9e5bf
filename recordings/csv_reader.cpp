#include "recordings/csv_reader.h"

#include "recordings/record_text.h"

#include <array>
#include <limits>
#include <tuple>
#include <utility>

namespace {
struct Refusal
{
    RecordingProblem m_problem;
};

char SeparatorOf(std::string_view header)
{
    for (const char candidate : {';', '\t', ','})
        if (header.find(candidate) != std::string_view::npos)
            return candidate;
    return ',';
}

// Fields between separators; a field in double quotes may hold the separator ("" is a quote).
std::vector<std::string> SplitCsvFields(std::string_view line, char cSeparator)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += '"', ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == cSeparator && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// "U1 [V]" or "U1 (V)": the name and the unit.
std::pair<std::string, std::string> NameAndUnit(std::string_view heading)
{
    heading = TrimSpaces(heading);
    if (!heading.empty() && (heading.back() == ']' || heading.back() == ')')) {
        const char open = heading.back() == ']' ? '[' : '(';
        const std::size_t start = heading.rfind(open);
        if (start != std::string_view::npos && start > 0)
            return {TextAsUtf8(TrimSpaces(heading.substr(0, start))),
                    TextAsUtf8(TrimSpaces(heading.substr(start + 1, heading.size() - start - 2)))};
    }
    return {TextAsUtf8(heading), ""};
}

// Seconds per unit of the time column; nothing for a unit that is no time.
std::optional<double> SecondsPerUnit(const std::string& strUnit)
{
    static const std::array<std::pair<const char*, double>, 6> kUnits{
        {{"", 1.0}, {"s", 1.0}, {"ms", 1e-3}, {"us", 1e-6}, {"\xC2\xB5s", 1e-6}, {"ns", 1e-9}}};
    for (const auto& [name, seconds] : kUnits)
        if (strUnit == name)
            return seconds;
    return std::nullopt;
}

std::optional<double> CsvNumber(std::string_view field, bool bDecimalComma)
{
    if (auto value = ParseDecimal(field))
        return value;
    if (!bDecimalComma || field.find(',') == std::string_view::npos)
        return std::nullopt;
    std::string point(field);
    for (char& c : point)
        if (c == ',')
            c = '.';
    return ParseDecimal(point);
}

class CCsvReader
{
public:
    CCsvReader(std::string_view bytes, std::string strName)
        : m_bytes(bytes), m_strName(std::move(strName))
    {
    }

    Recording Read()
    {
        const std::vector<TextLine> lines = SplitLines(m_bytes);
        std::size_t next = 0;
        while (next < lines.size() && TrimSpaces(lines[next].m_text).empty())
            ++next;
        if (next == lines.size())
            Fail(1, "the file holds no header line");
        ReadHeader(lines[next]);
        for (++next; next < lines.size(); ++next)
            if (!TrimSpaces(lines[next].m_text).empty())
                ReadSample(lines[next]);
        return std::move(m_recording);
    }

private:
    [[noreturn]] void Fail(std::int64_t nLine, std::string strReason) const
    {
        throw Refusal{{m_strName, nLine, std::move(strReason)}};
    }

    void ReadHeader(const TextLine& line)
    {
        m_cSeparator = SeparatorOf(line.m_text);
        m_bDecimalComma = m_cSeparator != ',';
        const auto headings = SplitCsvFields(line.m_text, m_cSeparator);
        if (headings.size() < 2)
            Fail(line.m_nNumber, "the header needs a time column and at least one channel");
        if (ParseDecimal(headings[0]))
            Fail(line.m_nNumber, "the first line is no header: it begins with a number");
        const auto [timeName, timeUnit] = NameAndUnit(headings[0]);
        const auto seconds = SecondsPerUnit(timeUnit);
        if (!seconds)
            Fail(line.m_nNumber,
                 "the time column's unit \"" + timeUnit + "\" is none of s, ms, us, ns");
        m_fSecondsPerUnit = *seconds;
        m_nColumns = headings.size();
        // A separator after the last heading leaves an empty column that carries nothing.
        if (TrimSpaces(headings.back()).empty())
            --m_nColumns;
        for (std::size_t c = 1; c < m_nColumns; ++c) {
            RecordedChannel channel;
            std::tie(channel.m_strName, channel.m_strUnit) = NameAndUnit(headings[c]);
            if (channel.m_strName.empty())
                channel.m_strName = std::to_string(c);
            // A CSV gives no transformer ratios: the values are what they are.
            channel.m_fPrimaryRatio = 0.0;
            channel.m_fSecondaryRatio = 0.0;
            channel.m_bKindKnown = false;
            m_recording.m_channels.push_back(std::move(channel));
        }
        if (m_recording.m_channels.empty())
            Fail(line.m_nNumber, "the header needs a time column and at least one channel");
        m_recording.m_strDataFormat = "CSV";
    }

    void ReadSample(const TextLine& line)
    {
        auto fields = SplitCsvFields(line.m_text, m_cSeparator);
        if (fields.size() == m_nColumns + 1 && TrimSpaces(fields.back()).empty())
            fields.pop_back();
        if (fields.size() != m_nColumns)
            Fail(line.m_nNumber, "the line has " + std::to_string(fields.size()) +
                                     " fields, the header " + std::to_string(m_nColumns));
        const auto time = CsvNumber(fields[0], m_bDecimalComma);
        if (!time)
            Fail(line.m_nNumber,
                 "the time \"" + TextAsUtf8(fields[0].substr(0, 40)) + "\" is not a number");
        const double seconds = *time * m_fSecondsPerUnit;
        if (m_recording.m_fTimes.empty())
            m_fFirstTime = seconds;
        else if (seconds - m_fFirstTime < m_recording.m_fTimes.back())
            Fail(line.m_nNumber, "the time goes back");
        m_recording.m_fTimes.push_back(seconds - m_fFirstTime);
        for (std::size_t c = 1; c < m_nColumns; ++c) {
            RecordedChannel& channel = m_recording.m_channels[c - 1];
            double value = std::numeric_limits<double>::quiet_NaN();
            if (!TrimSpaces(fields[c]).empty()) {
                const auto number = CsvNumber(fields[c], m_bDecimalComma);
                if (!number)
                    Fail(line.m_nNumber, "the value \"" + TextAsUtf8(fields[c].substr(0, 40)) +
                                             "\" of channel " + channel.m_strName +
                                             " is not a number");
                value = *number;
            }
            channel.m_fValues.push_back(value);
        }
    }

    std::string_view m_bytes;
    std::string m_strName;
    Recording m_recording;
    char m_cSeparator = ',';
    bool m_bDecimalComma = false;
    std::size_t m_nColumns = 0;
    double m_fSecondsPerUnit = 1.0;
    double m_fFirstTime = 0.0;
};
} // namespace

RecordingRead ParseCsv(std::string_view bytes, const std::string& strName)
{
    RecordingRead read;
    try {
        read.m_recording = CCsvReader(bytes, strName).Read();
    } catch (const Refusal& refusal) {
        read.m_problem = refusal.m_problem;
    }
    return read;
}
