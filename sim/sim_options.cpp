/*
 * Turns the simulator's arguments into SimOptions and its FaultPlan, one argument at a time. Flags
 * without a value are matched first. Any other argument must be a known value option and takes the
 * next argument, which a helper parses with a range check. The first bad argument stops parsing
 * with a message in strError. A repeated option overwrites the earlier value, except the list
 * options, which add to their set.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

bool ParseInt(const std::string& strText, int nMin, int nMax, int& nValue)
{
    const char* pEnd = strText.data() + strText.size();
    auto [ptr, ec] = std::from_chars(strText.data(), pEnd, nValue);
    // Accepts only a whole decimal string within [nMin, nMax], so trailing characters, an empty
    // string or overflow fail: "12x" and "" are rejected, and from_chars takes no leading plus, so
    // "+5" fails too.
    return ec == std::errc() && ptr == pEnd && !strText.empty() && nValue >= nMin && nValue <= nMax;
}

bool ParseList(const std::string& strText, std::set<int>& setOut)
{
    std::size_t nAt = 0;
    // The `<=` test also parses the piece after the last comma, so an empty list or a trailing
    // comma such as "3," fails on the empty piece. For "3,7" it inserts 3, then 7, and stops when
    // nAt reaches 4.
    while (nAt <= strText.size()) {
        std::size_t nComma = strText.find(',', nAt);
        if (nComma == std::string::npos)
            nComma = strText.size();
        int nValue = 0;
        if (!ParseInt(strText.substr(nAt, nComma - nAt), 1, 1 << 30, nValue))
            return false;
        setOut.insert(nValue);
        nAt = nComma + 1;
    }
    return true;
}

bool ParseVersion(const std::string& strText, SimOptions& options)
{
    // A dot is required and both parts must be 0 to 255: "2.10" gives 2 and 10, while "1.5.1"
    // fails because the minor part "5.1" has text after the number. The options change only on
    // success.
    std::size_t nDot = strText.find('.');
    int nMajor = 0;
    int nMinor = 0;
    if (nDot == std::string::npos || !ParseInt(strText.substr(0, nDot), 0, 255, nMajor) ||
        !ParseInt(strText.substr(nDot + 1), 0, 255, nMinor))
        return false;
    options.m_byMajor = static_cast<std::uint8_t>(nMajor);
    options.m_byMinor = static_cast<std::uint8_t>(nMinor);
    return true;
}

bool ParseCorruptCrc(const std::string& strText, FaultPlan& plan)
{
    std::size_t nColon = strText.find(':');
    int nArea = 0;
    int nReads = 1;
    // The area before the colon must be 17 to 24 or 31, and the read count after it defaults to 1:
    // "31" means area 31 once, "20:3" means area 20 for three reads. With no colon, substr takes
    // the whole text as the area.
    bool bOk =
        ParseInt(strText.substr(0, nColon), 17, 31, nArea) && (nArea <= 24 || nArea == 31) &&
        (nColon == std::string::npos || ParseInt(strText.substr(nColon + 1), 1, 1 << 30, nReads));
    plan.m_nCorruptCrcArea = nArea;
    plan.m_nCorruptCrcReads = nReads;
    return bOk;
}

// C-style escapes (\r \n \t \\ \xHH), so that any byte can be given on a command line.
bool ParseEscapes(const std::string& strText, std::string& strOut)
{
    strOut.clear();
    for (std::size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] != '\\') {
            strOut += strText[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and fails.
        if (++i >= strText.size())
            return false;
        char ch = strText[i];
        if (ch == 'r' || ch == 'n' || ch == 't' || ch == '\\') {
            strOut += ch == 'r' ? '\r' : ch == 'n' ? '\n' : ch == 't' ? '\t' : '\\';
        } else if (ch == 'x' && i + 2 < strText.size()) {
            int nValue = 0;
            auto [ptr, ec] =
                std::from_chars(strText.data() + i + 1, strText.data() + i + 3, nValue, 16);
            if (ec != std::errc() || ptr != strText.data() + i + 3)
                return false;
            strOut += static_cast<char>(nValue);
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

const char* SimUsage()
{
    // The defaults named here (1.5, exception code 4, gap 500) are the member initialisers in
    // SimOptions and FaultPlan; they are not read from them.
    return "Usage: quarvex-sim [options]\n"
           "A virtual Quarvex generator on a pseudo-terminal. Prints the path of the port on\n"
           "the first line of its output, then answers Modbus ASCII requests at address 1\n"
           "until SIGINT or SIGTERM.\n"
           "\n"
           "  --state FILE         keep the storage areas in FILE across runs\n"
           "  --version X.Y        firmware version to report (default 1.5)\n"
           "  --baud N             take the wire time of N bit/s, 10 bits a byte, both ways\n"
           "  --log                print every request on stderr\n"
           "Faults (requests are numbered from 1 in order of arrival):\n"
           "  --drop LIST          carry out but do not answer requests LIST (e.g. 3,7)\n"
           "  --drop-every N       ... every Nth request\n"
           "  --bad-lrc LIST       answer requests LIST with a wrong LRC\n"
           "  --bad-lrc-every N    ... every Nth request\n"
           "  --exception LIST     refuse requests LIST with an exception reply\n"
           "  --exception-every N  ... every Nth request\n"
           "  --exception-code C   exception code to answer (default 4)\n"
           "  --delay MS           wait MS milliseconds before every reply\n"
           "  --split              send every byte of a reply on its own\n"
           "  --split-gap US       microseconds between split bytes (default 500)\n"
           "  --garbage TEXT       send TEXT before every reply (\\r \\n \\xHH escapes)\n"
           "  --lower-case         answer in lower-case hexadecimal\n"
           "  --corrupt-crc A[:N]  the CRC word of area A (17..24, 31) reads wrong N times\n"
           "  --help               this text\n";
}

namespace {

// Whether the option is one of those that take a value (listed in the help text above).
bool TakesValue(const std::string& strOption)
{
    static const char* const kValueOptions[] = {
        "--state",          "--version",   "--baud",          "--delay",      "--drop",
        "--drop-every",     "--bad-lrc",   "--bad-lrc-every", "--exception",  "--exception-every",
        "--exception-code", "--split-gap", "--garbage",       "--corrupt-crc"};
    // Only the names in this table take the next argument as their value; anything else that is
    // not a flag is rejected before a value is consumed.
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), strOption) !=
           std::end(kValueOptions);
}

} // namespace

bool ParseSimOptions(const std::vector<std::string>& arArgs, SimOptions& options,
                     std::string& strError)
{
    FaultPlan& plan = options.m_plan;
    for (std::size_t i = 0; i < arArgs.size(); ++i) {
        const std::string& strOption = arArgs[i];
        auto flag = [&](const char* sz) { return strOption == sz; };
        // Flags are tested first and never consume the next argument; --help only sets a mark, so
        // parsing goes on and a later bad argument still fails.
        if (flag("--help") || flag("-h")) {
            options.m_bHelp = true;
            continue;
        }
        if (flag("--log")) {
            options.m_bLog = true;
            continue;
        }
        if (flag("--split")) {
            plan.m_bSplitBytes = true;
            continue;
        }
        if (flag("--lower-case")) {
            plan.m_bLowerCase = true;
            continue;
        }
        if (!TakesValue(strOption)) {
            // An argument starting with "--" is reported as an unknown option; anything else, such
            // as a single-dash word other than -h, as an unknown argument.
            strError = strOption.rfind("--", 0) == 0 ? "unknown option " + strOption
                                                     : "unknown argument " + strOption;
            return false;
        }
        if (i + 1 >= arArgs.size()) {
            strError = strOption + " needs a value";
            return false;
        }
        // Moves i past the value, so in "--garbage --log" the text "--log" becomes the garbage.
        const std::string& strValue = arArgs[++i];
        bool bOk = true;
        // Each value option parses into its own field with a fixed range: --baud 50 to 10,000,000,
        // --delay up to one hour in milliseconds, --split-gap up to one second in microseconds,
        // and periods and counts from 1.
        if (flag("--state")) {
            options.m_strStateFile = strValue;
            // An empty state path is refused, because an empty m_strStateFile means that no state
            // file is used.
            bOk = !strValue.empty();
        } else if (flag("--version"))
            bOk = ParseVersion(strValue, options);
        else if (flag("--baud"))
            bOk = ParseInt(strValue, 50, 10'000'000, plan.m_nBaudRate);
        else if (flag("--delay"))
            bOk = ParseInt(strValue, 0, 3'600'000, plan.m_nDelayMs);
        else if (flag("--drop"))
            bOk = ParseList(strValue, plan.m_dropReply.m_setNumbers);
        else if (flag("--drop-every"))
            bOk = ParseInt(strValue, 1, 1 << 30, plan.m_dropReply.m_nEvery);
        else if (flag("--bad-lrc"))
            bOk = ParseList(strValue, plan.m_badLrc.m_setNumbers);
        else if (flag("--bad-lrc-every"))
            bOk = ParseInt(strValue, 1, 1 << 30, plan.m_badLrc.m_nEvery);
        else if (flag("--exception"))
            bOk = ParseList(strValue, plan.m_exception.m_setNumbers);
        else if (flag("--exception-every"))
            bOk = ParseInt(strValue, 1, 1 << 30, plan.m_exception.m_nEvery);
        else if (flag("--exception-code")) {
            int nCode = 0;
            // Code 0 is refused, and 255 is the largest value a byte holds.
            bOk = ParseInt(strValue, 1, 255, nCode);
            plan.m_byExceptionCode = static_cast<std::uint8_t>(nCode);
        } else if (flag("--split-gap"))
            bOk = ParseInt(strValue, 0, 1'000'000, plan.m_nSplitGapUs);
        else if (flag("--garbage"))
            bOk = ParseEscapes(strValue, plan.m_strGarbage);
        else if (flag("--corrupt-crc"))
            bOk = ParseCorruptCrc(strValue, plan);
        else {
            // Reached only by a name that is in TakesValue's table but has no branch here.
            strError = "unknown option " + strOption;
            return false;
        }
        if (!bOk) {
            // The message names both the option and its value, for example "bad value for --baud:
            // 40".
            strError = "bad value for " + strOption + ": " + strValue;
            return false;
        }
    }
    return true;
}
