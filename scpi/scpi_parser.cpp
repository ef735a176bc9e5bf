#include "scpi/scpi_parser.h"

#include "scpi/scpi_errors.h"

#include <cctype>

namespace scpi {

namespace {

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r';
}

bool IsHeaderChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == ':' || ch == '*' ||
           ch == '?';
}

std::string Upper(std::string_view text)
{
    std::string strUpper(text);
    for (char& ch : strUpper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return strUpper;
}

// A program header: "*WORD" (common) or ":"-separated mnemonics, each a letter and then
// letters, digits or "_", optionally a leading ":".
bool IsValidHeader(std::string_view header)
{
    if (header.empty())
        return false;
    if (header.front() == '*')
        header.remove_prefix(1);
    else if (header.front() == ':')
        header.remove_prefix(1);
    if (header.empty())
        return false;
    bool bNodeStart = true;
    for (const char ch : header) {
        if (ch == ':') {
            if (bNodeStart)
                return false;
            bNodeStart = true;
            continue;
        }
        const bool bLetter = std::isalpha(static_cast<unsigned char>(ch)) != 0;
        if (bNodeStart ? !bLetter
                       : !(bLetter || std::isdigit(static_cast<unsigned char>(ch)) || ch == '_'))
            return false;
        bNodeStart = false;
    }
    return !bNodeStart;
}

class CUnitReader
{
public:
    explicit CUnitReader(std::string_view message) : m_message(message) {}

    bool AtEnd() const { return m_nPos >= m_message.size(); }

    // Reads one unit up to its ";" (taken) or the end. False: the unit was empty.
    bool Read(ProgramUnit& unit)
    {
        SkipSpace();
        if (AtEnd() || Peek() == ';') {
            if (!AtEnd())
                ++m_nPos;
            return false;
        }
        if (ReadHeader(unit))
            ReadParameters(unit);
        return true;
    }

private:
    char Peek() const { return m_message[m_nPos]; }

    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(Peek()))
            ++m_nPos;
    }

    bool Error(ProgramUnit& unit, int nError, std::string strDetail)
    {
        unit.m_nError = nError;
        unit.m_strDetail = std::move(strDetail);
        return false;
    }

    bool ReadHeader(ProgramUnit& unit)
    {
        const std::size_t nStart = m_nPos;
        while (!AtEnd() && IsHeaderChar(Peek()))
            ++m_nPos;
        std::string_view header = m_message.substr(nStart, m_nPos - nStart);
        if (!header.empty() && header.back() == '?') {
            unit.m_bQuery = true;
            header.remove_suffix(1);
        }
        unit.m_strHeader = std::string(header);
        if (!IsValidHeader(header))
            return Error(unit, kSyntaxError,
                         header.empty() ? "a header was expected" : "bad header");
        if (!AtEnd() && !IsSpace(Peek()) && Peek() != ';')
            return Error(unit, kSyntaxError, "bad character after the header");
        return true;
    }

    bool ReadParameters(ProgramUnit& unit)
    {
        SkipSpace();
        if (AtEnd() || Peek() == ';')
            return EndUnit();
        for (;;) {
            SkipSpace();
            Parameter parameter;
            if (!ReadParameter(unit, parameter))
                return false;
            unit.m_arParameters.push_back(std::move(parameter));
            SkipSpace();
            if (AtEnd() || Peek() == ';')
                return EndUnit();
            if (Peek() != ',')
                return Error(unit, kSyntaxError, "a \",\" or \";\" was expected");
            ++m_nPos;
        }
    }

    bool EndUnit()
    {
        if (!AtEnd())
            ++m_nPos; // the ";"
        return true;
    }

    bool ReadParameter(ProgramUnit& unit, Parameter& parameter)
    {
        if (AtEnd() || Peek() == ',' || Peek() == ';')
            return Error(unit, kSyntaxError, "a parameter is empty");
        if (Peek() == '#' && m_nPos + 1 < m_message.size() &&
            std::isdigit(static_cast<unsigned char>(m_message[m_nPos + 1])))
            return ReadBlock(unit, parameter);
        if (Peek() == '"' || Peek() == '\'')
            return ReadQuoted(unit, parameter);
        const std::size_t nStart = m_nPos;
        SkipToken();
        if (StartsLikeNumber(m_message[nStart]))
            TakeSpacedSuffix();
        parameter.m_strValue = std::string(m_message.substr(nStart, m_nPos - nStart));
        return true;
    }

    void SkipToken()
    {
        while (!AtEnd() && !IsSpace(Peek()) && Peek() != ',' && Peek() != ';')
            ++m_nPos;
    }

    static bool StartsLikeNumber(char ch)
    {
        return std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.';
    }

    // A number's unit may follow it after white space ("50 HZ"): it belongs to the parameter,
    // whose numeric rule reads it.
    void TakeSpacedSuffix()
    {
        std::size_t nWord = m_nPos;
        while (nWord < m_message.size() && IsSpace(m_message[nWord]))
            ++nWord;
        if (nWord == m_nPos || nWord >= m_message.size() ||
            !std::isalpha(static_cast<unsigned char>(m_message[nWord])))
            return;
        m_nPos = nWord;
        SkipToken();
    }

    bool ReadBlock(ProgramUnit& unit, Parameter& parameter)
    {
        const int nDigits = m_message[m_nPos + 1] - '0';
        if (nDigits == 0)
            return Error(unit, kBlockDataError, "a block of indefinite length");
        m_nPos += 2;
        if (m_message.size() - m_nPos < static_cast<std::size_t>(nDigits))
            return Error(unit, kBlockDataError, "the block's length is not given in full");
        std::size_t nLength = 0;
        for (int i = 0; i < nDigits; ++i) {
            const char ch = m_message[m_nPos++];
            if (!std::isdigit(static_cast<unsigned char>(ch)))
                return Error(unit, kBlockDataError, "the block's length is not given in full");
            nLength = nLength * 10 + static_cast<std::size_t>(ch - '0');
        }
        if (m_message.size() - m_nPos < nLength)
            return Error(unit, kBlockDataError, "the block is shorter than its length says");
        parameter.m_kind = Parameter::Kind::block;
        parameter.m_strValue = std::string(m_message.substr(m_nPos, nLength));
        m_nPos += nLength;
        return true;
    }

    bool ReadQuoted(ProgramUnit& unit, Parameter& parameter)
    {
        const char chQuote = m_message[m_nPos++];
        parameter.m_kind = Parameter::Kind::quoted;
        while (!AtEnd()) {
            const char ch = m_message[m_nPos++];
            if (ch != chQuote) {
                parameter.m_strValue += ch;
                continue;
            }
            if (AtEnd() || Peek() != chQuote)
                return true;
            parameter.m_strValue += ch; // a doubled quote stands for one
            ++m_nPos;
        }
        return Error(unit, kSyntaxError, "a string is not closed");
    }

    std::string_view m_message;
    std::size_t m_nPos = 0;
};

} // namespace

