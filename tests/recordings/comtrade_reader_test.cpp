#include "recordings/comtrade_reader.h"

#include "recordings/comtrade_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace {
using test_comtrade::Record;

Record ThreeChannels(const std::string& strFormat)
{
    Record rec;
    rec.m_strFormat = strFormat;
    rec.m_sines = {
        {"VA", "kV", 63.5, 0.0, 0.0}, {"IA", "A", 1.2, -30.0, 20.0}, {"IB ", "A", 0.8, 100.0, 0.0}};
    return rec;
}

// The largest error a format's storage may leave in a value: its quantisation step.
double Tolerance(const Record& rec, const test_comtrade::Sine& sine)
{
    if (rec.m_strFormat == "ASCII")
        return 1e-7 * sine.m_fRms * 2.0;
    if (rec.m_strFormat == "FLOAT32")
        return 1e-6 * sine.m_fRms * 2.0;
    return rec.Multiplier(sine);
}

void ExpectValuesOf(const Record& rec, const RecordingRead& read)
{
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const Recording& recording = *read.m_recording;
    EXPECT_EQ(recording.m_strDataFormat, rec.m_strFormat);
    ASSERT_EQ(recording.SampleCount(), static_cast<std::size_t>(rec.m_nSamples));
    ASSERT_EQ(recording.m_channels.size(), rec.m_sines.size());
    for (std::size_t c = 0; c < rec.m_sines.size(); ++c) {
        const RecordedChannel& channel = recording.m_channels[c];
        EXPECT_FALSE(channel.m_bStoredAsPrimary);
        EXPECT_EQ(channel.ConversionFactor(true), 100.0);
        for (int n = 0; n < rec.m_nSamples; ++n)
            ASSERT_NEAR(channel.m_fValues[n], rec.ValueAt(rec.m_sines[c], n),
                        Tolerance(rec, rec.m_sines[c]))
                << channel.m_strName << " sample " << n;
    }
    EXPECT_EQ(recording.m_channels[2].m_strName, "IB"); // padded in the file
    EXPECT_EQ(recording.m_channels[1].m_strUnit, "A");
    EXPECT_DOUBLE_EQ(recording.m_fTimes[rec.m_nSamples - 1],
                     (rec.m_nSamples - 1) / rec.m_fSampleRate);
    EXPECT_EQ(recording.m_fLineFrequency, 50.0);
}

class ComtradeFormats : public testing::TestWithParam<std::tuple<std::string, bool>>
{
};

TEST_P(ComtradeFormats, ReadsWhatAnIndependentWriterWrote)
{
    const auto& [format, singleFile] = GetParam();
    const Record rec = ThreeChannels(format);
    if (singleFile)
        ExpectValuesOf(rec, ParseCff(test_comtrade::Cff(rec), "r.cff"));
    else
        ExpectValuesOf(
            rec, ParseComtrade(test_comtrade::Cfg(rec), "r.cfg", test_comtrade::Dat(rec), "r.dat"));
}

TEST_P(ComtradeFormats, ReadsLineFeedOnlyFiles)
{
    const auto& [format, singleFile] = GetParam();
    Record rec = ThreeChannels(format);
    rec.m_strLineEnd = "\n";
    if (singleFile)
        ExpectValuesOf(rec, ParseCff(test_comtrade::Cff(rec), "r.cff"));
    else
        ExpectValuesOf(
            rec, ParseComtrade(test_comtrade::Cfg(rec), "r.cfg", test_comtrade::Dat(rec), "r.dat"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ComtradeFormats,
                         testing::Combine(testing::Values("ASCII", "BINARY", "BINARY32", "FLOAT32"),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) ? "_cff" : "_cfg");
                         });

