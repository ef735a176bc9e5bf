// Reads any bytes as a calibration file; a table it accepts must be written and read back to
// the same text (so no value that the file cannot carry, such as a non-finite number, is
// accepted), and a refusal must name a line. Read with every key required, the same bytes give
// the same table, or a refusal that names a missing key when only keys were lacking; a file
// as written always has every key.
//
// A save writes each key on a line of its own, from that key's value alone, and a load reads
// each line into its key alone. So the lines of keys an input left neutral are the neutral
// table's, whose round trip is checked once at start-up; each input reads back only the lines
// that differ from them. That spares every execution a load of the file's 1032 lines.
#include "files/calibration_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t nPos = 0; nPos < text.size();) {
        const std::size_t nEnd = text.find("\r\n", nPos);
        Check(nEnd != std::string_view::npos); // every saved line ends CR LF
        lines.push_back(text.substr(nPos, nEnd + 2 - nPos));
        nPos = nEnd + 2;
    }
    return lines;
}

std::string SavedText(const CalibrationTable& cal)
{
    std::string saved;
    std::string error;
    Check(SaveCalibrationText(cal, saved, error));
    return saved;
}

// The neutral table's text, checked once to read back whole to itself.
const std::string& NeutralText()
{
    static const std::string strNeutral = [] {
        const std::string saved = SavedText(CalibrationTable());
        CalibrationTable reloaded;
        std::string error;
        Check(LoadCalibrationText(saved, reloaded, error, FileCompleteness::whole));
        Check(SavedText(reloaded) == saved);
        return saved;
    }();
    return strNeutral;
}

// The table saved, read back from the lines that differ from the neutral table's, and saved
// again must give the same text.
void CheckRoundTrip(const CalibrationTable& cal)
{
    const std::string saved = SavedText(cal);
    const std::vector<std::string_view> lines = Lines(saved);
    const std::vector<std::string_view> neutral = Lines(NeutralText());
    Check(lines.size() == neutral.size());
    std::string changed;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != neutral[i])
            changed += lines[i];
    CalibrationTable reloaded;
    std::string error;
    Check(LoadCalibrationText(changed, reloaded, error));
    Check(SavedText(reloaded) == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    CalibrationTable cal;
    std::string error;
    CalibrationTable whole;
    std::string wholeError;
    const bool bWhole = LoadCalibrationText(text, whole, wholeError, FileCompleteness::whole);
    if (!LoadCalibrationText(text, cal, error)) {
        Check(error.starts_with("line ") && !bWhole && wholeError == error);
        return 0;
    }
    if (bWhole)
        Check(whole == cal);
    else
        Check(wholeError.starts_with("line ") &&
              wholeError.find(" is missing") != std::string::npos);
    CheckRoundTrip(cal);
    return 0;
}
