// The readings as table cells, as CSV and as JSON with their source.
#include "measure/measurement_report.h"
#include "measure/readings_table.h"
#include "measure/waveform_measurement.h"
#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Record = std::vector<std::string>;

// A reader written from RFC 4180 for the test: records end with CRLF, a quoted field may hold
// commas, doubled quotes and line ends.
std::vector<Record> ParseCsv(const std::string& text, bool& wellFormed)
{
    std::vector<Record> records;
    Record record;
    std::string field;
    // `quoted` is set from a field's opening quote to its closing quote. While it is set, commas,
    // CR and LF are kept as field text instead of ending the field or record.
    bool quoted = false;
    wellFormed = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote, and the index skips the second
            // one. For example, `"say ""hi"""` reads as say "hi".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                // A lone quote ends the quoted part. Any characters after it fall to the unquoted
                // branches and are appended to the same field.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
            ++i;
        } else if (c == '\r' || c == '\n' || c == '"') {
            wellFormed = false; // a bare line end or quote outside quotes
        } else {
            field += c;
        }
    }
    // The text must end right after a record's CRLF, so a missing final CRLF or a quote left open
    // marks it malformed. An empty text gives no records and counts as well formed.
    wellFormed = wellFormed && !quoted && record.empty() && field.empty();
    return records;
}

// Adds a fifth harmonic (index 4) at 10 % and 30 degrees to V1 of the default definition, sets the
// preset, and measures with an empty calibration table.
WaveformMeasurement Measured(int preset = -1)
{
    WaveformDefinition def;
    def.m_nPreset = preset;
    def.m_fNormalScale[chV1][4] = 10;
    def.m_fNormalPhase[chV1][4] = 30;
    CWaveformMeter meter;
    return meter.Measure(def, CalibrationTable{});
}

