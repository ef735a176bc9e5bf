#include "recordings/comtrade_reader.h"

#include "recordings/record_text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace {
// Thrown inside the reader and turned into the refusal at its entry points.
struct Refusal
{
    RecordingProblem m_problem;
};

[[noreturn]] void Refuse(const std::string& strFile, std::int64_t nLine, std::string strReason)
{
    throw Refusal{{strFile, nLine, std::move(strReason)}};
}

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string shown = TextAsUtf8(text.substr(0, kShown));
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

constexpr std::int64_t kMaxChannels = 999999;
constexpr std::int64_t kMaxRates = 999;

enum class DataFormat
{
    Ascii,
    Binary,
    Binary32,
    Float32
};

struct SampleRate
{
    double m_fRate = 0.0;          // Hz; 0 means the time stamps give the times
    std::int64_t m_nEndSample = 0; // the last sample number at this rate
};

struct ComtradeConfig
{
    Recording m_recording; // the channels without values
    std::int64_t m_nDigitalCount = 0;
    std::vector<SampleRate> m_rates;
    bool m_bNanoseconds = false; // time stamps count nanoseconds, not microseconds
    DataFormat m_format = DataFormat::Ascii;
    double m_fTimeMultiplier = 1.0;

    // Whether the rates give every sample's time (else the time stamps do).
    bool RatesGiveTimes() const
    {
        if (m_rates.empty())
            return false;
        for (const SampleRate& rate : m_rates)
            if (!(rate.m_fRate > 0.0))
                return false;
        return true;
    }
};

// Walks the configuration's lines; every refusal names the line it stopped at.
class CConfigReader
{
public:
    CConfigReader(std::span<const TextLine> lines, std::string strFile)
        : m_lines(lines), m_strFile(std::move(strFile))
    {
    }

    ComtradeConfig Read()
    {
        ReadIdentification();
        ReadChannelCounts();
        for (std::int64_t n = 0; n < m_nAnalogCount; ++n)
            ReadAnalogChannel(n);
        for (std::int64_t n = 0; n < m_config.m_nDigitalCount; ++n)
            Take("status channel " + std::to_string(n + 1));
        ReadLineFrequency();
        ReadSampleRates();
        ReadTimes();
        ReadDataFormat();
        ReadTimeMultiplier();
        return std::move(m_config);
    }

private:
    const TextLine& Take(const std::string& strWhat)
    {
        if (m_nNext >= m_lines.size()) {
            const std::int64_t line = m_lines.empty() ? 1 : m_lines.back().m_nNumber + 1;
            Refuse(m_strFile, line, "the file ends where the " + strWhat + " line should be");
        }
        return m_lines[m_nNext++];
    }

    [[noreturn]] void Fail(const TextLine& line, std::string strReason) const
    {
        Refuse(m_strFile, line.m_nNumber, std::move(strReason));
    }

    void ReadIdentification()
    {
        const TextLine& line = Take("station name, device and revision");
        const auto fields = SplitFields(line.m_text, ',');
        Recording& rec = m_config.m_recording;
        rec.m_strStation = TextAsUtf8(TrimSpaces(fields[0]));
        if (fields.size() > 1)
            rec.m_strDevice = TextAsUtf8(TrimSpaces(fields[1]));
        rec.m_nRevision = 1991; // a missing or empty revision year is the first revision
        if (fields.size() > 2 && !TrimSpaces(fields[2]).empty()) {
            const auto year = ParseInteger(fields[2]);
            if (!year || (*year != 1991 && *year != 1999 && *year != 2001 && *year != 2013))
                Fail(line, "revision year " + Quoted(fields[2]) + " is none of 1991, 1999, 2013");
            // IEC 60255-24:2001 is the 1999 text under another name.
            rec.m_nRevision = *year == 2001 ? 1999 : static_cast<std::int32_t>(*year);
        }
    }

    // "5A" or "3D": the count with its letter.
    std::int64_t CountWithLetter(const TextLine& line, std::string_view field, char cLetter)
    {
        std::string_view text = TrimSpaces(field);
        if (text.empty() || (text.back() != cLetter && text.back() != cLetter + ('a' - 'A')))
            Fail(line, "the channel count " + Quoted(field) + " does not end in " + cLetter);
        text.remove_suffix(1);
        const auto count = ParseInteger(text);
        if (!count || *count < 0 || *count > kMaxChannels)
            Fail(line, "the channel count " + Quoted(field) + " is no number from 0 to 999999");
        return *count;
    }

