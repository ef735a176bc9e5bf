#include "recordings/fit_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(FitArguments, MapsKeepTheirOrderAndNameChannelsInEitherCase)
{
    std::vector<ChannelMapping> mappings;
    EXPECT_EQ(ParseChannelMap(" VA = v1,3=I1, Line=B=IN", mappings), "");
    ASSERT_EQ(mappings.size(), 3u);
    EXPECT_EQ(mappings[0].m_strRecorded, "VA");
    EXPECT_EQ(mappings[0].m_nChannel, chV1);
    EXPECT_EQ(mappings[1].m_strRecorded, "3");
    EXPECT_EQ(mappings[1].m_nChannel, chI1);
    // A recorded name may hold '=': the last one separates the generator's channel.
    EXPECT_EQ(mappings[2].m_strRecorded, "Line=B");
    EXPECT_EQ(mappings[2].m_nChannel, chIN);
}

TEST(FitArguments, RefusedMapsNameThePair)
{
    for (const char* text : {"VA", "=V1", "VA=V4", "VA=V1,", "VA=V1,IA"}) {
        std::vector<ChannelMapping> mappings;
        const std::string problem = ParseChannelMap(text, mappings);
        EXPECT_NE(problem.find("NAME=CH"), std::string::npos) << text;
        EXPECT_NE(problem.find("not '"), std::string::npos) << text;
    }
}

TEST(FitArguments, ScalesByKindAndChannel)
{
    std::array<double, kChannelCount> scales{};
    EXPECT_EQ(ParseScales("V=0.4, I=20, I2=5", scales), "");
    const std::array<double, kChannelCount> expected{0.4, 0.4, 0.4, 0.4, 20, 5, 20, 20};
    EXPECT_EQ(scales, expected);
    EXPECT_EQ(ParseScales("0.25", scales), "");
    EXPECT_EQ(scales[chIN], 0.25);
    for (const char* text : {"V=-1", "W=2", "0", "V=0.4,", "I"})
        EXPECT_NE(ParseScales(text, scales), "") << text;
}

} // namespace