TEST(ReadingsTable, CsvFieldQuotesOnlyWhatNeedsIt)
{
    const struct
    {
        const char* text;
        const char* field;
    } cases[] = {
        {"55.0000", "55.0000"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"semi;colon and space", "semi;colon and space"},
    };
    // Only commas, quotes, CR and LF cause quoting, and quotes inside are doubled. An empty text
    // stays empty, and semicolons and spaces pass through unquoted.
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(ReadingsTable, CsvIsOneRectangleOfTheTablesUnderTheirSource)
{
    // Preset 7 gives three cycles. The definition path holds a comma and quotes, so it only
    // survives the parse if ReadingsCsv quotes it.
    const WaveformMeasurement m = Measured(7);
    const std::string csv =
        ReadingsCsv(m, {"C:\\defs\\inrush, \"hot\".ini", "2026-03-04T09:30:05+01:00"});
    bool wellFormed = false;
    const std::vector<Record> records = ParseCsv(csv, wellFormed);
    ASSERT_TRUE(wellFormed);
    // Every record is as wide as the channel table: the cycle and channel heads plus
    // kChannelColumnCount cells. The source records and the separator are padded to this width
    // too.
    const std::size_t width = 2 + kChannelColumnCount;
    for (const Record& record : records)
        EXPECT_EQ(record.size(), width);
    ASSERT_GT(records.size(), 4u);
    EXPECT_EQ(records[0][0], "Definition");
    EXPECT_EQ(records[0][1], "C:\\defs\\inrush, \"hot\".ini");
    EXPECT_EQ(records[1][0], "Time");
    EXPECT_EQ(records[1][1], "2026-03-04T09:30:05+01:00");
    EXPECT_EQ(records[3], (Record{"Cycle", "Channel", "DC", "RMS", "Peak", "Crest", "THD %",
                                  "Clipped", "H1 RMS", "H1 phase \xC2\xB0"}));

    // Every channel of every cycle, its cells those of the window's table.
    const std::size_t cycles = m.m_arCycles.size();
    ASSERT_EQ(cycles, 3u);
    // Record 3 is the channel header, so channel rows start at record 4, one per channel of each
    // cycle in order.
    std::size_t row = 4;
    for (const CycleReading& cycle : m.m_arCycles) {
        for (const ChannelReading& reading : cycle.m_arChannels) {
            const Record& record = records.at(row++);
            EXPECT_EQ(record[0], cycle.m_strName);
            EXPECT_EQ(record[1], ChannelRowHead(reading.m_nChannel));
            const auto cells = ChannelCells(reading);
            // The cells must equal ChannelCells, so the CSV and the table share one formatting.
            EXPECT_EQ(Record(record.begin() + 2, record.end()), Record(cells.begin(), cells.end()));
        }
    }
    // A record of `width` empty fields separates the channel table from the phase table.
    EXPECT_EQ(records.at(row++), Record(width));
    // Only the first five header fields are checked. The rest of the record is padding to the
    // common width.
    EXPECT_EQ(Record(records.at(row).begin(), records.at(row).begin() + 5),
              (Record{"Cycle", "Phase", "P (W)", "S (VA)", "PF"}));
    ++row;
    // Each cycle contributes kPhaseRowCount rows and nothing follows them. The last row is
    // therefore the steady cycle's Total row.
    EXPECT_EQ(records.size(), row + cycles * kPhaseRowCount);
    EXPECT_EQ(records.back()[1], "Total");
    EXPECT_EQ(records.back()[0], "steady");
}

// Worked out from the definition, not from the code under test: V1 at 100 % with a 10 % 5th
// has an rms of 55 V x sqrt(1 + 0.01) (sample counts hold it to about a thousandth of a volt).
TEST(ReadingsTable, CellsAreTheReadingsWithAPointWhateverTheLocale)
{
    // While a decimal-comma locale is active, from_chars still parses only a point. A comma in the
    // cell would stop the parse short and fail the end check below.
    CDecimalCommaLocale comma;
    const WaveformMeasurement m = Measured();
    const auto cells = ChannelCells(m.m_arCycles[0].m_arChannels[chV1]);
    double rms = 0;
    const auto [end, error] =
        std::from_chars(cells[1].data(), cells[1].data() + cells[1].size(), rms);
    ASSERT_EQ(error, std::errc{}) << cells[1];
    EXPECT_EQ(end, cells[1].data() + cells[1].size()) << cells[1];
    // Worked: 55 x sqrt(1.01) = 55 x 1.004988, about 55.274 V.
    EXPECT_NEAR(rms, 55 * std::sqrt(1.01), 2e-3);
    // The fifth at a tenth of the fundamental gives 10 %. Only five characters are compared
    // because whole-count truncation moves the later digits.
    EXPECT_EQ(cells[4].substr(0, 5), "10.00"); // THD %
    // Cell 5 is the clipped count. With the fifth shifted by 30 degrees, the test expects no
    // clipped samples in cycle 0.
    EXPECT_EQ(cells[5], "0");
    EXPECT_EQ(ChannelCells(m.m_arCycles[0].m_arChannels[chVN])[3], "none"); // crest of silence
    // Index kPhaseCount selects the Total row, which leaves its second cell empty.
    EXPECT_EQ(PhaseCells(m.m_arCycles[0], kPhaseCount)[1], "");
    EXPECT_EQ(PhaseRowHead(0), "Phase 1");
    EXPECT_EQ(PhaseRowHead(kPhaseCount), "Total");
    EXPECT_EQ(ChannelRowHead(chI3), "I3 (A)");
}

TEST(ReadingsTable, JsonStringEscapesQuotesBackslashesAndControls)
{
    const struct
    {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain.ini", "\"plain.ini\""},
        {"C:\\defs\\a.ini", "\"C:\\\\defs\\\\a.ini\""},
        {"say \"x\"", "\"say \\\"x\\\"\""},
        {"tab\there\nline", "\"tab\\there\\nline\""},
        {std::string("bell\x07", 5), "\"bell\\u0007\""},
        {"\xC2\xB0", "\"\xC2\xB0\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// The JSON with a source is analyze's JSON with two keys ahead of it, nothing else changed.
TEST(ReadingsTable, JsonWithItsSourceIsAnalyzesJsonWithTwoKeysAhead)
{
    const WaveformMeasurement m = Measured();
    const std::string plain = MeasurementJson(m);
    const std::string sourced = MeasurementJson(m, {"/home/x/\"a\".ini", "2026-03-04T09:30:05Z"});
    // The two source keys are followed by a comma, a newline and a space. After that comes the
    // plain JSON without its opening brace.
    const std::string head = "{\"definition\": \"/home/x/\\\"a\\\".ini\", \"time\": "
                             "\"2026-03-04T09:30:05Z\",\n ";
    ASSERT_EQ(sourced.substr(0, head.size()), head);
    // Putting the opening brace back onto the remainder reproduces the plain JSON exactly.
    EXPECT_EQ("{" + sourced.substr(head.size()), plain);
    // An empty definition path is written as null, while the time stays a JSON string.
    EXPECT_EQ(MeasurementJson(m, {"", "t"}).substr(0, 32),
              "{\"definition\": null, \"time\": \"t\"");
}

} // namespace
