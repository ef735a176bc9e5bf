// One program message taken apart: its units (separated by ";"), each a header and its
// parameters (separated by ","). A parameter is a definite-length block, a quoted string or
// a plain token (a number or a word); what it must be is the command's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scpi {

struct Parameter
{
    enum class Kind
    {
        token,  // 7, 50.5, 1E3, MAX, "50 HZ" (a number's unit after white space kept)
        block,  // #<digits><length><bytes>: the bytes
        quoted, // "text" or 'text': the text, doubled quotes made single
    };
    Kind m_kind = Kind::token;
    std::string m_strValue;
};

struct ProgramUnit
{
    std::string m_strHeader; // as sent, without the "?"; a leading ":" kept
    bool m_bQuery = false;
    std::vector<Parameter> m_arParameters;
    int m_nError = 0; // a syntax error found in this unit: it and the rest are not carried out
    std::string m_strDetail;
};

// The units of a message, up to and including the first one that could not be parsed.
std::vector<ProgramUnit> ParseMessage(std::string_view message);

// A header pattern of the command table: nodes separated by ":", each a mnemonic in its long
// form whose capitals are its short form, optional ones in brackets: "PRESet:[SELect]",
// "[SOURce]:FREQuency", "*IDN".
class CHeaderPattern
{
public:
    explicit CHeaderPattern(std::string_view pattern);

    // The header's nodes (without a leading ":") name this command, in either form of each
    // mnemonic, any case, optional nodes left out or given.
    bool Matches(const std::vector<std::string>& arNodes) const;

private:
    struct Node
    {
        std::string m_strLong;  // upper case
        std::string m_strShort; // upper case
        bool m_bOptional = false;
    };
    bool MatchFrom(std::size_t nPattern, const std::vector<std::string>& arNodes,
                   std::size_t nNode) const;

    std::vector<Node> m_arNodes;
};

// "PRES:sel" -> {"PRES", "SEL"} (upper case); "*idn" -> {"*IDN"}; a leading ":" is dropped.
std::vector<std::string> HeaderNodes(std::string_view header);

} // namespace scpi
