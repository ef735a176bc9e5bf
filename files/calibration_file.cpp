#include "files/calibration_file.h"

#include "files/atomic_file.h"
#include "files/file_handle.h"
#include "files/file_result.h"
#include "files/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kOffsetKey = "m_nOffset";
constexpr std::string_view kAmplitudeKey = "m_fAmplitude";
constexpr std::string_view kPhaseKey = "m_fPhase";

// Key numbers, in the order the lines are written: offsets, amplitudes, phases.
constexpr int kTableEntries = kChannelCount * kSlotCount;
constexpr int kFirstAmplitudeKey = kChannelCount;
constexpr int kFirstPhaseKey = kFirstAmplitudeKey + kTableEntries;

// A key=value line is about 30 characters. A longer line is refused as soon as it passes this
// length, so a file that is no text at all (no line ends) is never gathered into memory.
constexpr std::size_t kMaxLineLength = 4096;

// How much of a wrong key or value an error message quotes.
constexpr std::size_t kMaxQuotedLength = 40;

// Bytes read from a file at a time.
constexpr std::size_t kReadChunk = 65536;

const char* const kUtf16Problem =
    "the file is UTF-16 text; a calibration file is ASCII text (UTF-8 without other characters)";

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text as an error message may show it: printable ASCII only, shortened.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMaxQuotedLength; ++i)
        quoted.push_back(text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?');
    if (text.size() > kMaxQuotedLength)
        quoted += "...";
    return quoted + "\"";
}

std::string KeyName(int nKey)
{
    char name[32];
    if (nKey < kFirstAmplitudeKey) {
        std::snprintf(name, sizeof name, "%s%d", kOffsetKey.data(), nKey);
    } else {
        const bool bPhase = nKey >= kFirstPhaseKey;
        const int nEntry = nKey - (bPhase ? kFirstPhaseKey : kFirstAmplitudeKey);
        std::snprintf(name, sizeof name, "%s%d%02d",
                      bPhase ? kPhaseKey.data() : kAmplitudeKey.data(), nEntry / kSlotCount,
                      nEntry % kSlotCount);
    }
    return name;
}

// "cSS" (channel digit, two slot digits) as channel * kSlotCount + slot; -1 when it is none.
int TableEntry(std::string_view digits)
{
    if (digits.size() != 3 || !IsDigit(digits[0]) || !IsDigit(digits[1]) || !IsDigit(digits[2]))
        return -1;
    const int nChannel = digits[0] - '0';
    const int nSlot = (digits[1] - '0') * 10 + (digits[2] - '0');
    if (nChannel >= kChannelCount || nSlot >= kSlotCount)
        return -1;
    return nChannel * kSlotCount + nSlot;
}

// The key number of a key text; -1 for any other text. Keys are case-sensitive.
int KeyNumber(std::string_view key)
{
    if (key.starts_with(kOffsetKey)) {
        const std::string_view digit = key.substr(kOffsetKey.size());
        if (digit.size() == 1 && IsDigit(digit[0]) && digit[0] - '0' < kChannelCount)
            return digit[0] - '0';
        return -1;
    }
    for (const auto& [prefix, nFirst] :
         {std::pair{kAmplitudeKey, kFirstAmplitudeKey}, std::pair{kPhaseKey, kFirstPhaseKey}}) {
        if (key.starts_with(prefix)) {
            const int nEntry = TableEntry(key.substr(prefix.size()));
            return nEntry < 0 ? -1 : nFirst + nEntry;
        }
    }
    return -1;
}

std::size_t SkipDigits(std::string_view text, std::size_t nPos)
{
    while (nPos < text.size() && IsDigit(text[nPos]))
        ++nPos;
    return nPos;
}

std::size_t SkipSign(std::string_view text, std::size_t nPos)
{
    return nPos < text.size() && (text[nPos] == '+' || text[nPos] == '-') ? nPos + 1 : nPos;
}

bool IsIntegerText(std::string_view text)
{
    const std::size_t nStart = SkipSign(text, 0);
    const std::size_t nEnd = SkipDigits(text, nStart);
    return nEnd > nStart && nEnd == text.size();
}

// A sign, digits with an optional point (or a point and digits), an optional exponent; all of
// the text. The decimal separator is always the point.
bool IsDecimalText(std::string_view text)
{
    std::size_t nPos = SkipSign(text, 0);
    const std::size_t nIntStart = nPos;
    nPos = SkipDigits(text, nPos);
    bool bDigits = nPos > nIntStart;
    if (nPos < text.size() && text[nPos] == '.') {
        const std::size_t nFracStart = nPos + 1;
        nPos = SkipDigits(text, nFracStart);
        bDigits = bDigits || nPos > nFracStart;
    }
    if (!bDigits)
        return false;
    if (nPos < text.size() && (text[nPos] == 'e' || text[nPos] == 'E')) {
        const std::size_t nExpStart = SkipSign(text, nPos + 1);
        nPos = SkipDigits(text, nExpStart);
        if (nPos == nExpStart)
            return false;
    }
    return nPos == text.size();
}

