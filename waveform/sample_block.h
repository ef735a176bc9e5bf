// The sample words that the generator plays for one preset: per instant, one word per channel
// in channel order; bits 15..12 the channel, bits 11..0 the sample value shifted right by 4.
// Held as 16-bit words; on the link each word goes high byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SampleBlock
{
public:
    static constexpr std::size_t kWordCount = 16384;      // room for the inrush sequence
    static constexpr std::size_t kPresetWordCount = 2048; // one normal + one transient cycle
    static constexpr std::size_t kWordsPerCycle = 1024;   // 128 instants x 8 channels

    std::uint16_t Word(std::size_t index) const { return m_arWords[index]; }
    void SetWord(std::size_t index, std::uint16_t word) { m_arWords[index] = word; }
    const std::array<std::uint16_t, kWordCount>& Words() const { return m_arWords; }

    // The first `count` words (at most kWordCount) as bytes, each word high byte first.
    std::vector<std::uint8_t> Bytes(std::size_t count) const;

private:
    // Words beyond those a synthesis writes keep what they held.
    std::array<std::uint16_t, kWordCount> m_arWords{};
};

// The word of one sample: channel in the top 4 bits, value (taken as unsigned 16-bit) >> 4.
std::uint16_t PackSampleWord(int channel, int value);

// How many words are sent for a preset: 16384 for the inrush preset, else 2048.
std::size_t SentWordCount(int preset);