std::vector<ProgramUnit> ParseMessage(std::string_view message)
{
    std::vector<ProgramUnit> arUnits;
    CUnitReader reader(message);
    while (!reader.AtEnd()) {
        ProgramUnit unit;
        if (!reader.Read(unit))
            continue;
        const bool bFailed = unit.m_nError != 0;
        arUnits.push_back(std::move(unit));
        if (bFailed)
            break;
    }
    return arUnits;
}

std::vector<std::string> HeaderNodes(std::string_view header)
{
    std::vector<std::string> arNodes;
    if (!header.empty() && header.front() == ':')
        header.remove_prefix(1);
    while (!header.empty()) {
        const std::size_t nColon = header.find(':');
        arNodes.push_back(Upper(header.substr(0, nColon)));
        if (nColon == std::string_view::npos)
            break;
        header.remove_prefix(nColon + 1);
    }
    return arNodes;
}

CHeaderPattern::CHeaderPattern(std::string_view pattern)
{
    while (!pattern.empty()) {
        const std::size_t nColon = pattern.find(':');
        std::string_view mnemonic = pattern.substr(0, nColon);
        Node node;
        if (mnemonic.size() >= 2 && mnemonic.front() == '[' && mnemonic.back() == ']') {
            node.m_bOptional = true;
            mnemonic = mnemonic.substr(1, mnemonic.size() - 2);
        }
        node.m_strLong = Upper(mnemonic);
        for (const char ch : mnemonic)
            if (std::isupper(static_cast<unsigned char>(ch)) || ch == '*')
                node.m_strShort += ch;
        m_arNodes.push_back(std::move(node));
        if (nColon == std::string_view::npos)
            break;
        pattern.remove_prefix(nColon + 1);
    }
}

bool CHeaderPattern::Matches(const std::vector<std::string>& arNodes) const
{
    return MatchFrom(0, arNodes, 0);
}

bool CHeaderPattern::MatchFrom(std::size_t nPattern, const std::vector<std::string>& arNodes,
                               std::size_t nNode) const
{
    if (nPattern == m_arNodes.size())
        return nNode == arNodes.size();
    const Node& node = m_arNodes[nPattern];
    const bool bHere = nNode < arNodes.size() &&
                       (arNodes[nNode] == node.m_strLong || arNodes[nNode] == node.m_strShort);
    if (bHere && MatchFrom(nPattern + 1, arNodes, nNode + 1))
        return true;
    return node.m_bOptional && MatchFrom(nPattern + 1, arNodes, nNode);
}

} // namespace scpi
