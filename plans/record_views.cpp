// The CSV and the HTML page of a run's record (plans/plan_record.h).
#include "files/number_text.h"
#include "measure/measurement_report.h"
#include "plans/plan_record.h"
#include "waveform/waveform_definition.h"

#include <algorithm>
#include <cmath>

namespace {

// Quotes a field only when it holds a comma, quote, CR or LF, doubling each quote inside: 5" x 3
// becomes "5"" x 3", while plain text passes unchanged.
std::string CsvField(const std::string& strText)
{
    if (strText.find_first_of(",\"\r\n") == std::string::npos)
        return strText;
    std::string strQuoted = "\"";
    for (const char ch : strText) {
        if (ch == '"')
            strQuoted += '"';
        strQuoted += ch;
    }
    return strQuoted + "\"";
}

// Escapes the four characters that could end text or a double-quoted attribute early; every
// attribute this file writes is double-quoted.
std::string Html(const std::string& strText)
{
    std::string strOut;
    for (const char ch : strText) {
        switch (ch) {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        case '"':
            strOut += "&quot;";
            break;
        default:
            strOut += ch;
        }
    }
    return strOut;
}

// A missing time gives an empty string, which leaves the CSV field or table cell blank.
std::string TimeOrDash(const std::optional<std::int64_t>& nMs)
{
    return nMs ? IsoTime(*nMs) : std::string();
}

const char* YesNo(bool b)
{
    return b ? "yes" : "no";
}

// The channels' colours, as a lab's eye expects: phases brown, black, grey; neutral blue.
const char* const kColours[8] = {"#8b4513", "#000000", "#808080", "#1f5fbf",
                                 "#d2691e", "#404040", "#a0a0a0", "#4f8fef"};

// The picture is 720 units wide, with two bands of 110 and a gap of 10 between them, 230 in all.
constexpr int kPictureWidth = 720;
constexpr int kBandHeight = 110;
// The largest value a sample word gives is 32000 / 30000 x sqrt(2) full scales.
constexpr double kAxisFullScales = 1.51;

// Spreads x evenly from 0 to 720 over the values, with a single value at 0, and measures y from
// the band's middle so that plus or minus 1.51 full scales reach its edges. Example: in the top
// band (middle 55) a value of one full scale gives y = 55 - 55/1.51, about 18.6. A y that is not
// finite, as with a full scale of 0, is drawn on the middle line.
std::string Polyline(const std::vector<double>& arValues, double fFullScale, int nTop)
{
    std::string strPoints;
    const std::size_t nCount = arValues.size();
    const double fMid = nTop + kBandHeight / 2.0;
    for (std::size_t i = 0; i < nCount; ++i) {
        const double x = nCount > 1 ? kPictureWidth * static_cast<double>(i) / (nCount - 1) : 0;
        const double y = fMid - arValues[i] / (fFullScale * kAxisFullScales) * (kBandHeight / 2.0);
        strPoints += FormatFixed(x, 1) + "," + FormatFixed(std::isfinite(y) ? y : fMid, 1) + " ";
    }
    return strPoints;
}

// One SVG per step, its id numbered from 1 like the steps table. Channels 0 to 3 go in the upper
// band and 4 to 7 in the lower, and each band has a frame and a line at value zero. The drawn
// check expects exactly these eight traces.
std::string Picture(const StepRecord& step, std::size_t nIndex)
{
    std::string strSvg =
        "<svg class=\"wave\" id=\"wave-" + std::to_string(nIndex + 1) +
        "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kPictureWidth) +
        "\" height=\"" + std::to_string(2 * kBandHeight + 10) + "\" viewBox=\"0 0 " +
        std::to_string(kPictureWidth) + " " + std::to_string(2 * kBandHeight + 10) +
        "\" role=\"img\" aria-label=\"waveforms of " + Html(step.m_strName) + "\">\n";
    for (int nBand = 0; nBand < 2; ++nBand) {
        const int nTop = nBand * (kBandHeight + 10);
        strSvg += "<rect x=\"0\" y=\"" + std::to_string(nTop) + "\" width=\"" +
                  std::to_string(kPictureWidth) + "\" height=\"" + std::to_string(kBandHeight) +
                  "\" fill=\"none\" stroke=\"#ccc\"/>\n<line x1=\"0\" x2=\"" +
                  std::to_string(kPictureWidth) + "\" y1=\"" +
                  std::to_string(nTop + kBandHeight / 2) + "\" y2=\"" +
                  std::to_string(nTop + kBandHeight / 2) + "\" stroke=\"#ddd\"/>\n";
        for (int c = nBand * 4; c < nBand * 4 + 4; ++c) {
            const auto n = static_cast<std::size_t>(c);
            strSvg += "<polyline class=\"trace\" data-channel=\"" + std::string(kChannelNames[n]) +
                      "\" fill=\"none\" stroke-width=\"1\" stroke=\"" + kColours[n] +
                      "\" points=\"" + Polyline(step.m_arPoints[n], step.m_afFullScale[n], nTop) +
                      "\"/>\n";
        }
    }
    return strSvg + "</svg>\n";
}

// Swatches in the trace colours, in channel order, so the lines in each picture can be told apart.
std::string Legend()
{
    std::string strLegend = "<p class=\"legend\">";
    for (std::size_t c = 0; c < 8; ++c)
        strLegend += std::string("<span style=\"color:") + kColours[c] + "\">&#9632; " +
                     kChannelNames[c] + "</span> ";
    return strLegend + "(voltages above, currents below; the cycles side by side)</p>\n";
}

// One row per cycle and one column per channel: the rms with three digits, a THD line beneath when
// that value tests true, and a clipped count, marked as an alert, only when it is above zero.
std::string ReadingsTable(const StepRecord& step)
{
    std::string strTable = "<table class=\"readings\"><tr><th>cycle</th>";
    for (std::size_t c = 0; c < 8; ++c)
        strTable += std::string("<th>") + kChannelNames[c] + " rms</th>";
    strTable += "</tr>\n";
    for (const CycleSummary& cycle : step.m_arCycles) {
        strTable += "<tr><td>" + Html(cycle.m_strName) + "</td>";
        for (std::size_t c = 0; c < 8; ++c) {
            strTable += "<td>" + FormatReading(cycle.m_afRms[c], 3);
            if (cycle.m_afThd[c])
                strTable += "<br><small>THD " + FormatReading(cycle.m_afThd[c], 2) + " %</small>";
            if (cycle.m_anClipped[c] > 0)
                strTable += "<br><small class=\"alert\">" + std::to_string(cycle.m_anClipped[c]) +
                            " clipped</small>";
            strTable += "</td>";
        }
        strTable += "</tr>\n";
    }
    return strTable + "</table>\n";
}

// Marks each picture that the browser has laid out with drawn lines, so that a check of the
// page (and a reader) can tell that every step's picture is there.
const char* const kDrawnCheck = R"(<script>
for (const svg of document.querySelectorAll('svg.wave')) {
  const lines = svg.querySelectorAll('polyline.trace');
  let drawn = lines.length === 8 && svg.getBoundingClientRect().width > 0;
  for (const line of lines) {
    const box = line.getBBox();
    drawn = drawn && line.points.numberOfItems > 1 && box.width > 0;
  }
  svg.setAttribute('data-drawn', drawn ? 'yes' : 'no');
}
</script>
)";