    void ReadChannelCounts()
    {
        const TextLine& line = Take("channel count");
        const auto fields = SplitFields(line.m_text, ',');
        if (fields.size() < 3)
            Fail(line, "the channel counts need three fields (total, analog A, status D)");
        const auto total = ParseInteger(fields[0]);
        m_nAnalogCount = CountWithLetter(line, fields[1], 'A');
        m_config.m_nDigitalCount = CountWithLetter(line, fields[2], 'D');
        if (!total || *total != m_nAnalogCount + m_config.m_nDigitalCount)
            Fail(line, "the total channel count " + Quoted(fields[0]) +
                           " is not the sum of the analog and status counts");
    }

    double NumberField(const TextLine& line, std::string_view field, const std::string& strWhat)
    {
        const auto value = ParseDecimal(field);
        if (!value)
            Fail(line, strWhat + " " + Quoted(field) + " is not a number");
        return *value;
    }

    void ReadAnalogChannel(std::int64_t nIndex)
    {
        const TextLine& line = Take("analog channel " + std::to_string(nIndex + 1));
        const auto fields = SplitFields(line.m_text, ',');
        if (fields.size() < 10)
            Fail(line, "an analog channel needs at least 10 fields, this line has " +
                           std::to_string(fields.size()));
        RecordedChannel channel;
        channel.m_strName = TextAsUtf8(TrimSpaces(fields[1]));
        channel.m_strPhase = TextAsUtf8(TrimSpaces(fields[2]));
        channel.m_strUnit = TextAsUtf8(TrimSpaces(fields[4]));
        channel.m_fMultiplier = NumberField(line, fields[5], "the multiplier a");
        channel.m_fOffset = NumberField(line, fields[6], "the offset b");
        if (channel.m_strName.empty())
            channel.m_strName = std::to_string(nIndex + 1);
        if (fields.size() >= 13)
            ReadRatios(line, fields, channel);
        else {
            // The first revision has no ratios: the values are what they are.
            channel.m_fPrimaryRatio = 0.0;
            channel.m_fSecondaryRatio = 0.0;
            channel.m_bKindKnown = false;
        }
        m_config.m_recording.m_channels.push_back(std::move(channel));
    }

    // A ratio of 0 or none at all is common; it only makes the other kind of value unknown.
    void ReadRatios(const TextLine& line, const std::vector<std::string_view>& fields,
                    RecordedChannel& channel)
    {
        channel.m_fPrimaryRatio = ParseDecimal(fields[10]).value_or(0.0);
        channel.m_fSecondaryRatio = ParseDecimal(fields[11]).value_or(0.0);
        const std::string flag = UpperAscii(TrimSpaces(fields[12]));
        if (flag == "P" || flag.empty())
            channel.m_bStoredAsPrimary = true;
        else if (flag == "S")
            channel.m_bStoredAsPrimary = false;
        else
            Fail(line, "the primary/secondary flag " + Quoted(fields[12]) + " is neither P nor S");
    }

    void ReadLineFrequency()
    {
        const TextLine& line = Take("line frequency");
        // Not critical: an empty or odd value leaves the frequency to be measured.
        const auto value = ParseDecimal(line.m_text);
        m_config.m_recording.m_fLineFrequency = value && *value > 0.0 ? *value : 0.0;
    }

    void ReadSampleRates()
    {
        const TextLine& countLine = Take("number of sample rates");
        const auto count = ParseInteger(countLine.m_text);
        if (!count || *count < 0 || *count > kMaxRates)
            Fail(countLine, "the number of sample rates " + Quoted(countLine.m_text) +
                                " is no number from 0 to 999");
        // With no rate, a "0,last sample" line still follows; some writers leave it out.
        std::int64_t lines = *count;
        if (lines == 0 && m_nNext < m_lines.size() &&
            m_lines[m_nNext].m_text.find('/') == std::string_view::npos)
            lines = 1;
        std::int64_t previousEnd = 0;
        for (std::int64_t n = 0; n < lines; ++n) {
            const TextLine& line = Take("sample rate " + std::to_string(n + 1));
            const auto fields = SplitFields(line.m_text, ',');
            if (fields.size() < 2)
                Fail(line, "a sample rate line needs the rate and the last sample number");
            const double rate = NumberField(line, fields[0], "the sample rate");
            const auto end = ParseInteger(fields[1]);
            if (rate < 0.0)
                Fail(line, "the sample rate " + Quoted(fields[0]) + " is negative");
            if (!end || *end < previousEnd || *end > 9999999999)
                Fail(line, "the last sample number " + Quoted(fields[1]) +
                               " is no number from the previous rate's last sample to 9999999999");
            previousEnd = *end;
            if (*count > 0)
                m_config.m_rates.push_back({rate, *end});
        }
    }

