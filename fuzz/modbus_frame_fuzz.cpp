// Whatever arrives on the link, the master must stay inside its buffers: bytes are fed in chunks
// into a ring small enough to wrap and fill, parsed tick by tick, and every reply accessor is
// asked about the result.
#include "link/modbus_codec.h"
#include "link/modbus_master.h"

#include <algorithm>
#include <cstdlib>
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
    master.ReadRegisters(1, 0x1000, 128);

    std::string_view input(reinterpret_cast<const char*>(pData) + 2, nSize - 2);
    modbus::DecodeFrame(input);
    for (std::size_t nAt = 0; nAt < input.size() || master.RingWaiting() > 0;) {
        if (nAt < input.size()) {
            pLine->m_strIncoming.append(input.substr(nAt, nChunk));
            nAt += nChunk;
        }
        std::size_t nBefore = master.RingWaiting() + pLine->m_strIncoming.size();
        master.Poll();
        ++dwNow;
        Check(master.RingWaiting() < master.RingSize());
        for (std::uint16_t wCount : {0, 1, 6, 8, 128, 200}) {
            master.CheckReply(0, 3, 0x1000, wCount);
            master.CheckReply(1, 16, 0x0F05, wCount);
        }
        unsigned nSum = 0;
        for (std::uint8_t by : master.ReplyData())
            nSum += by;
        for (int i = -1; i <= 600; i += 7)
            nSum += master.ReplyRegister(i);
        Check(master.ReplyData().size() < CModBusMaster::kMaxDataBytes);
        // Every poll with bytes waiting must make progress or wait for more input.
        if (nAt >= input.size() && master.RingWaiting() + pLine->m_strIncoming.size() == nBefore)
            break;
        (void)nSum;
    }
    return 0;
}
