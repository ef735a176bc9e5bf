// Whatever arrives on the link, the master must stay inside its buffers: bytes are fed in chunks
// into a ring small enough to wrap and fill, parsed tick by tick, and handed to transactions
// of every shape, whose reply accessors are asked about the result.
#include "link/modbus_codec.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

class CFuzzTransport : public CCommTransport
{
public:
    std::string m_strIncoming;

    bool Open(const PortId&, int) override { return m_bOpen = true; }
    bool SetLine(int, bool, bool) override { return true; }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }
    std::int64_t Write(const std::uint8_t*, std::size_t nCount) override
    {
        return static_cast<std::int64_t>(nCount);
    }
    std::int64_t Pending() override { return static_cast<std::int64_t>(m_strIncoming.size()); }
    std::int64_t Read(std::uint8_t* pData, std::size_t nCount) override
    {
        std::size_t n = std::min(nCount, m_strIncoming.size());
        std::copy_n(m_strIncoming.begin(), n, pData);
        m_strIncoming.erase(0, n);
        return static_cast<std::int64_t>(n);
    }
    std::string ErrorText() const override { return {}; }

private:
    bool m_bOpen = false;
};

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    std::size_t nRingSize = 16 + 37 * static_cast<std::size_t>(pData[0]); // 16 ... 9451 bytes
    std::size_t nChunk = 1 + pData[1];
    auto pTransport = std::make_unique<CFuzzTransport>();
    CFuzzTransport* pLine = pTransport.get();
    CModBusMaster master(std::move(pTransport), nRingSize);
    std::uint32_t dwNow = 0;
    master.SetClock([&] { return dwNow; });
    master.SetTraceSink([](const TraceEntry&) {});
    master.OpenAt(PortId::FromIndex(0), 115200);
    // Reads from any address and writes, of several counts; each asks again once answered.
    std::deque<CModbusRequest> requests;
    const std::uint16_t awValues[200] = {};
    auto fnSend = [&](std::size_t nIndex) {
        const std::uint16_t wCount = std::array<std::uint16_t, 6>{0, 1, 6, 8, 128, 200}[nIndex / 2];
        if (nIndex % 2 == 0)
            requests[nIndex].Read(0, 0x1000, wCount);
        else
            requests[nIndex].Write(1, 0x0F05, {awValues, wCount});
    };
    for (std::size_t i = 0; i < 12; ++i) {
        requests.emplace_back(master, CModbusRequest::kNoAttemptLimit);
        fnSend(i);
    }

    std::string_view input(reinterpret_cast<const char*>(pData) + 2, nSize - 2);
    modbus::DecodeFrame(input);
    for (std::size_t nAt = 0; nAt < input.size() || master.BytesWaiting() > 0;) {
        if (nAt < input.size()) {
            pLine->m_strIncoming.append(input.substr(nAt, nChunk));
            nAt += nChunk;
        }
        std::size_t nBefore = master.BytesWaiting() + pLine->m_strIncoming.size();
        master.Poll();
        ++dwNow;
        Check(master.BytesWaiting() < nRingSize);
        unsigned nSum = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].Check() != RequestState::answered)
                continue;
            for (std::uint8_t by : requests[i].ReplyData())
                nSum += by;
            for (int nRegister = -1; nRegister <= 600; nRegister += 7)
                nSum += requests[i].Register(nRegister);
            Check(requests[i].ReplyData().size() < CModBusMaster::kMaxDataBytes);
            fnSend(i);
        }
        // Every poll with bytes waiting must make progress or wait for more input.
        if (nAt >= input.size() && master.BytesWaiting() + pLine->m_strIncoming.size() == nBefore)
            break;
        (void)nSum;
    }
    return 0;
}