    // Nine decimals of seconds in the first sample's time mean nanosecond time stamps.
    void ReadTimes()
    {
        const TextLine& first = Take("first sample's date and time");
        Take("trigger's date and time");
        const auto fields = SplitFields(first.m_text, ',');
        if (fields.size() >= 2) {
            const std::string_view time = TrimSpaces(fields[1]);
            const std::size_t point = time.find('.');
            m_config.m_bNanoseconds =
                point != std::string_view::npos && time.size() - point - 1 > 6;
        }
    }

    void ReadDataFormat()
    {
        const TextLine& line = Take("data file type");
        const std::string type = UpperAscii(TrimSpaces(line.m_text));
        static const std::array<std::pair<const char*, DataFormat>, 4> kFormats{{
            {"ASCII", DataFormat::Ascii},
            {"BINARY", DataFormat::Binary},
            {"BINARY32", DataFormat::Binary32},
            {"FLOAT32", DataFormat::Float32},
        }};
        for (const auto& [name, format] : kFormats)
            if (type == name) {
                m_config.m_format = format;
                m_config.m_recording.m_strDataFormat = name;
                return;
            }
        Fail(line, "the data file type " + Quoted(line.m_text) +
                       " is none of ASCII, BINARY, BINARY32, FLOAT32");
    }

    // The first revision ends before the multiplier; an empty one is 1.
    void ReadTimeMultiplier()
    {
        if (m_nNext >= m_lines.size() || TrimSpaces(m_lines[m_nNext].m_text).empty())
            return;
        const TextLine& line = Take("time multiplier");
        const auto value = ParseDecimal(line.m_text);
        if (!value || !(*value > 0.0))
            Fail(line, "the time multiplier " + Quoted(line.m_text) + " is no positive number");
        m_config.m_fTimeMultiplier = *value;
    }

    std::span<const TextLine> m_lines;
    std::string m_strFile;
    std::size_t m_nNext = 0;
    std::int64_t m_nAnalogCount = 0;
    ComtradeConfig m_config;
};

// Gives each sample its time in seconds from the first, from the rates or the time stamps.
class CSampleClock
{
public:
    CSampleClock(const ComtradeConfig& config, std::string strFile)
        : m_config(config), m_strFile(std::move(strFile)),
          m_fStampUnit(config.m_fTimeMultiplier * (config.m_bNanoseconds ? 1e-9 : 1e-6))
    {
    }

    // Sample index from 0; the stamp in the file's units where the file has one.
    double TimeOf(std::size_t nIndex, bool bHasStamp, double fStamp, std::int64_t nLine,
                  const std::string& strPlace)
    {
        double time = 0.0;
        if (m_config.RatesGiveTimes())
            time = RateTime(nIndex);
        else if (!bHasStamp)
            Refuse(m_strFile, nLine,
                   strPlace + ": the time stamp is missing and no sample rate is given");
        else {
            const double absolute = fStamp * m_fStampUnit;
            if (nIndex == 0)
                m_fFirstStamp = absolute;
            time = absolute - m_fFirstStamp;
        }
        if (!std::isfinite(time))
            Refuse(m_strFile, nLine, strPlace + ": the time is out of range");
        if (nIndex > 0 && time < m_fPrevious)
            Refuse(m_strFile, nLine, strPlace + ": the time goes back");
        m_fPrevious = time;
        return time;
    }

private:
    // The step before a sample is the period of that sample's rate. Samples past the last
    // rate's end keep the last rate: a common count off by one.
    double RateTime(std::size_t nIndex)
    {
        const auto number = static_cast<std::int64_t>(nIndex) + 1;
        while (m_nRate + 1 < m_config.m_rates.size() &&
               number > m_config.m_rates[m_nRate].m_nEndSample) {
            const SampleRate& done = m_config.m_rates[m_nRate];
            m_fRateStart += static_cast<double>(done.m_nEndSample - m_nRateFirst) / done.m_fRate;
            m_nRateFirst = done.m_nEndSample;
            ++m_nRate;
        }
        return m_fRateStart +
               static_cast<double>(number - m_nRateFirst) / m_config.m_rates[m_nRate].m_fRate;
    }

