/*
 * Formats the cells of the channel and phase tables once, for the window, its copied text and the
 * CSV file alike. The values all go through FormatReading with one set of decimals per kind of
 * value. ReadingsCsv writes the source rows, a blank record, the channel section, another blank
 * record and the phase section. Every record has exactly kCsvFieldCount fields, so the file is a
 * rectangle.
 */
#include "measure/readings_table.h"

#include "files/number_text.h"
#include "measure/measurement_report.h"

#include <vector>

namespace {

constexpr int kValueDecimals = 4;
constexpr int kPhaseDecimals = 3;
constexpr int kPowerDecimals = 2;
constexpr int kFactorDecimals = 5;
// Cycle, row head and the widest table's cells: every record has as many fields.
constexpr int kCsvFieldCount = 2 + kChannelColumnCount;

std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string line;
    // Missing fields are left empty and fields past the tenth are dropped. {"Time", t} gives
    // "Time,t" and eight more commas; {} gives nine commas, the blank separator.
    for (int i = 0; i < kCsvFieldCount; ++i) {
        if (i > 0)
            line += ',';
        if (i < static_cast<int>(fields.size()))
            line += CsvField(fields[static_cast<std::size_t>(i)]);
    }
    // CSV records end in CRLF.
    return line + "\r\n";
}

std::string ChannelSection(const WaveformMeasurement& measurement)
{
    std::vector<std::string> heads{"Cycle", "Channel"};
    heads.insert(heads.end(), kChannelColumnHeads.begin(), kChannelColumnHeads.end());
    std::string text = CsvRecord(heads);
    for (const CycleReading& cycle : measurement.m_arCycles) {
        for (const ChannelReading& reading : cycle.m_arChannels) {
            // Each channel row is the cycle's name, the row head and the eight cells of
            // ChannelCells.
            std::vector<std::string> fields{cycle.m_strName, ChannelRowHead(reading.m_nChannel)};
            for (const std::string& cell : ChannelCells(reading))
                fields.push_back(cell);
            text += CsvRecord(fields);
        }
    }
    return text;
}

std::string PhaseSection(const WaveformMeasurement& measurement)
{
    std::vector<std::string> heads{"Cycle", "Phase"};
    heads.insert(heads.end(), kPhaseColumnHeads.begin(), kPhaseColumnHeads.end());
    std::string text = CsvRecord(heads);
    for (const CycleReading& cycle : measurement.m_arCycles) {
        // Four rows per cycle: one per phase, then the total.
        for (int row = 0; row < kPhaseRowCount; ++row) {
            std::vector<std::string> fields{cycle.m_strName, PhaseRowHead(row)};
            for (const std::string& cell : PhaseCells(cycle, row))
                fields.push_back(cell);
            text += CsvRecord(fields);
        }
    }
    return text;
}

} // namespace

const std::array<const char*, kChannelColumnCount> kChannelColumnHeads = {
    "DC", "RMS", "Peak", "Crest", "THD %", "Clipped", "H1 RMS", "H1 phase \xC2\xB0"};
const std::array<const char*, kPhaseColumnCount> kPhaseColumnHeads = {"P (W)", "S (VA)", "PF"};

std::string ChannelRowHead(int channel)
{
    return std::string(kChannelNames[channel]) + " (" + ChannelUnit(channel) + ")";
}

std::string PhaseRowHead(int row)
{
    // Row 0 reads "Phase 1"; every row from kPhaseCount on reads "Total".
    return row < kPhaseCount ? "Phase " + FormatInteger(row + 1) : "Total";
}

std::array<std::string, kChannelColumnCount> ChannelCells(const ChannelReading& reading)
{
    const HarmonicReading& h1 = reading.m_arHarmonics[0];
    return {FormatReading(reading.m_fDc, kValueDecimals),
            FormatReading(reading.m_fRms, kValueDecimals),
            FormatReading(reading.m_fPeak, kValueDecimals),
            FormatReading(reading.m_fCrest, kValueDecimals),
            FormatReading(reading.m_fThd, kValueDecimals),
            FormatInteger(reading.m_nClipped),
            FormatReading(h1.m_fRms, kValueDecimals),
            FormatReading(h1.m_fPhase, kPhaseDecimals)};
}

std::array<std::string, kPhaseColumnCount> PhaseCells(const CycleReading& cycle, int row)
{
    // The total row has only the summed real power; apparent power and power factor are left
    // blank.
    if (row >= kPhaseCount)
        return {FormatReading(cycle.m_fTotalPower, kPowerDecimals), "", ""};
    const PhaseReading& phase = cycle.m_arPhases[static_cast<std::size_t>(row)];
    return {FormatReading(phase.m_fPower, kPowerDecimals),
            FormatReading(phase.m_fApparentPower, kPowerDecimals),
            FormatReading(phase.m_fPowerFactor, kFactorDecimals)};
}

std::string CsvField(std::string_view text)
{
    // A field without a comma, quote, CR or LF is written unquoted.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // Each quote is written twice: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ReadingsCsv(const WaveformMeasurement& measurement, const ReadingsSource& source)
{
    const std::string definition =
        source.m_strDefinition.empty() ? kNoDefinitionFile : source.m_strDefinition;
    std::string text = CsvRecord({kSourceDefinitionHead, definition});
    text += CsvRecord({kSourceTimeHead, source.m_strTime});
    // An empty record of nine commas sets each table apart from what comes before it.
    text += CsvRecord({}) + ChannelSection(measurement);
    text += CsvRecord({}) + PhaseSection(measurement);
    return text;
}
