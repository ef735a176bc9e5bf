// The generator as its Modbus link shows it: a handful of registers, storage areas of 128-word
// pages seen through a data window, function 3 and function 16, exception replies for what it
// does not offer. Everything else about the real device is left out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

using PageWords = std::array<std::uint16_t, 128>;

class CDeviceModel
{
public:
    static constexpr std::uint8_t kAddress = 1;
    static constexpr std::uint16_t kVersionRegister = 0x0007;
    static constexpr std::uint16_t kFrequency = 0x0F00;
    static constexpr std::uint16_t kArea = 0x0F01;
    static constexpr std::uint16_t kTransient = 0x0F02;
    static constexpr std::uint16_t kPreset = 0x0F03;
    static constexpr std::uint16_t kPage = 0x0F04;
    static constexpr std::uint16_t kTransferMode = 0x0F05;
    static constexpr std::uint16_t kWindow = 0x1000;
    static constexpr int kWindowWords = 128;
    static constexpr int kMaxCount = 128; // registers in one request

    // Modbus exception codes.
    static constexpr std::uint8_t kIllegalFunction = 1;
    static constexpr std::uint8_t kIllegalAddress = 2;
    static constexpr std::uint8_t kIllegalValue = 3;
    static constexpr std::uint8_t kDeviceFailure = 4;

    CDeviceModel();

    // Areas 1 ... 8 (sample tables), 17 ... 24 (preset blocks), 31 (calibration).
    static bool IsStorageArea(int nArea);

    // Answers one request (address, function code, data; no LRC). No reply for another address
    // or a broadcast (address 0), whose writes are still carried out as on a real slave.
    std::optional<std::vector<std::uint8_t>> Handle(std::span<const std::uint8_t> request);

    void SetFirmwareVersion(std::uint8_t byMajor, std::uint8_t byMinor);
    std::uint16_t Register(std::uint16_t wRegister) const;
    void SetRegister(std::uint16_t wRegister, std::uint16_t wValue);
    // A page never written reads erased (every word 0xFFFF).
    PageWords Page(std::uint16_t wPage) const;
    void SetPage(std::uint16_t wPage, const PageWords& words);
    const std::map<std::uint16_t, PageWords>& WrittenPages() const { return m_mapPages; }
    // Counts every change of the storage areas, so that a saver knows when to write.
    std::uint64_t StorageVersion() const { return m_nStorageVersion; }

    static std::vector<std::uint8_t> ExceptionReply(std::uint8_t byAddress, std::uint8_t byFunction,
                                                    std::uint8_t byCode);

private:
    std::vector<std::uint8_t> ReadHolding(std::span<const std::uint8_t> request);
    std::vector<std::uint8_t> WriteMultiple(std::span<const std::uint8_t> request);
    static bool IsReadable(std::uint16_t wRegister);
    static bool IsWritable(std::uint16_t wRegister);
    std::optional<std::uint8_t> CheckWrite(std::uint16_t wRegister, std::uint16_t wValue) const;
    std::uint16_t ReadOne(std::uint16_t wRegister) const;
    void WriteOne(std::uint16_t wRegister, std::uint16_t wValue);

    std::array<std::uint16_t, 8> m_awInfo{};    // 0x0000 ... 0x0007
    std::array<std::uint16_t, 6> m_awControl{}; // 0x0F00 ... 0x0F05
    std::map<std::uint16_t, PageWords> m_mapPages;
    std::uint64_t m_nStorageVersion = 0;
};
