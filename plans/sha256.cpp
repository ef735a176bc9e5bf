#include "plans/sha256.h"

#include <nettle/sha2.h>

#include <array>

namespace {

std::string Hex(std::span<const std::uint8_t> digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(digest.size() * 2);
    for (const std::uint8_t by : digest) {
        strHex += kDigits[by >> 4];
        strHex += kDigits[by & 0x0F];
    }
    return strHex;
}

} // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return Hex(digest);
}

std::string Sha256Hex(std::string_view text)
{
    return Sha256Hex(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string SampleWordsSha256(const std::vector<std::uint16_t>& arWords)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(arWords.size() * 2);
    for (const std::uint16_t w : arWords) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return Sha256Hex(bytes);
}