std::u16string Widened(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

bool ParseOffset(std::string_view text, std::int32_t& nValue, std::string& problem)
{
    if (!IsIntegerText(text)) {
        problem = "needs a whole number of sample counts, not " + Quoted(text);
        return false;
    }
    const std::optional<std::int32_t> nRead = ParseWholeInt(Widened(text));
    if (!nRead) {
        problem = "is beyond the 32-bit range: " + Quoted(text);
        return false;
    }
    nValue = *nRead;
    return true;
}

bool ParseCorrection(std::string_view text, double& fValue, std::string& problem)
{
    if (!IsDecimalText(text)) {
        problem = "needs a number such as -1.25 (decimal point), not " + Quoted(text);
        return false;
    }
    // Underflows read as 0; only a number that lies beyond the double range is refused.
    const std::optional<double> fRead = ParseWholeDouble(Widened(text));
    if (!fRead) {
        problem = "is not a finite number: " + Quoted(text);
        return false;
    }
    fValue = *fRead;
    return true;
}

bool HasUtf16Mark(std::string_view text)
{
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

// Takes the text in pieces, line by line, into a table that starts neutral, and stops at the
// first line it cannot place.
class CCalibrationReader
{
public:
    // False once an error was found.
    bool Feed(std::string_view bytes);

    // Takes a last line that has no line end; false on an error. With every key required, a
    // key without a line is an error too.
    bool Finish(FileCompleteness completeness);

    const CalibrationTable& Table() const { return m_cal; }
    const std::string& Error() const { return m_strError; }

private:
    bool TakeLine(std::string_view line);
    bool StoreValue(int nKey, std::string_view text, std::string& problem);
    bool Fail(const std::string& problem);

    CalibrationTable m_cal;
    std::array<int, kCalibrationLineCount> m_arKeyLine{}; // line that gave each key, 0 none yet
    std::string m_strLine;                                // the line being gathered
    int m_nLine = 1;                                      // its number, from 1
    bool m_bAfterCr = false; // the last character ended a line with CR: an LF now is its part
    std::string m_strError;
};

bool CCalibrationReader::Feed(std::string_view bytes)
{
    for (const char ch : bytes) {
        if (!m_strError.empty())
            return false;
        const bool bAfterCr = m_bAfterCr;
        m_bAfterCr = ch == '\r';
        if (ch == '\n' && bAfterCr)
            continue; // CR LF is one line end
        if (ch == '\n' || ch == '\r') {
            TakeLine(m_strLine);
            m_strLine.clear();
            ++m_nLine;
            continue;
        }
        m_strLine.push_back(ch);
        if (m_strLine.size() > kMaxLineLength) {
            const bool bUtf16 = m_nLine == 1 && HasUtf16Mark(m_strLine);
            return Fail(bUtf16 ? kUtf16Problem : "the line is longer than 4096 characters");
        }
    }
    return m_strError.empty();
}

bool CCalibrationReader::Finish(FileCompleteness completeness)
{
    if (m_strError.empty() && !m_strLine.empty()) {
        TakeLine(m_strLine);
        ++m_nLine;
    }
    if (!m_strError.empty() || completeness == FileCompleteness::partial)
        return m_strError.empty();
    int nMissing = 0;
    int nFirstMissing = -1;
    for (int nKey = 0; nKey < kCalibrationLineCount; ++nKey) {
        if (m_arKeyLine[nKey] == 0) {
            ++nMissing;
            if (nFirstMissing < 0)
                nFirstMissing = nKey;
        }
    }
    if (nMissing == 0)
        return true;
    std::string problem = KeyName(nFirstMissing) + " is missing";
    if (nMissing > 1)
        problem += " (and " + std::to_string(nMissing - 1) +
                   (nMissing == 2 ? " more key)" : " more keys)");
    return Fail(problem);
}

bool CCalibrationReader::TakeLine(std::string_view line)
{
    if (m_nLine == 1) {
        if (HasUtf16Mark(line))
            return Fail(kUtf16Problem);
        if (line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3); // the UTF-8 byte-order mark some editors put first
    }
    const std::string_view body = Trim(line);
    if (body.empty() || body.front() == '#')
        return true;
    const std::size_t nEquals = body.find('=');
    if (nEquals == std::string_view::npos)
        return Fail("expected key=value, not " + Quoted(body));
    const std::string_view key = Trim(body.substr(0, nEquals));
    const int nKey = KeyNumber(key);
    if (nKey < 0)
        return Fail("unknown key " + Quoted(key));
    if (m_arKeyLine[nKey] != 0)
        return Fail(KeyName(nKey) + " is given again (first on line " +
                    std::to_string(m_arKeyLine[nKey]) + ")");
    std::string problem;
    if (!StoreValue(nKey, Trim(body.substr(nEquals + 1)), problem))
        return Fail(KeyName(nKey) + " " + problem);
    m_arKeyLine[nKey] = m_nLine;
    return true;
}

bool CCalibrationReader::StoreValue(int nKey, std::string_view text, std::string& problem)
{
    if (nKey < kFirstAmplitudeKey)
        return ParseOffset(text, m_cal.m_nOffset[nKey], problem);
    const bool bPhase = nKey >= kFirstPhaseKey;
    const int nEntry = nKey - (bPhase ? kFirstPhaseKey : kFirstAmplitudeKey);
    HarmonicArray& table = bPhase ? m_cal.m_fPhase : m_cal.m_fAmplitude;
    return ParseCorrection(text, table[nEntry / kSlotCount][nEntry % kSlotCount], problem);
}

bool CCalibrationReader::Fail(const std::string& problem)
{
    m_strError = "line " + std::to_string(m_nLine) + ": " + problem;
    return false;
}

void AppendNumber(std::string& out, const std::u16string& number)
{
    for (const char16_t ch : number)
        out.push_back(static_cast<char>(ch)); // digits, sign and point: ASCII by construction
}

} // namespace

bool AppendCalibrationLine(const CalibrationTable& cal, int nKey, std::string& out,
                           std::string& error)
{
    std::u16string number;
    if (nKey < kFirstAmplitudeKey) {
        AppendDecimal(number, cal.m_nOffset[nKey]);
    } else {
        const bool bPhase = nKey >= kFirstPhaseKey;
        const int nEntry = nKey - (bPhase ? kFirstPhaseKey : kFirstAmplitudeKey);
        const double fValue =
            (bPhase ? cal.m_fPhase : cal.m_fAmplitude)[nEntry / kSlotCount][nEntry % kSlotCount];
        if (!std::isfinite(fValue)) {
            error = KeyName(nKey) + " is not a finite number and cannot be written";
            return false;
        }
        AppendFixed6(number, fValue);
    }
    out += KeyName(nKey);
    out += '=';
    AppendNumber(out, number);
    out += "\r\n";
    return true;
}

bool SaveCalibrationText(const CalibrationTable& cal, std::string& out, std::string& error)
{
    std::string text;
    text.reserve(kCalibrationLineCount * 28);
    for (int nKey = 0; nKey < kCalibrationLineCount; ++nKey)
        if (!AppendCalibrationLine(cal, nKey, text, error))
            return false;
    out += text;
    return true;
}

bool SaveCalibration(const std::filesystem::path& path, const CalibrationTable& cal,
                     std::string& error)
{
    std::string text;
    if (!SaveCalibrationText(cal, text, error))
        return false;
    const FileResult nResult = WriteWholeFile(path, text);
    if (nResult != frOk) {
        error = FileResultMessage(nResult);
        return false;
    }
    return true;
}

bool LoadCalibrationText(std::string_view text, CalibrationTable& cal, std::string& error,
                         FileCompleteness completeness)
{
    CCalibrationReader reader;
    if (!reader.Feed(text) || !reader.Finish(completeness)) {
        error = reader.Error();
        return false;
    }
    cal = reader.Table();
    return true;
}

bool LoadCalibration(const std::filesystem::path& path, CalibrationTable& cal, std::string& error,
                     FileCompleteness completeness)
{
    const FileHandle pFile = OpenFileToRead(path);
    if (!pFile) {
        error = FileResultMessage(frCannotCreate);
        return false;
    }
    CCalibrationReader reader;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const std::size_t nRead = std::fread(chunk.data(), 1, chunk.size(), pFile.get());
        if (!reader.Feed(std::string_view(chunk.data(), nRead))) {
            error = reader.Error();
            return false;
        }
        if (nRead < chunk.size())
            break;
    }
    if (std::ferror(pFile.get())) {
        error = FileResultMessage(frReadFailed);
        return false;
    }
    if (!reader.Finish(completeness)) {
        error = reader.Error();
        return false;
    }
    cal = reader.Table();
    return true;
}