// break-inside keeps each step's heading, picture and table on one printed page; hashes are set in
// small monospace and may break anywhere so long digests fit their column.
const char* const kStyle = R"(<style>
body { font-family: sans-serif; font-size: 10pt; margin: 1.5em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }
td.hash { font-family: monospace; font-size: 8pt; word-break: break-all; }
.step { page-break-inside: avoid; break-inside: avoid; margin-top: 1.2em; }
.alert { color: #b00; }
.legend span { margin-right: 0.8em; }
@media print { body { margin: 0; } }
</style>
)";

// The row lambda escapes every value; the reason follows the outcome after a colon only when there
// is one.
std::string HeadTable(const RunRecord& record)
{
    auto row = [](const char* szHead, const std::string& strValue) {
        return std::string("<tr><th>") + szHead + "</th><td>" + Html(strValue) + "</td></tr>\n";
    };
    std::string strTable = "<table class=\"run\">\n";
    strTable += row("plan file", record.m_strPlanFile);
    strTable += row("plan SHA-256", record.m_strPlanSha256);
    strTable += row("port", record.m_strPort);
    strTable += row("firmware", record.m_strFirmware);
    strTable += row("calibration SHA-256", record.m_strCalibrationSha256);
    strTable += row("start", IsoTime(record.m_nStartMs));
    strTable += row("end", IsoTime(record.m_nEndMs));
    strTable += row("outcome",
                    record.m_strOutcome +
                        (record.m_strReason.empty() ? std::string() : ": " + record.m_strReason));
    return strTable + "</table>\n";
}

