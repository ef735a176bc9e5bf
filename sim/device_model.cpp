#include "sim/device_model.h"

#include "link/modbus_codec.h"

namespace {

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t nAt)
{
    return static_cast<std::uint16_t>(bytes[nAt] << 8 | bytes[nAt + 1]);
}

void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t w)
{
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    bytes.push_back(static_cast<std::uint8_t>(w));
}

PageWords ErasedPage()
{
    PageWords words;
    words.fill(0xFFFF);
    return words;
}

} // namespace

CDeviceModel::CDeviceModel()
{
    SetFirmwareVersion(1, 5);
    m_awControl[kFrequency - kFrequency] = 60 * 128;
    m_awControl[kPreset - kFrequency] = 7; // no preset selected
}

bool CDeviceModel::IsStorageArea(int nArea)
{
    return (nArea >= 1 && nArea <= 8) || (nArea >= 17 && nArea <= 24) || nArea == 31;
}

void CDeviceModel::SetFirmwareVersion(std::uint8_t byMajor, std::uint8_t byMinor)
{
    m_awInfo[kVersionRegister] = static_cast<std::uint16_t>(byMajor << 8 | byMinor);
}

std::vector<std::uint8_t> CDeviceModel::ExceptionReply(std::uint8_t byAddress,
                                                       std::uint8_t byFunction, std::uint8_t byCode)
{
    return {byAddress, static_cast<std::uint8_t>(byFunction | modbus::kExceptionFlag), byCode};
}

std::optional<std::vector<std::uint8_t>> CDeviceModel::Handle(std::span<const std::uint8_t> request)
{
    if (request.size() < 2)
        return std::nullopt;
    std::uint8_t byAddress = request[0];
    std::uint8_t byFunction = request[1];
    if (byAddress == 0) {
        if (byFunction == modbus::kWriteMultipleRegisters)
            WriteMultiple(request);
        return std::nullopt;
    }
    if (byAddress != kAddress)
        return std::nullopt;
    if (byFunction == modbus::kReadHoldingRegisters)
        return ReadHolding(request);
    if (byFunction == modbus::kWriteMultipleRegisters)
        return WriteMultiple(request);
    return ExceptionReply(byAddress, byFunction, kIllegalFunction);
}

bool CDeviceModel::IsReadable(std::uint16_t wRegister)
{
    return wRegister <= kVersionRegister ||
           (wRegister >= kFrequency && wRegister <= kTransferMode) ||
           (wRegister >= kWindow && wRegister < kWindow + kWindowWords);
}

bool CDeviceModel::IsWritable(std::uint16_t wRegister)
{
    return (wRegister >= kFrequency && wRegister <= kTransferMode) ||
           (wRegister >= kWindow && wRegister < kWindow + kWindowWords);
}

std::vector<std::uint8_t> CDeviceModel::ReadHolding(std::span<const std::uint8_t> request)
{
    if (request.size() != 6)
        return ExceptionReply(request[0], request[1], kIllegalValue);
    std::uint16_t wStart = Word(request, 2);
    std::uint16_t wCount = Word(request, 4);
    if (wCount == 0 || wCount > kMaxCount)
        return ExceptionReply(request[0], request[1], kIllegalValue);
    for (std::uint32_t r = wStart; r < std::uint32_t{wStart} + wCount; ++r) {
        if (r > 0xFFFF || !IsReadable(static_cast<std::uint16_t>(r)))
            return ExceptionReply(request[0], request[1], kIllegalAddress);
    }
    // The byte count is 8 bits wide: a read of 128 registers answers with 0.
    std::vector<std::uint8_t> reply = {request[0], request[1],
                                       static_cast<std::uint8_t>(2 * wCount)};
    for (std::uint16_t i = 0; i < wCount; ++i)
        PutWord(reply, ReadOne(static_cast<std::uint16_t>(wStart + i)));
    return reply;
}

