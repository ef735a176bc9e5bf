// The port choice: which adapters are offered, under which text and port, and which entry is
// preselected. Adapters come from a table, as the system would report them.
#include "link/port_discovery.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Serves fixed tables instead of the system. ListDevices and PlainPorts return copies of what was
// given, and LookUpComPort ignores vendor and product ids and answers by serial number alone, with
// an empty string for any serial not in the map.
class CTableSource : public CAdapterSource
{
public:
    CTableSource(std::vector<AdapterRecord> arDevices, std::vector<PortChoice> arPlain,
                 std::map<std::string, std::string> mapLookUp = {})
        : m_arDevices(std::move(arDevices)), m_arPlain(std::move(arPlain)),
          m_mapLookUp(std::move(mapLookUp))
    {
    }
    std::vector<AdapterRecord> ListDevices() override { return m_arDevices; }
    std::string LookUpComPort(std::uint16_t, std::uint16_t, const std::string& strSerial) override
    {
        auto it = m_mapLookUp.find(strSerial);
        return it == m_mapLookUp.end() ? std::string() : it->second;
    }
    std::vector<PortChoice> PlainPorts() override { return m_arPlain; }

private:
    std::vector<AdapterRecord> m_arDevices;
    std::vector<PortChoice> m_arPlain;
    std::map<std::string, std::string> m_mapLookUp;
};

// The records differ only in description, port and serial, because the vendor and product ids are
// always the FTDI and FT232 ones that discovery offers.
AdapterRecord Ft232(const std::string& strDescription, const std::string& strPort,
                    const std::string& strSerial = "FT1")
{
    return AdapterRecord{kFtdiVendorId, kFt232ProductId, strSerial, strDescription, strPort};
}

struct FillCase
{
    const char* szName;
    std::vector<AdapterRecord> arDevices;
    PortId remembered;
    // Each row names the adapter entries it expects, in order; the 256 plain COM entries are
    // checked separately after them.
    std::vector<std::string> arFirstTexts; // the adapter entries (COM entries follow)
    // The index of the preselected entry across the whole list, or -1 when nothing is preselected.
    int nSelection;
    PortId selectedPort;
    bool bGeneratorFound;
};

class FillTable : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FillTable, EntriesSelectionAndGenerator)
{
    const FillCase& c = GetParam();
    // The lookup can turn serial "LATE" into COM12. The "..\\LATE" mapping exists so that
    // SerialWithSeparator can show that such a serial is never looked up.
    CTableSource source(c.arDevices, ComPortEntries(), {{"LATE", "COM12"}, {"..\\LATE", "COM13"}});
    PortList list = DiscoverPorts(source, {}, c.remembered);
    // The plain ports always follow in full, so every row expects the adapters it names plus 256
    // entries. GeneratorOnCom7, for example, expects 1 + 256 = 257.
    ASSERT_EQ(list.m_arEntries.size(), c.arFirstTexts.size() + 256);
    for (std::size_t i = 0; i < c.arFirstTexts.size(); ++i)
        EXPECT_EQ(list.m_arEntries[i].m_strText, c.arFirstTexts[i]);
    EXPECT_EQ(list.m_arEntries[c.arFirstTexts.size()].m_strText, "COM1");
    EXPECT_EQ(list.m_arEntries.back().m_strText, "COM256");
    // The last COM entry, COM256, carries index 255, so a COM number maps to an index one lower.
    EXPECT_EQ(list.m_arEntries.back().m_port.m_nIndex, 255);
    EXPECT_EQ(list.m_nSelection, c.nSelection);
    if (c.nSelection >= 0) {
        EXPECT_EQ(list.m_arEntries[c.nSelection].m_port, c.selectedPort);
    }
    EXPECT_EQ(list.m_bGeneratorFound, c.bGeneratorFound);
}

// A default PortId stands for "nothing remembered". With no adapters, it leaves the selection at
// -1.
const PortId kNone;

