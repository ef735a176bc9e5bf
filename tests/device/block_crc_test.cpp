#include "device/block_crc.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BlockCrc, XmodemCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(ByteCrc(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)), 0x31C3);
    EXPECT_EQ(ByteCrc(nullptr, 0), 0x0000);
}

TEST(BlockCrc, WordsGoLowByteFirst)
{
    // "12345678" as words whose low byte is the earlier character.
    const std::uint16_t words[] = {0x3231, 0x3433, 0x3635, 0x3837};
    const auto* text = reinterpret_cast<const std::uint8_t*>("12345678");
    EXPECT_EQ(BlockCrc(words, 4), ByteCrc(text, 8));
    const std::uint16_t swapped[] = {0x3132, 0x3334, 0x3536, 0x3738};
    EXPECT_NE(BlockCrc(swapped, 4), ByteCrc(text, 8));
}

TEST(BlockCrc, CheckSkipsAbsentCrcAndFlagsMismatch)
{
    BlockBuffer buffer;
    FillAbsent(buffer);
    for (std::uint16_t i = 0; i < 10; ++i)
        buffer[i] = static_cast<std::uint16_t>(i * 1000);
    EXPECT_FALSE(CheckBlockCrc(buffer, 10).m_bCrcFailed); // word 10 is 0xFFFF: no CRC

    buffer[10] = BlockCrc(buffer.data(), 10);
    EXPECT_FALSE(CheckBlockCrc(buffer, 10).m_bCrcFailed);
    buffer[3] ^= 0x0100;
    EXPECT_TRUE(CheckBlockCrc(buffer, 10).m_bCrcFailed);
    EXPECT_FALSE(CheckBlockCrc(buffer, kBlockBufferWords).m_bCrcFailed); // no room for a CRC
}
