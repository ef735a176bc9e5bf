/*
 * Tests how CSetupMenu parses setup menu files by feeding raw byte strings to ReadMenu and
 * comparing the resulting LanguageTable and AppType list with expected values. A table of MenuCase
 * entries drives one parameterized test. Each entry carries the file bytes and the structures
 * Languages() and Options() must return. The PrintTo overloads make gtest failure output show
 * those structures as readable ASCII. Separate tests cover state that several reads into one menu
 * share, ReadMenuFile's refusal of paths that are not regular files, and decoding under a UTF-8
 * locale.
 */
#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cctype>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F)
            out.push_back(static_cast<char>(ch));
        else
            out += "\\u{" + std::to_string(static_cast<std::uint32_t>(ch)) + "}";
    }
    return out;
}

// Writes name[ then each entry quoted and followed by a blank, then a closing bracket and a blank,
// so several lists can be chained on one line.
void PrintList(const char* name, const std::vector<std::wstring>& list, std::ostream* os)
{
    *os << name << "[";
    for (const std::wstring& text : list)
        *os << "\"" << Narrow(text) << "\" ";
    *os << "] ";
}

} // namespace

// Kept outside the anonymous namespace so gtest's argument-dependent lookup of PrintTo can find it
// when an EXPECT_EQ on a LanguageTable fails.
void PrintTo(const LanguageTable& table, std::ostream* os)
{
    PrintList("Language", table.m_arLanguage, os);
    PrintList("ProcedureText", table.m_arProcedureText, os);
    PrintList("OptionsText", table.m_arOptionsText, os);
    PrintList("DescText", table.m_arDescText, os);
    PrintList("RunButtonText", table.m_arRunButtonText, os);
    PrintList("ExitButtonText", table.m_arExitButtonText, os);
}

// Prints the nine fields between bars, strings through Narrow and the two integers as plain
// numbers, so a mismatching option shows which field differs.
void PrintTo(const AppType& app, std::ostream* os)
{
    *os << "{" << Narrow(app.m_strLanguage) << "|" << Narrow(app.m_strAppName) << "|"
        << Narrow(app.m_strAppDesc) << "|" << Narrow(app.m_strAppPath) << "|"
        << Narrow(app.m_strMsgSize) << "|" << Narrow(app.m_strRunButtonText) << "|"
        << app.m_nAppSize << "|" << Narrow(app.m_strMinOsMsg) << "|" << app.m_nMinOsVal << "}";
}

