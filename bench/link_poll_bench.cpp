// The cost of one poll of the master on a port that streams data other than the generator's
// frames (a GPS receiver or a modem on the wrong port): lines of text without a ':', arriving
// as fast as a 115200 bit/s line brings them, after a megabyte of them has already arrived.
#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

// A port on which a fixed sentence arrives over and over, as much as the caller lets through.
class CStreamingPort : public CCommTransport
{
public:
    bool Open(const PortId&, int) override { return m_bOpen = true; }
    bool SetLine(int, bool, bool) override { return true; }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }
    std::int64_t Write(const std::uint8_t*, std::size_t nCount) override
    {
        return static_cast<std::int64_t>(nCount);
    }
    std::int64_t Pending() override { return static_cast<std::int64_t>(m_nPending); }
    std::int64_t Read(std::uint8_t* pData, std::size_t nCount) override
    {
        const std::size_t n = std::min(nCount, m_nPending);
        for (std::size_t i = 0; i < n; ++i, m_nNext = (m_nNext + 1) % m_strSentence.size())
            pData[i] = static_cast<std::uint8_t>(m_strSentence[m_nNext]);
        m_nPending -= n;
        return static_cast<std::int64_t>(n);
    }
    std::string ErrorText() const override { return {}; }

    void Arrive(std::size_t nBytes) { m_nPending += nBytes; }

private:
    const std::string m_strSentence =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::size_t m_nNext = 0;
    std::size_t m_nPending = 0;
    bool m_bOpen = false;
};

constexpr std::size_t kJunkBefore = 1'000'000;
constexpr std::size_t kBytesPerPoll = 12; // 1 ms of a 115200 bit/s line

void BM_PollOnAPortStreamingOtherData(benchmark::State& state)
{
    auto pPort = std::make_unique<CStreamingPort>();
    CStreamingPort& port = *pPort;
    CModBusMaster master(std::move(pPort));
    master.OpenAt(PortId::FromName("/dev/ttyS0"), 115200);
    CModbusRequest request(master);
    request.Read(1, 0x0F00, 6);
    for (std::size_t nSent = 0; nSent < kJunkBefore; nSent += 4096) {
        port.Arrive(4096);
        master.Poll();
    }
    for (auto _ : state) {
        port.Arrive(kBytesPerPoll);
        master.Poll();
        benchmark::DoNotOptimize(request.Check());
    }
    state.counters["bytes held"] = static_cast<double>(master.BytesWaiting());
}
BENCHMARK(BM_PollOnAPortStreamingOtherData)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
