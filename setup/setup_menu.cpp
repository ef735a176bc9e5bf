/*
 * Parses menu files into the language table, the list of options and the OS requirement. ReadMenu
 * resets the model, then passes each line from ReadLine to DispatchLine. DispatchLine switches
 * section on a header line; for any other line it splits the line at the first '=' and hands key
 * and value to the handler of the current section. Application entries fill m_current, which goes
 * into m_arOptions when SetRecordKey sees a record key repeat, or at the end of ReadMenu.
 */
#include "setup/setup_menu.h"

#include "setup/code_page.h"

#include <fstream>
#include <limits>
#include <system_error>

namespace {

constexpr int kEndOfFile = std::char_traits<char>::eof();
constexpr char kCr = '\x0D';
constexpr char kLf = '\x0A';

// One line of a menu file: up to the next CR, without CR and LF bytes, at most
// kLineBytes bytes. False when the file has no further byte.
bool ReadLine(std::streambuf& file, std::string& line)
{
    line.clear();
    bool bConsumed = false;
    // A longer line is cut here and its remainder is read as the next line: 600 bytes without a CR
    // give lines of 510 and 90 bytes.
    while (line.size() < CSetupMenu::kLineBytes) {
        const int byte = file.sbumpc();
        if (byte == kEndOfFile)
            break;
        // Any byte counts, so an empty line (a lone CR) still returns true and reading goes on;
        // only end of file stops it.
        bConsumed = true;
        const char ch = static_cast<char>(byte);
        if (ch == kCr)
            break;
        // LF is dropped wherever it stands, so CR LF and a lone CR end a line alike, while a lone
        // LF ends nothing.
        if (ch != kLf)
            line.push_back(ch);
    }
    return bConsumed;
}

char FoldAsciiCase(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Keys and headers match with ASCII letters folded, whatever the locale.
bool EqualsNoCase(std::string_view text, std::string_view name)
{
    if (text.size() != name.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FoldAsciiCase(text[i]) != FoldAsciiCase(name[i]))
            return false;
    }
    return true;
}

bool IsAtoiSpace(char ch)
{
    // Space, tab, LF, VT, FF and CR, as isspace in the C locale.
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// atoi: leading white space, a sign, digits up to the first other character.
// Values beyond the 32-bit range saturate at its ends.
std::int32_t ParseInteger(std::string_view text)
{
    // The cap of 2^31 keeps the 64-bit sum from overflowing and lets "-2147483648" come out
    // exactly; "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
    constexpr std::int64_t kMagnitudeCap = std::int64_t{1} << 31;
    std::size_t pos = 0;
    while (pos < text.size() && IsAtoiSpace(text[pos]))
        ++pos;
    bool bNegative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        bNegative = text[pos] == '-';
        ++pos;
    }
    std::int64_t nMagnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        nMagnitude = nMagnitude * 10 + (text[pos] - '0');
        if (nMagnitude > kMagnitudeCap)
            nMagnitude = kMagnitudeCap;
    }
    if (bNegative)
        return static_cast<std::int32_t>(-nMagnitude);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(nMagnitude > kMax ? kMax : nMagnitude);
}

// Each backslash followed by 'n' becomes CR LF; any other backslash stays.
std::string ExpandLineBreaks(std::string_view text)
{
    std::string expanded;
    expanded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // "a\nb" (backslash, n) becomes "a", CR, LF, "b"; a trailing backslash is kept.
        if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == 'n') {
            expanded += "\r\n";
            ++pos;
        } else {
            expanded.push_back(text[pos]);
        }
    }
    return expanded;
}

} // namespace

bool CSetupMenu::ReadMenuFile(const std::filesystem::path& path)
{
    // Only a regular file (or a link to one) is a menu file: a FIFO or a device
    // such as /dev/zero would block or never end.
    std::error_code error;
    // The error_code overload turns a missing path into false instead of an exception.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    ReadMenu(file);
    return true;
}

void CSetupMenu::ReadMenu(std::istream& in)
{
    m_languages = LanguageTable{};
    m_arOptions.clear();
    m_current = AppType{};
    // Lines before any header are read as [Languages] entries.
    m_section = Section::languages;

    std::streambuf* pFile = in.rdbuf();
    std::string line;
    // A stream without a buffer reads as an empty menu.
    while (pFile != nullptr && ReadLine(*pFile, line))
        DispatchLine(line);

    // The last record is kept only when the file ends in [Applications] and that record has an
    // AppName.
    if (m_section == Section::applications && !m_current.m_strAppName.empty())
        m_arOptions.push_back(m_current);
    m_current = AppType{};
}