    const ComtradeConfig& m_config;
    std::string m_strFile;
    double m_fStampUnit;
    double m_fFirstStamp = 0.0;
    double m_fPrevious = 0.0;
    std::size_t m_nRate = 0;
    std::int64_t m_nRateFirst = 1; // the sample the current rate counts from
    double m_fRateStart = 0.0;     // that sample's time
};

// a * stored + b, refused where the multiplier takes it beyond the double range.
double ScaledValue(const RecordedChannel& channel, double fStored, const std::string& strFile,
                   std::int64_t nLine, const std::string& strPlace)
{
    const double value = channel.m_fMultiplier * fStored + channel.m_fOffset;
    if (!std::isfinite(value))
        Refuse(strFile, nLine,
               strPlace + ": a * value + b of channel " + channel.m_strName + " is out of range");
    return value;
}

void ReadAsciiData(std::span<const TextLine> lines, const std::string& strFile,
                   ComtradeConfig& config)
{
    Recording& rec = config.m_recording;
    const std::size_t analogCount = rec.m_channels.size();
    // The 1999 text marks a missing value with 99999; 2013 allows reals and uses an empty field.
    const bool nines = rec.m_nRevision < 2013;
    CSampleClock clock(config, strFile);
    for (const TextLine& line : lines) {
        if (TrimSpaces(line.m_text).empty())
            continue;
        const auto fields = SplitFields(line.m_text, ',');
        if (fields.size() < 2 + analogCount)
            Refuse(strFile, line.m_nNumber,
                   "a sample needs " + std::to_string(2 + analogCount) + " fields, this line has " +
                       std::to_string(fields.size()));
        if (!ParseInteger(fields[0]))
            Refuse(strFile, line.m_nNumber,
                   "the sample number " + Quoted(fields[0]) + " is not a number");
        std::optional<double> stamp;
        if (!TrimSpaces(fields[1]).empty()) {
            stamp = ParseDecimal(fields[1]);
            if (!stamp)
                Refuse(strFile, line.m_nNumber,
                       "the time stamp " + Quoted(fields[1]) + " is not a number");
        }
        rec.m_fTimes.push_back(clock.TimeOf(rec.m_fTimes.size(), stamp.has_value(),
                                            stamp.value_or(0.0), line.m_nNumber, "this sample"));
        for (std::size_t c = 0; c < analogCount; ++c) {
            RecordedChannel& channel = rec.m_channels[c];
            const std::string_view field = fields[2 + c];
            double value = std::numeric_limits<double>::quiet_NaN();
            if (!TrimSpaces(field).empty()) {
                const auto stored = ParseDecimal(field);
                if (!stored)
                    Refuse(strFile, line.m_nNumber,
                           "the value " + Quoted(field) + " of channel " + channel.m_strName +
                               " is not a number");
                if (!(nines && *stored == 99999.0))
                    value = ScaledValue(channel, *stored, strFile, line.m_nNumber, "this sample");
            }
            channel.m_fValues.push_back(value);
        }
    }
}

std::uint32_t LittleEndian32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One stored analog value, or nothing where it carries the missing-value marker.
std::optional<double> BinaryValue(DataFormat format, const unsigned char* p)
{
    switch (format) {
    case DataFormat::Binary: {
        const auto raw = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        if (raw == 0x8000)
            return std::nullopt;
        return static_cast<double>(static_cast<std::int16_t>(raw));
    }
    case DataFormat::Binary32: {
        const std::uint32_t raw = LittleEndian32(p);
        if (raw == 0x80000000u)
            return std::nullopt;
        return static_cast<double>(static_cast<std::int32_t>(raw));
    }
    case DataFormat::Float32: {
        const std::uint32_t raw = LittleEndian32(p);
        float value = 0.0f;
        std::memcpy(&value, &raw, sizeof value);
        // The most negative float marks a missing value; NaN and infinities are none either.
        if (!std::isfinite(value) || value <= -std::numeric_limits<float>::max())
            return std::nullopt;
        return static_cast<double>(value);
    }
    case DataFormat::Ascii:
        break;
    }
    return std::nullopt;
}

