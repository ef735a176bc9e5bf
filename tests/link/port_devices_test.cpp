// Windows port discovery: the descriptions SetupAPI returns are decoded, and an adapter whose
// bus-reported description names the generator is recognised and preselected although the
// driver describes it as "USB Serial Port".
#include "link/port_devices.h"

#include <gtest/gtest.h>

namespace {

// UTF-16LE bytes of the code units, as SetupAPI hands them over.
std::vector<std::uint8_t> Utf16(std::initializer_list<char16_t> units)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> Utf16(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        for (std::uint8_t byte : Utf16({unit}))
            bytes.push_back(byte);
    }
    return bytes;
}

struct DecodeCase
{
    const char* szName;
    std::vector<std::uint8_t> bytes;
    std::string strExpected;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTable, Utf8UpToTheFirstNul)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeDeviceString(c.bytes.data(), c.bytes.size()), c.strExpected);
}

INSTANTIATE_TEST_SUITE_P(
    PortDevices, DecodeTable,
    ::testing::Values(
        DecodeCase{"Terminated", Utf16(std::u16string_view(u"Quarvex 8\0", 10)), "Quarvex 8"},
        DecodeCase{"Unterminated", Utf16(u"COM12"), "COM12"},
        DecodeCase{"StopsAtTheFirstNul", Utf16(std::u16string_view(u"COM3\0COM4", 9)), "COM3"},
        DecodeCase{"Empty", {}, ""}, DecodeCase{"OnlyANul", Utf16({0}), ""},
        DecodeCase{"TwoAndThreeByteCharacters", Utf16(u"Prüfgerät µ€"),
                   "Pr\xC3\xBC"
                   "fger\xC3\xA4t \xC2\xB5\xE2\x82\xAC"},
        DecodeCase{"SurrogatePair", Utf16({u'A', 0xD83D, 0xDD0C, u'B'}),
                   "A\xF0\x9F\x94\x8C"
                   "B"},
        DecodeCase{"LoneHighSurrogate", Utf16({0xD83D, u'B'}),
                   "\xEF\xBF\xBD"
                   "B"},
        DecodeCase{"LoneLowSurrogate", Utf16({u'A', 0xDD0C}), "A\xEF\xBF\xBD"},
        DecodeCase{"OddLastByte", {'O', 0, 'K', 0, 'x'}, "OK\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.szName; });

AdapterRecord DriverRecord(const std::string& strPort)
{
    return AdapterRecord{kFtdiVendorId, kFt232ProductId, "FT1", "USB Serial Port", strPort};
}

TEST(PortDevices, TheBusDescriptionReplacesTheDriversOnTheSamePort)
{
    std::vector<AdapterRecord> arRecords = {DriverRecord("COM7"), DriverRecord("COM8"),
                                            DriverRecord("COM9"), DriverRecord("")};
    const std::vector<PortDevice> arDevices = {
        {"com7", "Quarvex generator"}, // Windows compares port names without regard to case
        {"COM8", ""},                  // the bus reported nothing: the driver's text stays
        {"COM1", "Other adapter"},     // no adapter on that port
        {"", "Nameless"},              // never matched to an adapter without a port
    };
    ApplyBusDescriptions(arRecords, arDevices);
    EXPECT_EQ(arRecords[0].m_strDescription, "Quarvex generator");
    EXPECT_EQ(arRecords[1].m_strDescription, "USB Serial Port");
    EXPECT_EQ(arRecords[2].m_strDescription, "USB Serial Port");
    EXPECT_EQ(arRecords[3].m_strDescription, "USB Serial Port");
}

class CRecordSource : public CAdapterSource
{
public:
    explicit CRecordSource(std::vector<AdapterRecord> arRecords) : m_arRecords(std::move(arRecords))
    {
    }
    std::vector<AdapterRecord> ListDevices() override { return m_arRecords; }
    std::string LookUpComPort(std::uint16_t, std::uint16_t, const std::string&) override
    {
        return {};
    }
    std::vector<PortChoice> PlainPorts() override { return ComPortEntries(); }

private:
    std::vector<AdapterRecord> m_arRecords;
};

// What the Windows program sees: two FT232 adapters the driver describes alike; the bus names
// the generator on COM9, which is then recognised and preselected over the remembered port.
TEST(PortDevices, TheGeneratorIsRecognisedByItsBusDescription)
{
    std::vector<AdapterRecord> arRecords = {DriverRecord("COM4"), DriverRecord("COM9")};
    for (const bool bApplied : {false, true}) {
        SCOPED_TRACE(bApplied);
        std::vector<AdapterRecord> arShown = arRecords;
        if (bApplied)
            ApplyBusDescriptions(arShown, {{"COM4", "FT232R USB UART"}, {"COM9", "Quarvex 8"}});
        CRecordSource source(arShown);
        const PortList list = DiscoverPorts(source, {}, PortId::FromIndex(3));
        ASSERT_GE(list.m_arEntries.size(), 2u);
        EXPECT_EQ(list.m_bGeneratorFound, bApplied);
        ASSERT_GE(list.m_nSelection, 0);
        const PortChoice& selected = list.m_arEntries[list.m_nSelection];
        EXPECT_EQ(selected.m_port.m_nIndex, bApplied ? 8 : 3);
        if (bApplied) {
            EXPECT_EQ(selected.m_strText, "Quarvex 8");
        }
    }
}

#ifdef _WIN32
// The SetupAPI walk itself, on the system the test runs on (wine has its own Ports devices):
// every device it keeps has a COM name, decoded whole.
TEST(PortDevices, TheSystemsPortDevicesHaveComNames)
{
    for (const PortDevice& device : ListPortDevices()) {
        SCOPED_TRACE(device.m_strPortName);
        EXPECT_EQ(device.m_strPortName.rfind("COM", 0), 0u);
        EXPECT_GT(ParsePortNumber(device.m_strPortName), 0);
    }
}
#endif

} // namespace