TEST(ComtradeReader, RevisionYearAbsentMeansTheFirstRevision)
{
    Record rec = ThreeChannels("ASCII");
    rec.m_nRevision = 0;
    const auto read =
        ParseComtrade(test_comtrade::Cfg(rec), "r.cfg", test_comtrade::Dat(rec), "r.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    EXPECT_EQ(read.m_recording->m_nRevision, 1991);
}

// A 1991 file: no revision, analog lines of ten fields, no time multiplier; spaces after the
// commas, a Latin-1 name, a trailing SUB, 99999 for a missing value.
constexpr char kMessy1991Cfg[] = "Umspannwerk M\xFC"
                                 "hlbach, Rel 7\n"
                                 "2, 2A, 0D\n"
                                 "1, Ua\xDF ,A,,V, 0.5, 1,0,-32767,32767\n"
                                 "2,IA,A,,A,2,0,0,-32767,32767\n"
                                 "50\n"
                                 "1\n"
                                 "1000, 4\n"
                                 "12/17/26,10:00:00.000\n"
                                 "12/17/26,10:00:00.001\n"
                                 "ascii\n"
                                 "\x1a";
constexpr char kMessy1991Dat[] = "1, 0, 10, 1\n2, 1000, 99999, 2\n3,2000,12,\n4,3000,13,4\n\x1a";

TEST(ComtradeReader, ReadsWhatIsSoundInAMessyFirstRevisionFile)
{
    const auto read = ParseComtrade(kMessy1991Cfg, "m.cfg", kMessy1991Dat, "m.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const Recording& rec = *read.m_recording;
    EXPECT_EQ(rec.m_nRevision, 1991);
    EXPECT_EQ(rec.m_strStation, "Umspannwerk M\xC3\xBChlbach");
    EXPECT_EQ(rec.m_channels[0].m_strName, "Ua\xC3\x9F");
    ASSERT_EQ(rec.SampleCount(), 4u);
    EXPECT_EQ(rec.m_channels[0].m_fValues[0], 6.0);
    EXPECT_TRUE(std::isnan(rec.m_channels[0].m_fValues[1]));
    EXPECT_TRUE(std::isnan(rec.m_channels[1].m_fValues[2]));
    EXPECT_EQ(rec.m_channels[1].m_fValues[3], 8.0);
    EXPECT_EQ(rec.m_fTimes[3], 0.003);
    EXPECT_FALSE(rec.m_channels[0].ConversionFactor(false).has_value());
    EXPECT_FALSE(rec.m_channels[0].ConversionFactor(true).has_value()); // no PS flag in 1991
}

constexpr char kNanosecondCfg[] =
    "S,D,2013\r\n1,1A,0D\r\n1,U,,,V,1,0,0,-1,1,1,0,P\r\n60\r\n0\r\n0,3\r\n"
    "17/12/2026,10:00:00.000000000\r\n17/12/2026,10:00:00.000000000\r\n"
    "ASCII\r\n2.5\r\n0,0\r\nF,0\r\n";

TEST(ComtradeReader, NanosecondTimeStampsWithAMultiplierAndASecondaryRatioOfZero)
{
    const auto read =
        ParseComtrade(kNanosecondCfg, "n.cfg", "1,0,1.5\r\n2,100000,\r\n3,200000,2.5\r\n", "n.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const Recording& rec = *read.m_recording;
    EXPECT_DOUBLE_EQ(rec.m_fTimes[1], 250e-6);
    EXPECT_DOUBLE_EQ(rec.m_fTimes[2], 500e-6);
    EXPECT_TRUE(std::isnan(rec.m_channels[0].m_fValues[1])); // 2013: an empty field is missing
    EXPECT_EQ(rec.m_channels[0].ConversionFactor(true), 1.0);
    EXPECT_FALSE(rec.m_channels[0].ConversionFactor(false).has_value());
}

TEST(ComtradeReader, SeveralSampleRatesGiveEachSampleItsTime)
{
    const std::string cfg = "S,D,1999\n1,1A,0D\n1,U,,,V,1,0,0,-9,9,1,1,P\n50\n2\n1000,2\n500,4\n"
                            "01/01/2000,00:00:00.000000\n01/01/2000,00:00:00.000000\nASCII\n1\n";
    const auto read = ParseComtrade(cfg, "r.cfg", "1,,1\n2,,2\n3,,3\n4,,4\n5,,5\n", "r.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const std::vector<double> expected{0.0, 0.001, 0.003, 0.005, 0.007};
    ASSERT_EQ(read.m_recording->m_fTimes.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_NEAR(read.m_recording->m_fTimes[n], expected[n], 1e-15) << n;
}

TEST(ComtradeReader, MissingBinaryValuesAreMarkedMissing)
{
    Record rec = ThreeChannels("BINARY");
    rec.m_nSamples = 2;
    std::string dat = test_comtrade::Dat(rec);
    const std::size_t recordSize = 8 + 3 * 2 + 2;
    dat[recordSize + 8] = '\x00';
    dat[recordSize + 9] = '\x80';
    const auto read = ParseComtrade(test_comtrade::Cfg(rec), "b.cfg", dat + "\x1a", "b.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    EXPECT_TRUE(std::isnan(read.m_recording->m_channels[0].m_fValues[1]));
    EXPECT_FALSE(std::isnan(read.m_recording->m_channels[0].m_fValues[0]));

    rec.m_strFormat = "BINARY32";
    std::string dat32 = test_comtrade::Dat(rec);
    const std::size_t recordSize32 = 8 + 3 * 4 + 2;
    dat32.replace(recordSize32 + 12, 4, std::string("\x00\x00\x00\x80", 4));
    const auto read32 = ParseComtrade(test_comtrade::Cfg(rec), "b.cfg", dat32, "b.dat");
    ASSERT_TRUE(read32.Ok()) << read32.m_problem.Describe();
    EXPECT_TRUE(std::isnan(read32.m_recording->m_channels[1].m_fValues[1]));
}

struct Malformed
{
    const char* m_name;
    std::string m_cfg;
    std::string m_dat;
    bool m_bProblemInDat;
    std::int64_t m_nLine;
    const char* m_reasonPart;
};

const std::string kGoodHead = "S,D,1999\n1,1A,0D\n1,U,,,V,1,0,0,-9,9,1,1,P\n";
const std::string kGoodTail =
    "50\n1\n1000,2\n01/01/2000,00:00:00.000000\n01/01/2000,00:00:00.000000\nASCII\n1\n";
const std::string kGoodDat = "1,0,1\n2,1000,2\n";

class ComtradeMalformed : public testing::TestWithParam<Malformed>
{
};

TEST_P(ComtradeMalformed, IsRefusedWithItsLineAndReason)
{
    const Malformed& c = GetParam();
    const auto read = ParseComtrade(c.m_cfg, "bad.cfg", c.m_dat, "bad.dat");
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.m_problem.m_strFile, c.m_bProblemInDat ? "bad.dat" : "bad.cfg");
    EXPECT_EQ(read.m_problem.m_nLine, c.m_nLine) << read.m_problem.Describe();
    EXPECT_NE(read.m_problem.m_strReason.find(c.m_reasonPart), std::string::npos)
        << read.m_problem.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeMalformed,
    testing::Values(
        Malformed{"EmptyConfiguration", "", kGoodDat, false, 1, "the file ends"},
        Malformed{"UnknownRevision", "S,D,2020\n", kGoodDat, false, 1, "revision year"},
        Malformed{"CountsDoNotAdd", "S,D,1999\n3,1A,0D\n", kGoodDat, false, 2, "not the sum"},
        Malformed{"CountWithoutLetter", "S,D,1999\n1,1,0D\n", kGoodDat, false, 2,
                  "does not end in A"},
        Malformed{"ShortAnalogLine", "S,D,1999\n1,1A,0D\n1,U,,,V\n", kGoodDat, false, 3,
                  "at least 10 fields"},
        Malformed{"MultiplierNoNumber", "S,D,1999\n1,1A,0D\n1,U,,,V,x,0,0,-9,9,1,1,P\n", kGoodDat,
                  false, 3, "multiplier a"},
        Malformed{"OddFlag", "S,D,1999\n1,1A,0D\n1,U,,,V,1,0,0,-9,9,1,1,Q\n", kGoodDat, false, 3,
                  "neither P nor S"},
        Malformed{"ConfigurationEndsEarly", kGoodHead + "50\n", kGoodDat, false, 5,
                  "number of sample rates"},
        Malformed{"RateNotANumber", kGoodHead + "50\n1\nfast,2\n", kGoodDat, false, 6,
                  "sample rate"},
        Malformed{"UnknownDataType",
                  kGoodHead +
                      "50\n1\n1000,2\n01/01/2000,00:00:00.0\n01/01/2000,00:00:00.0\nEBCDIC\n",
                  kGoodDat, false, 9, "data file type"},
        Malformed{"NegativeTimeMultiplier",
                  kGoodHead +
                      "50\n1\n1000,2\n01/01/2000,00:00:00.0\n01/01/2000,00:00:00.0\nASCII\n-1\n",
                  kGoodDat, false, 10, "time multiplier"},
        Malformed{"DataLineTooShort", kGoodHead + kGoodTail, "1,0,1\n2,1000\n", true, 2,
                  "needs 3 fields"},
        Malformed{"DataValueNoNumber", kGoodHead + kGoodTail, "1,0,1\n2,1000,1..5\n", true, 2,
                  "not a number"},
        Malformed{"TimeStampMissingWithoutRate",
                  kGoodHead +
                      "50\n0\n0,2\n01/01/2000,00:00:00.0\n01/01/2000,00:00:00.0\nASCII\n1\n",
                  "1,0,1\n\n2,,2\n", true, 3, "time stamp is missing"},
        Malformed{"TimeGoesBack",
                  kGoodHead +
                      "50\n0\n0,2\n01/01/2000,00:00:00.0\n01/01/2000,00:00:00.0\nASCII\n1\n",
                  "1,500,1\n2,100,2\n", true, 2, "goes back"},
        Malformed{"BinaryCutOff",
                  kGoodHead +
                      "50\n1\n1000,2\n01/01/2000,00:00:00.0\n01/01/2000,00:00:00.0\nBINARY\n1\n",
                  std::string(15, '\0'), true, 0, "sample 2 is cut off at byte 10"}),
    [](const auto& info) { return std::string(info.param.m_name); });

TEST(CffReader, RefusesASectionThatClaimsMoreBytesThanTheFileHolds)
{
    Record rec = ThreeChannels("BINARY");
    std::string cff = test_comtrade::Cff(rec);
    cff.resize(cff.size() - 3);
    const auto read = ParseCff(cff, "short.cff");
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.m_problem.m_nLine, 20) << read.m_problem.Describe();
    EXPECT_NE(read.m_problem.m_strReason.find("states 6400 bytes"), std::string::npos)
        << read.m_problem.Describe();
}

TEST(CffReader, RefusesADataSectionOfAnotherType)
{
    Record rec = ThreeChannels("FLOAT32");
    std::string cff = test_comtrade::Cff(rec);
    const std::size_t header = cff.find("DAT FLOAT32");
    cff.replace(header, 11, "DAT BINARY ");
    const auto read = ParseCff(cff, "mixed.cff");
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.m_problem.m_strReason.find("differs"), std::string::npos)
        << read.m_problem.Describe();
}

TEST(CffReader, RefusesAFileWithoutSections)
{
    const auto read = ParseCff("S,D,2013\r\n", "plain.cff");
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.m_problem.m_nLine, 1);
}
} // namespace
