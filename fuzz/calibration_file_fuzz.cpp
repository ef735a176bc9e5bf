// Reads any bytes as a calibration file; a table it accepts must be written and read back to
// the same text (so no value that the file cannot carry, such as a non-finite number, is
// accepted), and a refusal must name a line. Read with every key required, the same bytes give
// the same table, or a refusal that names a missing key when only keys were lacking; a file
// as written always has every key.
//
// A save writes each key on a line of its own, from that key's value alone, and a load reads
// each line into its key alone. So the keys an input left neutral write the neutral table's
// lines, whose round trip is checked once at start-up with the whole file; each input writes
// and reads back only the keys it changed. That keeps an execution proportional to the input
// instead of to the file's 1032 lines.
#include "files/calibration_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

std::string SavedText(const CalibrationTable& cal)
{
    std::string saved;
    std::string error;
    Check(SaveCalibrationText(cal, saved, error));
    return saved;
}

void CheckNeutralRoundTrip()
{
    const std::string saved = SavedText(CalibrationTable());
    CalibrationTable reloaded;
    std::string error;
    Check(LoadCalibrationText(saved, reloaded, error, FileCompleteness::whole));
    Check(SavedText(reloaded) == saved);
}

// Bit for bit, so that a negative zero counts as a change.
template <typename T> bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The keys in the order of the file: offsets, amplitudes, phases, channel by channel.
bool SameKeyValue(const CalibrationTable& a, const CalibrationTable& b, int nKey)
{
    if (nKey < kChannelCount)
        return SameBits(a.m_nOffset[nKey], b.m_nOffset[nKey]);
    const int nEntry = (nKey - kChannelCount) % (kChannelCount * kSlotCount);
    const bool bPhase = nKey >= kChannelCount + kChannelCount * kSlotCount;
    const HarmonicArray& tableA = bPhase ? a.m_fPhase : a.m_fAmplitude;
    const HarmonicArray& tableB = bPhase ? b.m_fPhase : b.m_fAmplitude;
    return SameBits(tableA[nEntry / kSlotCount][nEntry % kSlotCount],
                    tableB[nEntry / kSlotCount][nEntry % kSlotCount]);
}

std::string Line(const CalibrationTable& cal, int nKey)
{
    std::string line;
    std::string error;
    Check(AppendCalibrationLine(cal, nKey, line, error));
    return line;
}

// The lines of the keys the table changed, read back into the neutral table, write the same
// lines again, and leave every other key neutral.
void CheckRoundTrip(const CalibrationTable& cal)
{
    static const CalibrationTable kNeutral;
    std::vector<int> arChanged;
    std::string changed;
    for (int nKey = 0; nKey < kCalibrationLineCount; ++nKey)
        if (!SameKeyValue(cal, kNeutral, nKey)) {
            arChanged.push_back(nKey);
            changed += Line(cal, nKey);
        }
    CalibrationTable reloaded;
    std::string error;
    Check(LoadCalibrationText(changed, reloaded, error));
    std::size_t nNext = 0;
    for (int nKey = 0; nKey < kCalibrationLineCount; ++nKey) {
        if (nNext < arChanged.size() && arChanged[nNext] == nKey) {
            Check(Line(reloaded, nKey) == Line(cal, nKey));
            ++nNext;
        } else {
            Check(SameKeyValue(reloaded, kNeutral, nKey));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CheckNeutralRoundTrip();
    return 0;
}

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
