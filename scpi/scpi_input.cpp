#include "scpi/scpi_input.h"

#include "scpi/scpi_errors.h"

#include <algorithm>

namespace scpi {

namespace {

bool IsAscii(char ch)
{
    return static_cast<unsigned char>(ch) < 0x80;
}

} // namespace

void CScpiInput::Feed(std::string_view bytes, std::vector<InputEvent>& events)
{
    std::size_t nPos = 0;
    while (nPos < bytes.size())
        nPos = FeedOne(bytes, nPos, events);
}

// One byte, or for the bytes of a block (and a skipped line) as many as are there at once.
std::size_t CScpiInput::FeedOne(std::string_view bytes, std::size_t nPos,
                                std::vector<InputEvent>& events)
{
    switch (m_state) {
    case State::blockBytes: {
        const std::size_t nTake = std::min(m_nBlockLeft, bytes.size() - nPos);
        m_strMessage.append(bytes.substr(nPos, nTake));
        m_nBlockLeft -= nTake;
        if (m_nBlockLeft == 0)
            m_state = State::afterBlock;
        return nPos + nTake;
    }
    case State::skipping: {
        const std::size_t nEnd = bytes.find('\n', nPos);
        if (nEnd == std::string_view::npos)
            return bytes.size();
        m_state = State::text;
        return nEnd + 1;
    }
    case State::text:
    case State::quoted:
        Text(bytes[nPos], events);
        break;
    case State::blockDigitCount:
    case State::blockLength:
        BlockHeader(bytes[nPos], events);
        break;
    case State::afterBlock:
        AfterBlock(bytes[nPos], events);
        break;
    }
    return nPos + 1;
}

void CScpiInput::Text(char ch, std::vector<InputEvent>& events)
{
    if (ch == '\n') {
        EndMessage(events);
        return;
    }
    if (!IsAscii(ch)) {
        Fail(kSyntaxError, "a byte that is not ASCII", ch, events);
        return;
    }
    if (!Append(ch, events))
        return;
    if (m_state == State::quoted) {
        if (ch == m_chQuote)
            m_state = State::text;
    } else if (ch == '"' || ch == '\'') {
        m_chQuote = ch;
        m_state = State::quoted;
    } else if (ch == '#') {
        m_state = State::blockDigitCount;
    }
}

void CScpiInput::BlockHeader(char ch, std::vector<InputEvent>& events)
{
    if (m_state == State::blockDigitCount) {
        if (ch == '0') {
            Fail(kBlockDataError, "a block of indefinite length", ch, events);
            return;
        }
        if (ch < '1' || ch > '9') { // not a block: "#H1F" and the like are left to the parser
            m_state = State::text;
            Text(ch, events);
            return;
        }
        m_nLengthDigits = ch - '0';
        m_nDigitsRead = 0;
        m_nBlockLeft = 0;
        m_state = State::blockLength;
        Append(ch, events);
        return;
    }
    if (ch < '0' || ch > '9') {
        Fail(kBlockDataError, "the block's length is not given in full", ch, events);
        return;
    }
    if (!Append(ch, events))
        return;
    m_nBlockLeft = m_nBlockLeft * 10 + static_cast<std::size_t>(ch - '0');
    if (++m_nDigitsRead < m_nLengthDigits)
        return;
    if (m_nBlockLeft > m_nLimit - m_strMessage.size()) {
        Fail(kTooMuchData, "a block over " + std::to_string(m_nLimit) + " bytes", ch, events);
        return;
    }
    m_state = m_nBlockLeft == 0 ? State::afterBlock : State::blockBytes;
}

// A block ends where its length says: only spaces, the separators or the line end may follow.
void CScpiInput::AfterBlock(char ch, std::vector<InputEvent>& events)
{
    if (ch == '\n') {
        EndMessage(events);
        return;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ';' || ch == ',') {
        if (Append(ch, events) && (ch == ';' || ch == ','))
            m_state = State::text;
        return;
    }
    Fail(kBlockDataError, "more bytes follow the block than its length says", ch, events);
}

void CScpiInput::EndMessage(std::vector<InputEvent>& events)
{
    if (!m_strMessage.empty() && m_strMessage.back() == '\r')
        m_strMessage.pop_back();
    events.push_back({std::move(m_strMessage), kNoError, {}});
    m_strMessage.clear();
    m_state = State::text;
}

// The message so far is dropped; the rest of its line too, unless ch ended it.
void CScpiInput::Fail(int nError, std::string strDetail, char ch, std::vector<InputEvent>& events)
{
    events.push_back({{}, nError, std::move(strDetail)});
    m_strMessage.clear();
    m_strMessage.shrink_to_fit(); // a long line's memory goes back at once
    m_state = ch == '\n' ? State::text : State::skipping;
}

bool CScpiInput::Append(char ch, std::vector<InputEvent>& events)
{
    if (m_strMessage.size() >= m_nLimit) {
        Fail(kTooMuchData, "a line over " + std::to_string(m_nLimit) + " bytes", ch, events);
        return false;
    }
    m_strMessage += ch;
    return true;
}

} // namespace scpi