namespace {

// One parameterized case: the label, the raw file bytes, and what a fresh menu must hold after
// reading them.
struct MenuCase
{
    const char* name;
    std::string bytes;
    LanguageTable languages;
    std::vector<AppType> options;
};

// Builds a new menu for every call, so each case starts from default state and nothing carries
// over from another file.
CSetupMenu ReadBytes(const std::string& bytes)
{
    CSetupMenu menu;
    std::istringstream in(bytes);
    menu.ReadMenu(in);
    return menu;
}

// Both helpers set a single field by designated initializer and leave every other field
// value-initialized, matching what the parser leaves for keys a file never names.
LanguageTable Names(std::vector<std::wstring> names)
{
    return LanguageTable{.m_arLanguage = std::move(names)};
}

AppType Named(const wchar_t* name)
{
    return AppType{.m_strAppName = name};
}

// Together with the 9 bytes of "Language=" this makes a 510-byte line, so the cut falls right
// after the last x and the following "Language=B" is read as a line of its own.
const std::string kLong501(501, 'x');
// The saturation case expects AppSize and MinOsVal values beyond 32 bits to clamp to these limits
// rather than wrap.
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// The bytes are C++ literals, so a doubled backslash in the source is one backslash in the file.
// In the description case the second AppDesc holds two backslashes then n. The expected text keeps
// the first backslash, turns backslash-n into CR LF, keeps other backslashes, and joins AppDesc
// values with nothing between them. Literals are split after a \x escape, as in Fran\xE7 then ais,
// so the hex escape does not swallow the following letters.
const MenuCase kMenuCases[] = {
    {"whole menu in two languages",
     "[Languages]\r\nLanguage=English\r\nLanguage=Deutsch\r\nProcedureText=Pick one\r\n"
     "ProcedureText=Eins waehlen\r\nOptionsText=Options\r\nOptionsText=Optionen\r\n"
     "DescText=Description\r\nDescText=Beschreibung\r\nRunButtonText=Run\r\n"
     "RunButtonText=Start\r\nExitButtonText=Exit\r\nExitButtonText=Ende\r\n"
     "[Applications]\r\nLanguage=English\r\nAppName=Driver\r\nAppDesc=Installs it\r\n"
     "AppPath=drv\\setup.exe /q\r\nMsgSize=Needs %d MB\r\nRunButtonText=Install\r\n"
     "AppSize=12\r\nMinOsMsg=Too old\r\nMinOsVal=601\r\n"
     "Language=Deutsch\r\nAppName=Treiber\r\nAppPath=drv\\setup.exe /q /de\r\n",
     LanguageTable{{L"English", L"Deutsch"},
                   {L"Pick one", L"Eins waehlen"},
                   {L"Options", L"Optionen"},
                   {L"Description", L"Beschreibung"},
                   {L"Run", L"Start"},
                   {L"Exit", L"Ende"}},
     {AppType{L"English", L"Driver", L"Installs it", L"drv\\setup.exe /q", L"Needs %d MB",
              L"Install", 12, L"Too old", 601},
      AppType{.m_strLanguage = L"Deutsch",
              .m_strAppName = L"Treiber",
              .m_strAppPath = L"drv\\setup.exe /q /de"}}},
    {"LF alone does not end a line and is dropped",
     "Language=English\nProcedureText=Pick\n",
     Names({L"EnglishProcedureText=Pick"}),
     {}},
    {"a lone CR ends a line", "Language=A\rLanguage=B\r", Names({L"A", L"B"}), {}},
    {"a line is cut after 510 bytes and goes on as the next line",
     "Language=" + kLong501 + "Language=B\r\n",
     Names({std::wstring(kLong501.begin(), kLong501.end()), L"B"}),
     {}},
    {"headers and keys match in any letter case",
     "[APPLICATIONS]\r\napPname=A\r\n[languages]\r\nLANGUAGE=E\r\n[applications]\r\n",
     Names({L"E"}),
     {Named(L"A")}},
    {"a header with a blank before it is an ignored entry",
     " [Applications]\r\nAppName=A\r\n",
     {},
     {}},
    {"nothing is trimmed around keys, values are kept whole",
     "Language =English\r\nLanguage\r\nLanguage= a=b \r\n;Language=c\r\n\r\n",
     Names({L"", L" a=b "}),
     {}},
    {"a byte-order mark is part of the first line",
     "\xEF\xBB\xBFLanguage=A\r\nLanguage=B\r\n",
     Names({L"B"}),
     {}},
    {"two names in a row give two options",
     "[Applications]\r\nAppName=First\r\nAppName=Second\r\n",
     {},
     {Named(L"First"), Named(L"Second")}},
    {"a record without a name is kept when a later key closes it but not at the end",
     "[Applications]\r\nAppPath=a.exe\r\nAppPath=b.exe\r\n",
     {},
     {AppType{.m_strAppPath = L"a.exe"}}},
    {"a language entry closes the record that has one",
     "[Applications]\r\nLanguage=E\r\nAppName=A\r\nLanguage=E\r\nAppName=B\r\n",
     {},
     {AppType{.m_strLanguage = L"E", .m_strAppName = L"A"},
      AppType{.m_strLanguage = L"E", .m_strAppName = L"B"}}},
    {"an [OS] section after the options loses the open record",
     "[Applications]\r\nAppName=A\r\nAppName=B\r\n[OS]\r\nMinOsVal=500\r\n",
     {},
     {Named(L"A")}},
    {"an [OS] section before the options keeps it",
     "[OS]\r\nMinOsVal=500\r\n[Applications]\r\nAppName=A\r\nAppName=B\r\n",
     {},
     {Named(L"A"), Named(L"B")}},
    {"a later [Languages] section appends and the record goes on across sections",
     "Language=E\r\n[Applications]\r\nAppName=A\r\n[Languages]\r\nLanguage=F\r\n"
     "[Applications]\r\nAppPath=a.exe\r\nAppName=B\r\n[Languages]\r\nRunButtonText=Go\r\n",
     LanguageTable{.m_arLanguage = {L"E", L"F"}, .m_arRunButtonText = {L"Go"}},
     {AppType{.m_strAppName = L"A", .m_strAppPath = L"a.exe"}}},
    {"descriptions join and know \\n",
     "[Applications]\r\nAppName=A\r\nAppDesc=One\\nTwo\r\nAppDesc= three\\\\n\\x\\\r\n",
     {},
     {AppType{.m_strAppName = L"A", .m_strAppDesc = L"One\r\nTwo three\\\r\n\\x\\"}}},
    {"integers read as atoi does and saturate",
     "[Applications]\r\nAppName=A\r\nAppSize=250MB\r\nMinOsVal=many\r\n"
     "AppName=B\r\nAppSize= \t-12x\r\nMinOsVal=+7\r\n"
     "AppName=C\r\nAppSize=99999999999\r\nMinOsVal=-2147483649\r\n"
     "AppName=D\r\nAppSize=2147483647\r\nMinOsVal=- 5\r\n",
     {},
     {AppType{.m_strAppName = L"A", .m_nAppSize = 250, .m_nMinOsVal = 0},
      AppType{.m_strAppName = L"B", .m_nAppSize = -12, .m_nMinOsVal = 7},
      AppType{.m_strAppName = L"C", .m_nAppSize = kMaxInt, .m_nMinOsVal = kMinInt},
      AppType{.m_strAppName = L"D", .m_nAppSize = kMaxInt, .m_nMinOsVal = 0}}},
    {"an empty integer value reads as 0",
     "[Applications]\r\nAppName=A\r\nMinOsVal=7\r\nMinOsVal=\r\nAppSize=\r\n",
     {},
     {AppType{.m_strAppName = L"A", .m_nAppSize = 0, .m_nMinOsVal = 0}}},
    {"bytes outside ASCII stand for themselves in the C locale",
     "Language=Fran\xE7"
     "ais\r\n",
     Names({L"Fran\u00E7ais"}),
     {}},
    {"an empty file", "", {}, {}},
};

// Empty fixture whose only role is to let TEST_P take MenuCase parameters.
class MenuFileCases : public testing::TestWithParam<MenuCase>
{
};

TEST_P(MenuFileCases, ReadsAsExpected)
{
    const MenuCase& c = GetParam();
    const CSetupMenu menu = ReadBytes(c.bytes);
    // Whole structures are compared, so a case fails on any extra, missing or reordered entry, and
    // the PrintTo overloads render both sides.
    EXPECT_EQ(menu.Languages(), c.languages);
    EXPECT_EQ(menu.Options(), c.options);
}

// Builds each instance name from its label by replacing every byte that is not a letter or digit
// with an underscore, since gtest accepts only those in parameter names. The unsigned char cast
// keeps isalnum defined for bytes above 0x7F. Labels that map to the same name would clash at
// registration.
INSTANTIATE_TEST_SUITE_P(SetupMenu, MenuFileCases, testing::ValuesIn(kMenuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p
                                                                                             : '_');
                             return name;
                         });