void ReadBinaryData(std::string_view bytes, const std::string& strFile, ComtradeConfig& config)
{
    Recording& rec = config.m_recording;
    const std::size_t analogCount = rec.m_channels.size();
    const std::size_t width = config.m_format == DataFormat::Binary ? 2 : 4;
    const std::size_t statusBytes =
        2 * ((static_cast<std::size_t>(config.m_nDigitalCount) + 15) / 16);
    const std::size_t recordSize = 8 + analogCount * width + statusBytes;
    // An old end-of-file marker may follow the last record.
    if (bytes.size() % recordSize == 1 && bytes.back() == '\x1a')
        bytes.remove_suffix(1);
    if (bytes.size() % recordSize != 0)
        Refuse(strFile, 0,
               "the data is " + std::to_string(bytes.size()) + " bytes, no whole number of " +
                   std::to_string(recordSize) + "-byte samples: sample " +
                   std::to_string(bytes.size() / recordSize + 1) + " is cut off at byte " +
                   std::to_string(bytes.size() / recordSize * recordSize));
    const std::size_t count = bytes.size() / recordSize;
    rec.m_fTimes.reserve(count);
    for (RecordedChannel& channel : rec.m_channels)
        channel.m_fValues.reserve(count);
    CSampleClock clock(config, strFile);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t n = 0; n < count; ++n) {
        const unsigned char* record = data + n * recordSize;
        const std::uint32_t rawStamp = LittleEndian32(record + 4);
        const std::string place =
            "sample " + std::to_string(n + 1) + " (byte " + std::to_string(n * recordSize) + ")";
        rec.m_fTimes.push_back(clock.TimeOf(n, rawStamp != 0xFFFFFFFFu, rawStamp, 0, place));
        for (std::size_t c = 0; c < analogCount; ++c) {
            RecordedChannel& channel = rec.m_channels[c];
            const auto stored = BinaryValue(config.m_format, record + 8 + c * width);
            channel.m_fValues.push_back(stored ? ScaledValue(channel, *stored, strFile, 0, place)
                                               : std::numeric_limits<double>::quiet_NaN());
        }
    }
}

RecordingRead Refused(const Refusal& refusal)
{
    RecordingRead read;
    read.m_problem = refusal.m_problem;
    return read;
}

RecordingRead Accepted(ComtradeConfig& config)
{
    RecordingRead read;
    read.m_recording = std::move(config.m_recording);
    return read;
}

// The text up to the end of the line that starts at nStart, and where the next line starts.
std::pair<std::string_view, std::size_t> LineAt(std::string_view text, std::size_t nStart)
{
    std::size_t end = text.find_first_of("\r\n", nStart);
    if (end == std::string_view::npos)
        return {text.substr(nStart), text.size()};
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    return {text.substr(nStart, end - nStart), next};
}

// "--- file type: DAT BINARY: 4214 ---" as its upper-case words between the dashes.
std::optional<std::string> SectionHeader(std::string_view line)
{
    std::string text = UpperAscii(TrimSpaces(line));
    if (text.size() < 6 || text.compare(0, 3, "---") != 0 ||
        text.compare(text.size() - 3, 3, "---") != 0)
        return std::nullopt;
    text = std::string(TrimSpaces(std::string_view(text).substr(3, text.size() - 6)));
    constexpr std::string_view kPrefix = "FILE TYPE:";
    if (text.compare(0, kPrefix.size(), kPrefix) != 0)
        return std::nullopt;
    return std::string(TrimSpaces(std::string_view(text).substr(kPrefix.size())));
}

struct CffSections
{
    std::vector<TextLine> m_cfg;
    std::vector<TextLine> m_datLines; // an ASCII DAT section
    std::string_view m_datBytes;      // a binary DAT section
    std::string m_strDatType;         // ASCII, BINARY, BINARY32 or FLOAT32 as the header says
    bool m_bHasDat = false;
    std::int64_t m_nDatLine = 0; // the DAT section's header line
};

