#include "setup/size_message.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <limits>
#include <string>

namespace {

std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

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
    // Every integer conversion and length modifier takes the size.
    {L"%x MB", 255, L"ff MB"},
    {L"%#X MB", 255, L"0XFF MB"},
    {L"%#o", 8, L"010"},
    {L"%.3d MB", 9, L"009 MB"},
    {L"%ld MB", 9, L"9 MB"},
    {L"%I32u MB", -1, L"4294967295 MB"},
    {L"%lu MB", -1, L"4294967295 MB"}, // long as on Windows, the menus' home
    {L"%I64u MB", -1, L"18446744073709551615 MB"},
    {L"%llx", -1, L"ffffffffffffffff"},
    {L"%I64d MB", -9, L"-9 MB"},
    {L"%Ix", -1, L"ffffffffffffffff"},
    {L"%hd", 70000, L"4464"},
    {L"%hu", -1, L"65535"},
    {L"%hhd", 200, L"-56"},
    {L"%hhx", 0x1234, L"34"},
    {L"%jd|%zu|%td|%Ld|%qd", 1, L"%jd|%zu|%td|%Ld|%qd"}, // five conversions
    {L"%zu", 3, L"3"},
    {L"%jd", -2, L"-2"},
    {L"%tx", -1, L"ffffffffffffffff"},
    {L"%Lu", -1, L"18446744073709551615"},
    {L"%qo", 8, L"10"},
    {L"[%c]", 65, L"[A]"},
    {L"[%-3lc]", 0x20AC, L"[\u20AC  ]"},
    {L"[%wc]", 0x20AC, L"[\u20AC]"},
    {L"[%hc]", 0x141, L"[A]"},
    {L"[%c]", 0x1D800, L"[\uFFFD]"}, // half of a surrogate pair on its own
    {L"[%3c]", 0, L"[   ]"},
    {L"[%+d]", 7, L"[+7]"},
    {L"[% d]", 7, L"[ 7]"},
    {L"[%+ u]", 7, L"[7]"},
    {L"[%u]", -1, L"[4294967295]"},
    {L"[%d]", std::numeric_limits<std::int32_t>::min(), L"[-2147483648]"},
    // Anything but one plain integer conversion is shown as written.
    {L"%s needs %d MB", 9, L"%s needs %d MB"},
    {L"%d of %d MB", 9, L"%d of %d MB"},
    {L"%n%d", 9, L"%n%d"},
    {L"%*d MB", 9, L"%*d MB"},
    {L"%.*d MB", 9, L"%.*d MB"},
    {L"%1$d MB", 9, L"%1$d MB"},
    {L"%'d MB", 9, L"%'d MB"},
    {L"%p MB", 9, L"%p MB"},
    {L"%f MB", 9, L"%f MB"},
    {L"%Lf MB", 9, L"%Lf MB"},
    {L"%hs MB", 9, L"%hs MB"},
    {L"%wd MB", 9, L"%wd MB"},
    {L"%hhc MB", 9, L"%hhc MB"},
    {L"%I64c MB", 9, L"%I64c MB"},
    {L"%I16d MB", 9, L"%I16d MB"},
    {L"%5% MB", 9, L"%5% MB"},
    {L"%lld MB %", 9, L"%lld MB %"},
    {L"Needs 9 MB %-0", 9, L"Needs 9 MB %-0"},
    {L"Needs 9 MB %", 9, L"Needs 9 MB %"},
    {L"", 9, L""},
};

TEST(SizeMessage, FormatsOnlyOneIntegerConversion)
{
    for (const SizeMessageCase& c : kCases)
        EXPECT_EQ(FormatSizeMessage(c.templ, c.nAppSize), c.expected) << Narrow(c.templ);
}

// Flags, width and precision against the C library's own printf, with a format
// that this test builds: every combination that C defines for the integer
// conversions, for each length modifier and the argument type it stands for.
TEST(SizeMessage, FormatsIntegersAsTheCLibraryDoes)
{
    const struct
    {
        const wchar_t* templateModifier;
        const wchar_t* libraryModifier; // of the same size on this system
        bool bLongLong;
    } modifiers[] = {
        {L"", L"", false},     {L"l", L"", false},    {L"I32", L"", false},
        {L"h", L"h", false},   {L"hh", L"hh", false}, {L"ll", L"ll", true},
        {L"I64", L"ll", true}, {L"j", L"ll", true},   {L"z", L"ll", true},
    };
    const std::int32_t values[] = {0,
                                   1,
                                   -1,
                                   42,
                                   -42,
                                   127,
                                   128,
                                   -128,
                                   255,
                                   32767,
                                   -32768,
                                   65535,
                                   70000,
                                   1000000,
                                   std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    const std::wstring flagSet = L"-+ 0#";
    int nCompared = 0;
    for (unsigned nFlags = 0; nFlags < (1u << flagSet.size()); ++nFlags) {
        std::wstring flags;
        for (std::size_t i = 0; i < flagSet.size(); ++i)
            if ((nFlags & (1u << i)) != 0)
                flags.push_back(flagSet[i]);
        for (const wchar_t* width : {L"", L"1", L"7", L"22"}) {
            for (const wchar_t* precision : {L"", L".", L".0", L".1", L".6"}) {
                for (const wchar_t chType : std::wstring(L"diuoxX")) {
                    // '#' is defined for o, x and X only.
                    if (flags.find(L'#') != std::wstring::npos &&
                        std::wstring(L"oxX").find(chType) == std::wstring::npos)
                        continue;
#ifdef _WIN32
                    // The Windows C library departs from the C standard for unsigned
                    // conversions: it pads them with ' ' and '+', which are for signed ones,
                    // and "%#.o" of 0 gives no digit. The launcher follows the standard on
                    // every system, so those cases are compared on the others only.
                    if (flags.find_first_of(L" +#") != std::wstring::npos &&
                        std::wstring(L"uoxX").find(chType) != std::wstring::npos)
                        continue;
#endif
                    for (const auto& m : modifiers) {
                        const std::wstring spec = flags + width + precision;
                        const std::wstring templ =
                            L"<%" + spec + m.templateModifier + chType + L">";
                        const std::wstring format =
                            L"<%" + spec + m.libraryModifier + chType + L">";
                        for (const std::int32_t nValue : values) {
                            wchar_t expected[128];
                            const int nLength =
                                m.bLongLong
                                    ? std::swprintf(expected, std::size(expected), format.c_str(),
                                                    static_cast<long long>(nValue))
                                    : std::swprintf(expected, std::size(expected), format.c_str(),
                                                    nValue);
                            ASSERT_GT(nLength, 0);
                            ASSERT_EQ(FormatSizeMessage(templ, nValue), expected)
                                << Narrow(templ) << " with " << nValue;
                            ++nCompared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(nCompared, 50000);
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
