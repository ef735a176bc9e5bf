/*
 * The tests here check CLineList. Append stores raw lines, and Take(key) removes and returns the
 * value of the first remaining line that begins with exactly that key's name directly followed by
 * "=". Count counts the lines left, including those no key matches.
 */
#include "files/definition_keys.h"
#include "files/line_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name that FindDefinitionKey does not know fails the test here instead of being passed on as a
// negative index.
int Key(const char* pszName)
{
    const int nKey = FindDefinitionKey(pszName);
    EXPECT_GE(nKey, 0) << pszName;
    return nKey;
}

std::u16string TakeText(CLineList& lines, const char* pszName)
{
    const auto value = lines.Take(Key(pszName));
    return value ? std::u16string(*value) : u"<none>";
}

} // namespace

TEST(LineList, EachLookupTakesTheFirstLineLeftForItsKey)
{
    CLineList lines;
    for (const char16_t* pszLine :
         {u"m_fV12Angle=1", u"junk", u"m_fV23Angle=9", u"m_fV12Angle=2", u"m_fV12Angle=3"})
        lines.Append(pszLine);
    EXPECT_EQ(lines.Count(), 5u);
    EXPECT_EQ(TakeText(lines, "m_fV12Angle"), u"1");
    EXPECT_EQ(TakeText(lines, "m_fV12Angle"), u"2");
    EXPECT_EQ(TakeText(lines, "m_fV23Angle"), u"9");
    EXPECT_EQ(TakeText(lines, "m_fV23Angle"), u"<none>");
    // A taken line is removed, so the third m_fV12Angle is still there to be taken next.
    EXPECT_EQ(lines.Count(), 2u); // "junk" and the third m_fV12Angle stay
    EXPECT_EQ(TakeText(lines, "m_fV12Angle"), u"3");
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0u);
    EXPECT_EQ(TakeText(lines, "m_fV23Angle"), u"<none>");
}

TEST(LineList, KeyMustBeFollowedDirectlyByEquals)
{
    CLineList lines;
    for (const char16_t* pszLine : {
             u"m_fNormalScale00=1",                 // a prefix of m_fNormalScale000
             u"m_fNormalScale0000=2",               // m_fNormalScale000 followed by a digit
             u"m_fNormalScale000 =3",               // white space before "="
             u" m_fNormalScale000=4",               // white space before the key
             u"M_FNORMALSCALE000=5",                // keys are case-sensitive
             u"m_fNormalScale000",                  // no "=" at all
             u"m_fNormalScale\u0660\u0660\u0660=6", // Arabic-Indic digits are no key digits
             u"m_fNormalScale000== 7",
         })
        lines.Append(pszLine);
    // The value is everything after the first "=", so "== 7" gives "= 7".
    EXPECT_EQ(TakeText(lines, "m_fNormalScale000"), u"= 7");
    EXPECT_EQ(TakeText(lines, "m_fNormalScale000"), u"<none>");
    EXPECT_EQ(lines.Count(), 7u);
}