// Binary DAT payload of the stated size, which may hold any byte, even line ends and SUB.
std::size_t TakeBinaryPayload(std::string_view bytes, std::size_t nStart, std::string_view header,
                              std::int64_t nLine, const std::string& strName, CffSections& sections)
{
    const std::size_t colon = header.rfind(':');
    const auto size =
        colon == std::string_view::npos ? std::nullopt : ParseInteger(header.substr(colon + 1));
    if (!size || *size < 0)
        Refuse(strName, nLine, "the binary data section states no byte count");
    if (static_cast<std::uint64_t>(*size) > bytes.size() - nStart)
        Refuse(strName, nLine,
               "the binary data section states " + std::to_string(*size) +
                   " bytes, the file holds " + std::to_string(bytes.size() - nStart) + " after it");
    sections.m_datBytes = bytes.substr(nStart, static_cast<std::size_t>(*size));
    return nStart + static_cast<std::size_t>(*size);
}

CffSections SplitCff(std::string_view bytes, const std::string& strName)
{
    CffSections sections;
    enum class Section
    {
        None,
        Cfg,
        DatAscii,
        Other
    } current = Section::None;
    std::int64_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto [line, next] = LineAt(bytes, pos);
        ++lineNumber;
        pos = next;
        if (TrimSpaces(line) == "\x1a")
            break; // an end-of-file marker after the last section
        const auto header = SectionHeader(line);
        if (!header) {
            if (current == Section::Cfg)
                sections.m_cfg.push_back({lineNumber, line});
            else if (current == Section::DatAscii)
                sections.m_datLines.push_back({lineNumber, line});
            else if (current == Section::None && !TrimSpaces(line).empty())
                Refuse(strName, lineNumber,
                       "the file does not begin with a \"--- file type: CFG ---\" line");
            continue;
        }
        if (*header == "CFG")
            current = Section::Cfg;
        else if (header->compare(0, 3, "DAT") == 0) {
            sections.m_bHasDat = true;
            sections.m_nDatLine = lineNumber;
            const std::string_view type = std::string_view(*header).substr(3);
            sections.m_strDatType = std::string(TrimSpaces(type.substr(0, type.find(':'))));
            if (sections.m_strDatType == "ASCII")
                current = Section::DatAscii;
            else {
                pos = TakeBinaryPayload(bytes, pos, *header, lineNumber, strName, sections);
                current = Section::Other;
                // Line numbers after a binary section no longer count the payload's bytes.
            }
        } else
            current = Section::Other;
    }
    if (sections.m_cfg.empty())
        Refuse(strName, 0, "the file has no CFG section");
    if (!sections.m_bHasDat)
        Refuse(strName, 0, "the file has no DAT section");
    return sections;
}
} // namespace

RecordingRead ParseComtrade(std::string_view cfgText, const std::string& strCfgName,
                            std::string_view datBytes, const std::string& strDatName)
{
    try {
        const std::vector<TextLine> lines = SplitLines(cfgText);
        ComtradeConfig config = CConfigReader(lines, strCfgName).Read();
        if (config.m_format == DataFormat::Ascii)
            ReadAsciiData(SplitLines(datBytes), strDatName, config);
        else
            ReadBinaryData(datBytes, strDatName, config);
        return Accepted(config);
    } catch (const Refusal& refusal) {
        return Refused(refusal);
    }
}

RecordingRead ParseCff(std::string_view bytes, const std::string& strName)
{
    try {
        const CffSections sections = SplitCff(bytes, strName);
        ComtradeConfig config = CConfigReader(sections.m_cfg, strName).Read();
        if (sections.m_strDatType != config.m_recording.m_strDataFormat)
            Refuse(strName, sections.m_nDatLine,
                   "the DAT section's type " + Quoted(sections.m_strDatType) +
                       " differs from the CFG section's " + config.m_recording.m_strDataFormat);
        if (config.m_format == DataFormat::Ascii)
            ReadAsciiData(sections.m_datLines, strName, config);
        else
            ReadBinaryData(sections.m_datBytes, strName, config);
        return Accepted(config);
    } catch (const Refusal& refusal) {
        return Refused(refusal);
    }
}
