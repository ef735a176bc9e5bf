// The one numeric rule of the SCPI commands: numbers, MIN/MAX/DEF and unit suffixes.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_numeric.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace scpi;

namespace {

// Fields as the cases use them: minimum, maximum, default and the one allowed unit, so MIN reads
// 0, MAXIMUM 511.9921875, DEF 60 and only HZ and its scaled forms are accepted as suffixes.
const NumericRange kHertz = {0, 511.9921875, 60, "HZ"};
// No unit, so any suffix is reported as kSuffixNotAllowed, and DEF yields 1.
const NumericRange kCount = {0, 65535, 1, {}};

// One token, the range it is read against, and the expected value and error code; a failing case
// expects no value at all.
struct NumericCase
{
    const char* m_szToken;
    const NumericRange* m_pRange;
    std::optional<double> m_fValue;
    int m_nError;
};

// Accepted forms: plain, signed and exponent numbers, a unit after a blank, a tab or nothing,
// scaled units, and MIN, MAX and DEF in short or long form and any case. Rejected: an unknown
// unit, a unit where the range has none, non-finite or overflowing numbers, stray characters and a
// word only close to MIN.
const NumericCase kCases[] = {
    {"50", &kHertz, 50, kNoError},
    {"+5.5E1", &kHertz, 55, kNoError},
    {".5", &kHertz, 0.5, kNoError},
    {"50HZ", &kHertz, 50, kNoError},
    {"50 hz", &kHertz, 50, kNoError},
    {"50\tHZ", &kHertz, 50, kNoError},
    {"0.05KHZ", &kHertz, 50, kNoError},
    {"0.0501 KHZ", &kHertz, 50.1, kNoError},  // decimal, rounded once
    {"5.01E-2 KHZ", &kHertz, 50.1, kNoError}, // the number's exponent joins the unit's
    {"1 MHZ", &kHertz, 1e6, kNoError},        // mega for hertz, as everyone writes it
    {"1 MAHZ", &kHertz, 1e6, kNoError},
    {"50 mHz", &kHertz, 50e6, kNoError}, // case does not count: still mega
    {"5E1", &kHertz, 50, kNoError},
    {"MIN", &kHertz, 0, kNoError},
    {"maximum", &kHertz, 511.9921875, kNoError},
    {"Def", &kHertz, 60, kNoError},
    {"DEF", &kCount, 1, kNoError},
    {"50 V", &kHertz, std::nullopt, kInvalidSuffix},
    {"50 KV", &kHertz, std::nullopt, kInvalidSuffix},
    {"50 HZ", &kCount, std::nullopt, kSuffixNotAllowed},
    {"5E", &kCount, std::nullopt, kSuffixNotAllowed}, // an exponent without digits is no number
    {"5EX", &kHertz, std::nullopt, kInvalidSuffix},
    {"nan", &kHertz, std::nullopt, kDataTypeError},
    {"inf", &kHertz, std::nullopt, kDataTypeError},
    {"1E400", &kHertz, std::nullopt, kDataTypeError},
    {"1E99999999999999999999", &kHertz, std::nullopt, kDataTypeError},
    {"50 H2", &kHertz, std::nullopt, kDataTypeError},
    {"-", &kHertz, std::nullopt, kDataTypeError},
    {"MINI", &kHertz, std::nullopt, kDataTypeError},
};

// Each case checks the value, the error code, and that a detail text is present exactly when there
// is an error; the token is streamed into every failure message to name the case.
TEST(ScpiNumeric, NumbersLimitsAndSuffixes)
{
    for (const NumericCase& testCase : kCases) {
        const NumericValue value = ReadNumeric(testCase.m_szToken, *testCase.m_pRange);
        EXPECT_EQ(value.m_fValue, testCase.m_fValue) << testCase.m_szToken;
        EXPECT_EQ(value.m_nError, testCase.m_nError) << testCase.m_szToken;
        EXPECT_EQ(value.m_strDetail.empty(), testCase.m_nError == kNoError) << testCase.m_szToken;
    }
}

// The text must be the shortest decimal that reads back as the same double, so 0.1 stays 0.1 and
// 511.9921875, exact in binary, keeps every digit.
TEST(ScpiNumeric, ShortestTextReadsBackExactly)
{
    EXPECT_EQ(ShortestText(511.9921875), "511.9921875");
    EXPECT_EQ(ShortestText(60), "60");
    EXPECT_EQ(ShortestText(0.1), "0.1");
}

} // namespace