// The default requirement is 600 with an empty message. MinOsVal=9 under [Applications] does not
// touch it. A later file that names only MinOsMsg, under a lower-case [os] header, keeps 601. The
// third file's 502x reads as 502 while the message stays.
TEST(SetupMenu, RequirementKeepsWhatLaterFilesDoNotSet)
{
    CSetupMenu menu;
    EXPECT_EQ(menu.MinOsVal(), 600);
    EXPECT_EQ(menu.MinOsMsg(), L"");

    std::istringstream first(
        "[OS]\r\nMinOsVal=601\r\nMinOsMsg=Old\r\n[Applications]\r\nMinOsVal=9");
    menu.ReadMenu(first);
    std::istringstream second("[os]\r\nMinOsMsg=Needs 6.1\r\n");
    menu.ReadMenu(second);
    EXPECT_EQ(menu.MinOsVal(), 601);
    EXPECT_EQ(menu.MinOsMsg(), L"Needs 6.1");

    std::istringstream third("[OS]\r\nminosval=502x\r\n");
    menu.ReadMenu(third);
    EXPECT_EQ(menu.MinOsVal(), 502);
    EXPECT_EQ(menu.MinOsMsg(), L"Needs 6.1");
}

// Each file starts in [Languages], whatever section the file before ended in; an
// [OS] "MinOsVal=" without a value sets 0, so no system is too old.
TEST(SetupMenu, ASecondFileStartsAfreshInLanguages)
{
    CSetupMenu menu;
    std::istringstream first("[OS]\r\nMinOsVal=601\r\n[Applications]\r\nLanguage=E\r\n"
                             "AppName=Kept\r\nAppName=Open\r\n");
    menu.ReadMenu(first);
    ASSERT_EQ(menu.Options().size(), 2u);
    std::istringstream second("Language=Second\r\nAppName=Lost\r\n[OS]\r\nMinOsVal=\r\n");
    // Unlike the OS requirement, the language table and option list are replaced rather than
    // extended. The first file's E and both options are gone, and AppName=Lost, read under
    // [Languages], adds no option.
    menu.ReadMenu(second);
    EXPECT_EQ(menu.Languages(), Names({L"Second"}));
    EXPECT_TRUE(menu.Options().empty());
    EXPECT_EQ(menu.MinOsVal(), 0);
}