// One row per run step, numbered from 1; a step that never started or ended, or that has no
// samples hash, leaves those cells empty.
std::string StepsTable(const RunRecord& record)
{
    std::string strTable = "<table class=\"steps\"><tr><th>#</th><th>name</th><th>preset</th>"
                           "<th>Hz</th><th>s</th><th>started</th><th>ended</th><th>written</th>"
                           "<th>verified</th><th>samples SHA-256</th><th>source</th></tr>\n";
    for (std::size_t k = 0; k < record.m_arSteps.size(); ++k) {
        const StepRecord& step = record.m_arSteps[k];
        strTable +=
            "<tr><td>" + std::to_string(k + 1) + "</td><td>" + Html(step.m_strName) + "</td><td>" +
            std::to_string(step.m_nPreset) + "</td><td>" + FormatShortest(step.m_fFrequency) +
            "</td><td>" + FormatShortest(step.m_fSeconds) + "</td><td>" +
            Html(TimeOrDash(step.m_nStartedMs)) + "</td><td>" + Html(TimeOrDash(step.m_nEndedMs)) +
            "</td><td>" + YesNo(step.m_bWritten) + "</td><td>" + YesNo(step.m_bVerified) +
            "</td><td class=\"hash\">" + Html(step.m_strSamplesSha256.value_or("")) + "</td><td>" +
            Html(step.m_strSourceLabel) + "</td></tr>\n";
    }
    return strTable + "</table>\n";
}

} // namespace

// Rows end in CRLF and booleans are written as true and false; the name and source go through
// CsvField, while the times and the hash are written as they are.
std::string RecordCsv(const RunRecord& record)
{
    std::string strCsv = "step,round,name,preset,frequency,seconds,trigger,started,ended,written,"
                         "verified,samples_sha256,source\r\n";
    for (std::size_t k = 0; k < record.m_arSteps.size(); ++k) {
        const StepRecord& step = record.m_arSteps[k];
        strCsv += std::to_string(k + 1) + "," + std::to_string(step.m_nRound) + "," +
                  CsvField(step.m_strName) + "," + std::to_string(step.m_nPreset) + "," +
                  FormatShortest(step.m_fFrequency) + "," + FormatShortest(step.m_fSeconds) + "," +
                  (step.m_bTrigger ? "true" : "false") + "," + TimeOrDash(step.m_nStartedMs) + "," +
                  TimeOrDash(step.m_nEndedMs) + "," + (step.m_bWritten ? "true" : "false") + "," +
                  (step.m_bVerified ? "true" : "false") + "," +
                  step.m_strSamplesSha256.value_or("") + "," + CsvField(step.m_strSourceLabel) +
                  "\r\n";
    }
    return strCsv;
}

// The head table, steps table and legend come first, then one block per step; the drawn check is
// placed last in the body so that every picture already exists when it runs.
std::string RecordHtml(const RunRecord& record)
{
    std::string strHtml = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                          "<title>" +
                          Html(record.m_strTitle) + "</title>\n" + kStyle + "</head><body>\n<h1>" +
                          Html(record.m_strTitle) + "</h1>\n" + HeadTable(record) +
                          "<h2>Steps</h2>\n" + StepsTable(record) + Legend();
    for (std::size_t k = 0; k < record.m_arSteps.size(); ++k) {
        const StepRecord& step = record.m_arSteps[k];
        strHtml += "<div class=\"step\"><h3>" + std::to_string(k + 1) + ". " +
                   Html(step.m_strName) + " &mdash; preset " + std::to_string(step.m_nPreset) +
                   ", " + FormatShortest(step.m_fFrequency) + " Hz</h3>\n" + Picture(step, k) +
                   ReadingsTable(step) + "</div>\n";
    }
    return strHtml + kDrawnCheck + "</body></html>\n";
}
