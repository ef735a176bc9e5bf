// A harmonic table an operator brings as CSV: one line per harmonic, "order,percent,phase"
// (percent of the fundamental, phase in degrees of the harmonic's own period, sine form; the
// phase may be left out for 0). A first line whose first field is no number is a header;
// blank lines and lines starting with "#" are skipped. Bytes come from outside, so anything
// unsound is refused with its line and the reason, never guessed at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SpectrumLine
{
    int m_nOrder = 1;        // 1..63
    double m_fPercent = 0.0; // of the fundamental, 0..1000
    double m_fPhase = 0.0;   // degrees of the harmonic, sine form
};

struct SpectrumTable
{
    std::vector<SpectrumLine> m_arLines; // in file order
    int m_nErrorLine = 0;                // 1-based; 0 when the table was read
    std::string m_strError;              // the reason, empty when read

    bool Ok() const { return m_nErrorLine == 0; }
};

// Why a line cannot stand in a table (order outside 1..63, percent outside 0..1000, order 1
// at other than 100 percent, a phase that is no number), or nothing.
std::optional<std::string> CheckSpectrumLine(const SpectrumLine& line);

// Reads the whole text (UTF-8 or ASCII; a byte-order mark is skipped; CR LF, LF or CR end a
// line). Orders must be 1..63 and each at most once (harmonic 64 plays as 0 at every instant).
SpectrumTable ReadSpectrumTable(std::string_view text);