// Worked rows: in GeneratorOnCom7 the generator on COM7 (index 6) is preselected at entry 0 over
// the remembered COM3. RememberedCom3 has no adapters, so its COM3 is plain entry 2. In
// OtherAdapterOnRememberedPort the remembered index 8 selects the Meter adapter at entry 1, not
// the plain COM9. In PortFromLookUp, "LATE" gives COM12, which is index 11. In PortUnknown the
// adapter is dropped, so the remembered index 1 selects plain entry 1, and the generator counts as
// not found.
INSTANTIATE_TEST_SUITE_P(
    Discovery, FillTable,
    ::testing::Values(
        FillCase{"GeneratorOnCom7",
                 {Ft232("Quarvex 8", "COM7")},
                 PortId::FromIndex(2),
                 {"Quarvex 8"},
                 0,
                 PortId::FromIndex(6),
                 true},
        FillCase{"OlderGeneratorName",
                 {Ft232("Orlenta PWG", "COM4")},
                 kNone,
                 {"Orlenta PWG"},
                 0,
                 PortId::FromIndex(3),
                 true},
        FillCase{"NameIsCaseSensitive",
                 {Ft232("QUARVEX", "COM4")},
                 kNone,
                 {"QUARVEX"},
                 0,
                 PortId::FromIndex(3),
                 false},
        FillCase{"RememberedCom3", {}, PortId::FromIndex(2), {}, 2, PortId::FromIndex(2), false},
        FillCase{"NothingRemembered", {}, kNone, {}, -1, kNone, false},
        FillCase{"OtherIdsNotListed",
                 {AdapterRecord{0x067B, 0x2303, "P", "Prolific", "COM5"},
                  AdapterRecord{kFtdiVendorId, 0x6015, "X", "FT231X", "COM6"}},
                 PortId::FromIndex(0),
                 {},
                 0,
                 PortId::FromIndex(0),
                 false},
        FillCase{"SamePortListedOnce",
                 {Ft232("First", "COM5", "A"), Ft232("Second", "COM5", "B")},
                 kNone,
                 {"First"},
                 0,
                 PortId::FromIndex(4),
                 false},
        FillCase{"OtherAdapterOnRememberedPort",
                 {Ft232("Cable", "COM2", "A"), Ft232("Meter", "COM9", "B")},
                 PortId::FromIndex(8),
                 {"Cable", "Meter"},
                 1,
                 PortId::FromIndex(8),
                 false},
        // The system did not give the port: the driver's records do, or the adapter is left out
        // (it cannot be opened, and must not stand for COM1).
        FillCase{"PortFromLookUp",
                 {Ft232("Quarvex", "", "LATE")},
                 kNone,
                 {"Quarvex"},
                 0,
                 PortId::FromIndex(11),
                 true},
        FillCase{"PortUnknown",
                 {Ft232("Quarvex", "", "NOWHERE")},
                 PortId::FromIndex(1),
                 {},
                 1,
                 PortId::FromIndex(1),
                 false},
        // A serial number that could lead the lookup elsewhere is not looked up.
        FillCase{"SerialWithSeparator",
                 {Ft232("Quarvex", "", "..\\LATE")},
                 kNone,
                 {},
                 -1,
                 kNone,
                 false}),
    [](const auto& info) { return std::string(info.param.szName); });

// Path-named ports take the place of COM numbers here. The caller's extras add both ports and
// adapters to what the source reports.
TEST(PortDiscoveryTest, PathNamedPortsAndCallerExtras)
{
    CTableSource source({Ft232("FT232R USB UART", "/dev/ttyUSB0")},
                        {{"/dev/ttyS0", PortId::FromName("/dev/ttyS0")},
                         {"/dev/ttyUSB0", PortId::FromName("/dev/ttyUSB0")}});
    DiscoveryExtras extras;
    extras.m_arPorts.push_back({"/dev/pts/4", PortId::FromName("/dev/pts/4")});
    extras.m_arPorts.push_back({"/dev/ttyS0", PortId::FromName("/dev/ttyS0")}); // already there

    PortList list = DiscoverPorts(source, extras, PortId::FromName("/dev/ttyUSB0"));
    // Four entries: the adapter on /dev/ttyUSB0, the plain /dev/ttyS0 and /dev/ttyUSB0, and the
    // extra /dev/pts/4. The second /dev/ttyS0 is not added again, although the plain entry for the
    // adapter's own path stays.
    ASSERT_EQ(list.m_arEntries.size(), 4u);
    EXPECT_EQ(list.m_arEntries[3].m_strText, "/dev/pts/4");
    // Both entry 0 and entry 2 are on the remembered path. The adapter entry is chosen.
    EXPECT_EQ(list.m_nSelection, 0) << "the adapter on the remembered path";
    // FindPortEntry gives the index of the entry on that port, or -1 for a port in no entry.
    EXPECT_EQ(FindPortEntry(list, PortId::FromName("/dev/pts/4")), 3);
    EXPECT_EQ(FindPortEntry(list, PortId::FromName("/dev/pts/9")), -1);

    // The in-process simulator offered as an adapter names the generator and wins.
    DevType sim;
    sim.m_strDescription = "Quarvex simulator";
    sim.m_strPortName = "/dev/pts/4";
    extras.m_arAdapters.push_back(sim);
    // The simulator adapter lands at entry 1, after the source's adapter. It is preselected over
    // the remembered /dev/ttyUSB0 because its description names the generator.
    list = DiscoverPorts(source, extras, PortId::FromName("/dev/ttyUSB0"));
    EXPECT_TRUE(list.m_bGeneratorFound);
    ASSERT_EQ(list.m_nSelection, 1);
    EXPECT_EQ(list.m_arEntries[1].m_port, PortId::FromName("/dev/pts/4"));
}

TEST(PortDiscoveryTest, PortNumbersAndRegistryKeys)
{
    // ParsePortNumber reads the number after "COM" wherever it appears. "COM-1" still gives 1, and
    // a name with no number gives 0.
    EXPECT_EQ(ParsePortNumber("COM17"), 17);
    EXPECT_EQ(ParsePortNumber("USB Serial Port (COM5)"), 5);
    EXPECT_EQ(ParsePortNumber("COM-1"), 1);
    EXPECT_EQ(ParsePortNumber("none"), 0);
    // PortFromName turns "COMn" into index n - 1. Names that are not "COM" plus digits give -1.
    EXPECT_EQ(PortFromName("COM10").m_nIndex, 9);
    EXPECT_EQ(PortFromName("COMX").m_nIndex, -1);
    EXPECT_EQ(PortFromName("/dev/ttyUSB3").m_nIndex, -1);
    // In the key, the serial's space becomes an underscore and an "A" follows it. The flag adds
    // the "Device Parameters" subkey.
    EXPECT_EQ(FtdiRegistryKey(0x0403, 0x6001, "AB 12", true),
              "VID_0403+PID_6001+AB_12A\\0000\\Device Parameters\\");
    EXPECT_EQ(FtdiRegistryKey(0x0403, 0x6001, "AB 12", false), "VID_0403+PID_6001+AB_12A\\0000\\");
}

} // namespace
