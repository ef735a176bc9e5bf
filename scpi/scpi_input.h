// Cuts the bytes a client sends into program messages: lines ending in LF (a CR before it is
// dropped) whose definite-length blocks (#<digits><length><bytes>) may hold any byte, LF
// included. Bad input (a line or block over the limit, a byte that is not ASCII outside a
// block, a block header without its length, a block followed by more than its length says)
// gives one error and the rest of that line is skipped, so the next line is read afresh. At
// most the limit is held, however much a client sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

// A complete message, or an error of the input that stands in its place.
struct InputEvent
{
    std::string m_strMessage; // without its line end
    int m_nError = 0;         // 0: a message
    std::string m_strDetail;
};

class CScpiInput
{
public:
    static constexpr std::size_t kDefaultLimit = 16u * 1024u * 1024u; // bytes of one message

    explicit CScpiInput(std::size_t nLimit = kDefaultLimit) : m_nLimit(nLimit) {}

    // Takes the bytes as they arrived and appends every message they complete and every
    // error they show, in order.
    void Feed(std::string_view bytes, std::vector<InputEvent>& events);

    // Bytes of an unfinished message held (a client gone now would leave them unused).
    std::size_t Held() const { return m_strMessage.size(); }

private:
    enum class State
    {
        text,
        quoted,
        blockDigitCount,
        blockLength,
        blockBytes,
        afterBlock,
        skipping
    };

    std::size_t FeedOne(std::string_view bytes, std::size_t nPos, std::vector<InputEvent>& events);
    void Text(char ch, std::vector<InputEvent>& events);
    void BlockHeader(char ch, std::vector<InputEvent>& events);
    void AfterBlock(char ch, std::vector<InputEvent>& events);
    void EndMessage(std::vector<InputEvent>& events);
    void Fail(int nError, std::string strDetail, char ch, std::vector<InputEvent>& events);
    bool Append(char ch, std::vector<InputEvent>& events);

    std::size_t m_nLimit;
    State m_state = State::text;
    std::string m_strMessage;
    char m_chQuote = 0;
    int m_nLengthDigits = 0; // of the block header being read
    int m_nDigitsRead = 0;
    std::size_t m_nBlockLeft = 0; // length still to read, then bytes still to come
};

} // namespace scpi
