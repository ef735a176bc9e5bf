#include "shapes/spectrum_table.h"

#include "files/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr int kHighestOrder = 63;
constexpr double kHighestPercent = 1000.0;
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kMostLines = 100000;

std::u16string Widen(std::string_view field)
{
    // Numbers are ASCII; any other byte widens to a character no number holds.
    std::u16string text;
    for (const char c : field)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(
            line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

bool IsBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool IsComment(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

// The reason a data line is refused, or nothing with the line filled in.
std::optional<std::string> ReadLine(std::string_view line, SpectrumLine& out)
{
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 2 || fields.size() > 3)
        return "expected order,percent[,phase]";
    const std::optional<std::int32_t> order = ParseWholeInt(Widen(fields[0]));
    if (!order)
        return "the order must be a whole number";
    const std::optional<double> percent = ParseWholeDouble(Widen(fields[1]));
    if (!percent)
        return "the percent must be a number";
    std::optional<double> phase = 0.0;
    if (fields.size() == 3)
        phase = ParseWholeDouble(Widen(fields[2]));
    if (!phase)
        return "the phase must be a number of degrees";
    out = {*order, *percent, *phase};
    return CheckSpectrumLine(out);
}

SpectrumTable Refused(int line, std::string reason)
{
    SpectrumTable table;
    table.m_nErrorLine = line;
    table.m_strError = std::move(reason);
    return table;
}

} // namespace

std::optional<std::string> CheckSpectrumLine(const SpectrumLine& line)
{
    if (line.m_nOrder < 1 || line.m_nOrder > kHighestOrder)
        return "the order must be 1..63 (harmonic 64 plays as 0 at every instant)";
    if (!(line.m_fPercent >= 0 && line.m_fPercent <= kHighestPercent))
        return "the percent must be 0..1000";
    if (line.m_nOrder == 1 && line.m_fPercent != 100)
        return "order 1 is the fundamental: its percent is 100";
    if (!(std::fabs(line.m_fPhase) <= 1e6))
        return "the phase must be a number of degrees";
    return std::nullopt;
}

SpectrumTable ReadSpectrumTable(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() > kMostLines)
        return Refused(static_cast<int>(kMostLines) + 1, "more lines than any harmonic table");
    SpectrumTable table;
    std::array<bool, kHighestOrder + 1> seen{};
    bool headerAllowed = true; // only the first line with content may be a header
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int lineNumber = static_cast<int>(n) + 1;
        const std::string_view line = lines[n];
        if (line.size() > kLongestLine)
            return Refused(lineNumber, "line too long");
        if (IsBlank(line) || IsComment(line))
            continue;
        const bool mayBeHeader = headerAllowed;
        headerAllowed = false;
        SpectrumLine entry;
        if (const auto reason = ReadLine(line, entry)) {
            if (mayBeHeader && !ParseLeadingDouble(Widen(SplitFields(line)[0])))
                continue;
            return Refused(lineNumber, *reason);
        }
        if (seen[static_cast<std::size_t>(entry.m_nOrder)])
            return Refused(lineNumber, "order " + std::to_string(entry.m_nOrder) + " given twice");
        seen[static_cast<std::size_t>(entry.m_nOrder)] = true;
        table.m_arLines.push_back(entry);
    }
    if (table.m_arLines.empty())
        return Refused(std::max<int>(1, static_cast<int>(lines.size())),
                       "no harmonic in the table");
    return table;
}
