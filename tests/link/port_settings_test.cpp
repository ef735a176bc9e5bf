// The remembered port in the settings, and the system source's lookup of an adapter's port by
// its serial number.
#include "link/port_settings.h"
#include "link/system_adapter_source.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// An index port is stored in Settings/CommPort. A path port stores -1 there, with its path kept
// under CommPortPath, and that key is removed when an index port is saved. A value that is not a
// number loads as an invalid port.
TEST(PortSettingsTest, IndexAndPathPortsRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings settings(dir.filePath("quarvex.ini"), QSettings::IniFormat);
    EXPECT_FALSE(LoadRememberedPort(settings).IsValid()) << "nothing remembered yet";

    SaveRememberedPort(settings, PortId::FromName("/dev/ttyUSB1"));
    EXPECT_EQ(settings.value("Settings/CommPort").toInt(), -1);
    EXPECT_EQ(LoadRememberedPort(settings), PortId::FromName("/dev/ttyUSB1"));

    SaveRememberedPort(settings, PortId::FromIndex(6));
    EXPECT_EQ(settings.value("Settings/CommPort").toInt(), 6);
    EXPECT_FALSE(settings.contains("Settings/CommPortPath"));
    EXPECT_EQ(LoadRememberedPort(settings), PortId::FromIndex(6));

    settings.setValue("Settings/CommPort", "junk");
    EXPECT_FALSE(LoadRememberedPort(settings).IsValid());
}

#ifndef _WIN32
// The source is pointed at a by-id folder of its own. It finds the link whose name carries the
// serial, with the space written as an underscore, and returns the canonical path of the device
// behind it. The serial "AB 1", a prefix of "AB 12", and an empty serial both find nothing.
TEST(SystemAdapterSourceTest, LooksUpThePortBySerialNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile device(dir.filePath("ttyUSB7"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    QDir byId(dir.path());
    ASSERT_TRUE(byId.mkdir("by-id"));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB7"),
                            dir.filePath("by-id/usb-FTDI_Quarvex_AB_12-if00-port0")));

    CSystemAdapterSource source(dir.filePath("by-id").toStdString());
    EXPECT_EQ(source.LookUpComPort(0x0403, 0x6001, "AB 12"),
              QFileInfo(dir.filePath("ttyUSB7")).canonicalFilePath().toStdString());
    EXPECT_EQ(source.LookUpComPort(0x0403, 0x6001, "AB 1"), "");
    EXPECT_EQ(source.LookUpComPort(0x0403, 0x6001, ""), "");
}
#endif

} // namespace
