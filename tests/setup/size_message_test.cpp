#include "setup/size_message.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct SizeMessageCase
{
    const wchar_t* templ;
    std::int32_t nAppSize;
    const wchar_t* expected;
};

const SizeMessageCase kCases[] = {
    {L"Needs %d MB of free space.", 250, L"Needs 250 MB of free space."},
    {L"%i%% full", 5, L"5% full"},
    {L"%u MB", 5, L"5 MB"},
    {L"No number, 100%% sure", 5, L"No number, 100% sure"},
    {L"[%5d|%%]", 42, L"[   42|%]"},
    {L"[%-5d]", 42, L"[42   ]"},
    {L"[%05d]", -42, L"[-0042]"},
    {L"[%-05d]", 42, L"[42   ]"},
    {L"[%+d][% i]", 7, L"[%+d][% i]"}, // two conversions
    {L"[%+d]", 7, L"[+7]"},
    {L"[% d]", 7, L"[ 7]"},
    {L"[%+ u]", 7, L"[7]"},
    {L"[%u]", -1, L"[4294967295]"},
    {L"[%d]", std::numeric_limits<std::int32_t>::min(), L"[-2147483648]"},
    // Anything but one plain integer conversion is shown as written.
    {L"%s needs %d MB", 9, L"%s needs %d MB"},
    {L"%d of %d MB", 9, L"%d of %d MB"},
    {L"%n%d", 9, L"%n%d"},
    {L"%ld MB", 9, L"%ld MB"},
    {L"%.3d MB", 9, L"%.3d MB"},
    {L"%*d MB", 9, L"%*d MB"},
    {L"%x MB", 9, L"%x MB"},
    {L"%#d MB", 9, L"%#d MB"},
    {L"Needs 9 MB %", 9, L"Needs 9 MB %"},
    {L"", 9, L""},
};

TEST(SizeMessage, FormatsOnlyOneIntegerConversion)
{
    for (const SizeMessageCase& c : kCases)
        EXPECT_EQ(FormatSizeMessage(c.templ, c.nAppSize), c.expected) << testing::PrintToString(
            std::string(c.templ, c.templ + std::wstring_view(c.templ).size()));
}

TEST(SizeMessage, NeverGrowsBeyondItsLimit)
{
    const std::wstring strWide = FormatSizeMessage(L"%99999999999999999999999d]", 1);
    ASSERT_EQ(strWide.size(), kSizeMessageChars);
    EXPECT_EQ(strWide.front(), L' ');
    EXPECT_EQ(strWide.back(), L'1');

    const std::wstring strLong(3000, L'a');
    EXPECT_EQ(FormatSizeMessage(strLong + L"%d", 1), strLong.substr(0, kSizeMessageChars));
}

} // namespace