void CSetupMenu::DispatchLine(std::string_view line)
{
    if (EqualsNoCase(line, "[Languages]")) {
        m_section = Section::languages;
        return;
    }
    if (EqualsNoCase(line, "[Applications]")) {
        m_section = Section::applications;
        return;
    }
    if (EqualsNoCase(line, "[OS]")) {
        m_section = Section::os;
        return;
    }
    // "A=b=c" gives key "A" and value "b=c"; a line without '=' is all key with an empty value.
    // Keys are not trimmed, so "AppName = x" matches no key.
    const std::size_t nSeparator = line.find('=');
    const std::string_view key = line.substr(0, nSeparator);
    const std::string_view value =
        nSeparator == std::string_view::npos ? std::string_view{} : line.substr(nSeparator + 1);
    switch (m_section) {
    case Section::languages:
        AddLanguageEntry(key, value);
        break;
    case Section::applications:
        AddApplicationEntry(key, value);
        break;
    case Section::os:
        AddOsEntry(key, value);
        break;
    }
}

void CSetupMenu::AddLanguageEntry(std::string_view key, std::string_view value)
{
    static const struct
    {
        std::string_view name;
        std::vector<std::wstring> LanguageTable::*list;
    } kKeys[] = {
        {"Language", &LanguageTable::m_arLanguage},
        {"ProcedureText", &LanguageTable::m_arProcedureText},
        {"OptionsText", &LanguageTable::m_arOptionsText},
        {"DescText", &LanguageTable::m_arDescText},
        {"RunButtonText", &LanguageTable::m_arRunButtonText},
        {"ExitButtonText", &LanguageTable::m_arExitButtonText},
    };
    // An unknown key is ignored. Each match appends, so the n-th entries of the lists together
    // describe language n.
    for (const auto& entry : kKeys) {
        if (EqualsNoCase(key, entry.name)) {
            (m_languages.*entry.list).push_back(WidenFromCodePage(value));
            return;
        }
    }
}

void CSetupMenu::AddApplicationEntry(std::string_view key, std::string_view value)
{
    if (EqualsNoCase(key, "Language"))
        SetRecordKey(&AppType::m_strLanguage, value);
    else if (EqualsNoCase(key, "AppName"))
        SetRecordKey(&AppType::m_strAppName, value);
    else if (EqualsNoCase(key, "AppPath"))
        SetRecordKey(&AppType::m_strAppPath, value);
    else if (EqualsNoCase(key, "AppDesc"))
        m_current.m_strAppDesc += WidenFromCodePage(ExpandLineBreaks(value));
    else if (EqualsNoCase(key, "AppSize"))
        m_current.m_nAppSize = ParseInteger(value);
    else if (EqualsNoCase(key, "MsgSize"))
        m_current.m_strMsgSize = WidenFromCodePage(value);
    else if (EqualsNoCase(key, "RunButtonText"))
        m_current.m_strRunButtonText = WidenFromCodePage(value);
    else if (EqualsNoCase(key, "MinOsMsg"))
        m_current.m_strMinOsMsg = WidenFromCodePage(value);
    else if (EqualsNoCase(key, "MinOsVal"))
        m_current.m_nMinOsVal = ParseInteger(value);
}

void CSetupMenu::AddOsEntry(std::string_view key, std::string_view value)
{
    if (EqualsNoCase(key, "MinOsVal"))
        m_nMinOsVal = ParseInteger(value);
    else if (EqualsNoCase(key, "MinOsMsg"))
        m_strMinOsMsg = WidenFromCodePage(value);
}

// Language, AppName and AppPath each start the next option when the current
// one already has a value for them.
void CSetupMenu::SetRecordKey(std::wstring AppType::*field, std::string_view value)
{
    // After Language, AppName and AppPath, a second AppName closes those three as one option and
    // starts a new one holding only that AppName.
    if (!(m_current.*field).empty())
        CloseRecord();
    m_current.*field = WidenFromCodePage(value);
}

void CSetupMenu::CloseRecord()
{
    // The option is stored even when its AppName is empty.
    m_arOptions.push_back(m_current);
    m_current = AppType{};
}