std::vector<std::uint8_t> CDeviceModel::WriteMultiple(std::span<const std::uint8_t> request)
{
    if (request.size() < 7)
        return ExceptionReply(request[0], request[1], kIllegalValue);
    std::uint16_t wStart = Word(request, 2);
    std::uint16_t wCount = Word(request, 4);
    if (wCount == 0 || wCount > kMaxCount || request[6] != static_cast<std::uint8_t>(2 * wCount) ||
        request.size() != 7 + 2u * wCount)
        return ExceptionReply(request[0], request[1], kIllegalValue);
    // Checked whole before anything is stored: a refused request changes nothing.
    for (std::uint16_t i = 0; i < wCount; ++i) {
        std::uint32_t r = std::uint32_t{wStart} + i;
        if (r > 0xFFFF || !IsWritable(static_cast<std::uint16_t>(r)))
            return ExceptionReply(request[0], request[1], kIllegalAddress);
        if (auto byCode = CheckWrite(static_cast<std::uint16_t>(r), Word(request, 7 + 2u * i)))
            return ExceptionReply(request[0], request[1], *byCode);
    }
    for (std::uint16_t i = 0; i < wCount; ++i)
        WriteOne(static_cast<std::uint16_t>(wStart + i), Word(request, 7 + 2u * i));
    std::vector<std::uint8_t> reply = {request[0], request[1]};
    PutWord(reply, wStart);
    PutWord(reply, wCount);
    return reply;
}

// Areas and pages must exist; the data window takes writes only for the area chosen in 0x0F01,
// which is how the generator knows which storage a transfer may change.
std::optional<std::uint8_t> CDeviceModel::CheckWrite(std::uint16_t wRegister,
                                                     std::uint16_t wValue) const
{
    if (wRegister == kArea && !IsStorageArea(wValue))
        return kIllegalValue;
    if (wRegister == kPage && !IsStorageArea(wValue >> 8))
        return kIllegalValue;
    if (wRegister >= kWindow &&
        (!IsStorageArea(Register(kArea)) || (Register(kPage) >> 8) != Register(kArea)))
        return kDeviceFailure;
    return std::nullopt;
}

std::uint16_t CDeviceModel::ReadOne(std::uint16_t wRegister) const
{
    if (wRegister >= kWindow) {
        auto it = m_mapPages.find(Register(kPage));
        return it == m_mapPages.end() ? 0xFFFF : it->second[wRegister - kWindow];
    }
    return Register(wRegister);
}

void CDeviceModel::WriteOne(std::uint16_t wRegister, std::uint16_t wValue)
{
    if (wRegister < kWindow) {
        SetRegister(wRegister, wValue);
        return;
    }
    auto [it, bNew] = m_mapPages.try_emplace(Register(kPage), ErasedPage());
    if (bNew || it->second[wRegister - kWindow] != wValue) {
        it->second[wRegister - kWindow] = wValue;
        ++m_nStorageVersion;
    }
}

std::uint16_t CDeviceModel::Register(std::uint16_t wRegister) const
{
    if (wRegister <= kVersionRegister)
        return m_awInfo[wRegister];
    if (wRegister >= kFrequency && wRegister <= kTransferMode)
        return m_awControl[wRegister - kFrequency];
    return 0xFFFF;
}

void CDeviceModel::SetRegister(std::uint16_t wRegister, std::uint16_t wValue)
{
    if (wRegister <= kVersionRegister)
        m_awInfo[wRegister] = wValue;
    else if (wRegister >= kFrequency && wRegister <= kTransferMode)
        m_awControl[wRegister - kFrequency] = wValue;
}

PageWords CDeviceModel::Page(std::uint16_t wPage) const
{
    auto it = m_mapPages.find(wPage);
    return it == m_mapPages.end() ? ErasedPage() : it->second;
}

void CDeviceModel::SetPage(std::uint16_t wPage, const PageWords& words)
{
    m_mapPages[wPage] = words;
    ++m_nStorageVersion;
}
