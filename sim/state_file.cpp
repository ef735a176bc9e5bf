/*
 * Saves and loads the device model's kept state as text lines. Serialise writes the header, the
 * two kept registers and each page the model reports as written; LoadDeviceState checks the
 * header, then hands each non-empty line to ParseLine, which applies it to a copy of the model.
 * The copy replaces the caller's model only once every line has parsed, so one bad line leaves the
 * model as it was. Saving builds the whole text first and passes it to WriteWholeFile with the
 * caller's opener.
 */
#include "sim/state_file.h"

#include "link/modbus_codec.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

constexpr const char* kHeader = "quarvex-sim state 1";
// ParseLine checks these two registers by name rather than through this array, so a register added
// here must be added there too or its saved line will fail to load.
constexpr std::uint16_t kKeptRegisters[] = {CDeviceModel::kFrequency, CDeviceModel::kPreset};

// Exactly four hex digits, either case.
bool ParseHex4(const std::string& strText, std::uint16_t& w)
{
    if (strText.size() != 4)
        return false;
    unsigned nValue = 0;
    for (char ch : strText) {
        if (!modbus::IsHexDigit(ch))
            return false;
        // Four digits cannot exceed 0xFFFF, so the cast below loses nothing; "03E8" builds 0x0,
        // 0x03, 0x03E, 0x03E8.
        nValue = nValue << 4 | modbus::HexNibble(ch);
    }
    w = static_cast<std::uint16_t>(nValue);
    return true;
}

std::string Serialise(const CDeviceModel& model)
{
    std::string strOut = std::string(kHeader) + "\n";
    // Appended piece by piece: "text" + a temporary string inserts at the temporary's front,
    // which g++ 12 at -O3 takes for an overlapping copy (a false -Wrestrict).
    for (std::uint16_t wRegister : kKeptRegisters) {
        strOut += "register ";
        modbus::AppendHexWord(strOut, wRegister);
        strOut += ' ';
        modbus::AppendHexWord(strOut, model.Register(wRegister));
        strOut += '\n';
    }
    for (const auto& [wPage, words] : model.WrittenPages()) {
        strOut += "page ";
        modbus::AppendHexWord(strOut, wPage);
        for (std::uint16_t w : words) {
            strOut += ' ';
            modbus::AppendHexWord(strOut, w);
        }
        strOut += '\n';
    }
    return strOut;
}

bool ParseLine(const std::string& strLine, CDeviceModel& model)
{
    std::istringstream in(strLine);
    std::string strKind;
    std::string strWhere;
    in >> strKind >> strWhere;
    std::uint16_t wWhere = 0;
    // A line with a single word leaves strWhere empty, which fails the four-digit check.
    if (!ParseHex4(strWhere, wWhere))
        return false;
    std::string strWord;
    if (strKind == "register") {
        std::uint16_t wValue = 0;
        bool bKept = wWhere == CDeviceModel::kFrequency || wWhere == CDeviceModel::kPreset;
        // The last extraction must fail: any word after the value makes the line unreadable.
        if (!bKept || !(in >> strWord) || !ParseHex4(strWord, wValue) || (in >> strWord))
            return false;
        model.SetRegister(wWhere, wValue);
        return true;
    }
    // The high byte of the page number is its storage area; pages of other areas are refused.
    if (strKind != "page" || !CDeviceModel::IsStorageArea(wWhere >> 8))
        return false;
    PageWords words{};
    for (std::uint16_t& w : words) {
        if (!(in >> strWord) || !ParseHex4(strWord, w))
            return false;
    }
    // A page line carries exactly as many words as PageWords holds; fewer fail in the loop, more
    // fail here.
    if (in >> strWord)
        return false;
    model.SetPage(wWhere, words);
    return true;
}

} // namespace

bool SaveDeviceState(const CDeviceModel& model, const std::string& strPath, std::string& strError,
                     FileOpener fnOpen)
{
    const FileResult nResult = WriteWholeFile(strPath, Serialise(model), std::move(fnOpen));
    if (nResult != frOk) {
        strError = "Cannot write " + strPath + ": " + FileResultMessage(nResult);
        return false;
    }
    return true;
}

bool LoadDeviceState(const std::string& strPath, CDeviceModel& model, std::string& strError)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        std::error_code error;
        // exists() returns false with no error only when the path is truly absent; a read failure
        // for any other reason is reported.
        if (!std::filesystem::exists(strPath, error) && !error)
            return true;
        strError = "Cannot read " + strPath;
        return false;
    }
    std::string strLine;
    // The file is read in binary mode, so a header ending in CR LF keeps its CR and does not
    // match.
    if (!std::getline(in, strLine) || strLine != kHeader) {
        strError = strPath + " is not a quarvex-sim state file";
        return false;
    }
    CDeviceModel loaded = model;
    for (int nLine = 2; std::getline(in, strLine); ++nLine) {
        if (strLine.empty())
            continue;
        if (!ParseLine(strLine, loaded)) {
            strError = strPath + ":" + std::to_string(nLine) + ": unreadable line";
            return false;
        }
    }
    model = loaded;
    return true;
}