TEST(SetupMenu, AFileThatCannotBeOpenedChangesNothing)
{
    // Sub.ini is made a directory so ReadMenuFile meets a path that exists but is not a regular
    // file.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "setup_menu_test";
    std::filesystem::remove_all(dir); // what a failed earlier run left
    std::filesystem::create_directories(dir / "Sub.ini");
    {
        // Binary mode keeps the CR LF pairs as written on every platform, and closing the block
        // flushes the file before it is read.
        std::ofstream file(dir / "Setup.ini", std::ios::binary);
        file << "Language=E\r\n[Applications]\r\nAppName=A\r\nAppDesc=x\\ny\r\n[OS]\r\nMinOsVal=0";
    }
    CSetupMenu menu;
    ASSERT_TRUE(menu.ReadMenuFile(dir / "Setup.ini"));
    const LanguageTable languages = menu.Languages();
    ASSERT_EQ(languages.m_arLanguage, std::vector<std::wstring>{L"E"});
    ASSERT_EQ(menu.Options().size(), 0u); // the file ends in [OS]

    std::istringstream in("[Applications]\r\nAppName=A\r\n");
    // Gives the menu one option and snapshots it, so the failed reads below can be shown to leave
    // the options and the MinOsVal of 0 untouched.
    menu.ReadMenu(in);
    const std::vector<AppType> options = menu.Options();
    EXPECT_FALSE(menu.ReadMenuFile(dir / "Missing.ini"));
    EXPECT_FALSE(menu.ReadMenuFile(dir / "Sub.ini")); // a folder, not a file
#ifndef _WIN32
    // Reading these would block or never end: only regular files are menu files.
    ASSERT_EQ(mkfifo((dir / "Pipe.ini").c_str(), 0600), 0);
    EXPECT_FALSE(menu.ReadMenuFile(dir / "Pipe.ini"));
    // A character device that yields bytes without end, refused even though the path can be
    // opened.
    EXPECT_FALSE(menu.ReadMenuFile("/dev/zero"));
    std::filesystem::create_symlink("/dev/zero", dir / "Zero.ini");
    // The link leads to a device, so the check goes by the type of the link's target.
    EXPECT_FALSE(menu.ReadMenuFile(dir / "Zero.ini"));
    std::filesystem::create_symlink(dir / "Setup.ini", dir / "Link.ini");
    CSetupMenu linked;
    EXPECT_TRUE(linked.ReadMenuFile(dir / "Link.ini")); // a link to a file is the file
    EXPECT_EQ(linked.Languages(), languages);
#endif
    EXPECT_EQ(menu.Options(), options);
    EXPECT_EQ(menu.MinOsVal(), 0);
    std::filesystem::remove_all(dir);
}

// Menu files written in UTF-8 read as UTF-8 where the locale says so; bytes that
// are not UTF-8 still come through one by one.
TEST(SetupMenu, DecodesWithTheLocaleAndFallsBackByteForByte)
{
    // Copies the current LC_CTYPE name before switching, since the string setlocale returns may be
    // overwritten by the next call, and restores it before the checks so later tests run in the
    // old locale even when an expectation fails.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    // Fran\xC3\xA7ais decodes as UTF-8 to Français. A lone \xE7 is not valid UTF-8, so it becomes
    // U+00E7 while the euro sequence after it still decodes. A trailing \xC3 before CR LF becomes
    // U+00C3. The last line has no line end and its four bytes still give U+1F600.
    const CSetupMenu menu = ReadBytes("Language=Fran\xC3\xA7"
                                      "ais\r\nLanguage=\xE7"
                                      "a\xE2\x82\xAC\r\nLanguage=end\xC3\r\n"
                                      // Not UTF-8, though the C library may take them:
                                      // beyond U+10FFFF, the old 5- and 6-byte forms, a
                                      // surrogate, an overlong form, a cut-off sequence.
                                      "Language=\xF4\x90\x80\x80|\xF8\x88\x80\x80\x80|"
                                      "\xFC\x84\x80\x80\x80\x80\r\n"
                                      "Language=\xED\xA0\x80|\xC0\xAF|\xE2\x82|\x93q\x94\r\n"
                                      "Language=\xF0\x9F\x98\x80");
    std::setlocale(LC_CTYPE, previous.c_str());
    // Each rejected byte maps to the code point of the same value, so \xF4 becomes U+00F4. The
    // bars show decoding resumes right after each bad byte, never skipping the bytes that follow
    // it.
    EXPECT_EQ(
        menu.Languages(),
        Names({L"Fran\u00E7ais", L"\u00E7a\u20AC", L"end\u00C3",
               L"\u00F4\u0090\u0080\u0080|\u00F8\u0088\u0080\u0080\u0080|"
               L"\u00FC\u0084\u0080\u0080\u0080\u0080",
               L"\u00ED\u00A0\u0080|\u00C0\u00AF|\u00E2\u0082|\u0093q\u0094", L"\U0001F600"}));
}

} // namespace
