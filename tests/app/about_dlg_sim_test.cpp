// The About box reading the firmware version from the virtual generator over a real
// pseudo-terminal, with the master polled as the main dialog's tick polls it.
#include "app/about_dlg.h"
#include "app/dialog_template.h"
#include "link/frame_trace.h"
#include "link/modbus_master.h"
#include "link/serial_transport.h"
#include "qstring_printer.h"
#include "sim/pty_server.h"

#include <QFont>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int kDeadlineMs = 5000;
const QString kConnectText = "Connect Quarvex to get firmware version information.";

class AboutSimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.Open(error)) << error;
        ASSERT_TRUE(m_server.Start());
        m_trace.Attach(m_master);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "frame trace:\n" << m_trace.Format() << "requests:\n";
            for (const std::string& request : m_generator.DescribeLog())
                std::cerr << "  " << request << "\n";
        }
        m_master.Close();
        m_server.Close();
    }

    void OpenPort()
    {
        ASSERT_TRUE(m_master.OpenAt(PortId::FromName(m_server.SlavePath()), 115200))
            << m_master.LastError();
    }

    std::size_t Requests() const { return m_generator.RequestLog().size(); }

    // Ticks of the master's clock at which a request left.
    std::vector<std::uint32_t> SentAt() const
    {
        std::vector<std::uint32_t> ticks;
        for (const TraceEntry& entry : m_trace.Entries())
            if (entry.m_kind == TraceEntry::kSent)
                ticks.push_back(entry.m_dwTick);
        return ticks;
    }

    std::uint32_t m_dwNowMs = 5000; // the master's virtual clock, when a test sets it
    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    CModBusMaster m_master{std::make_unique<CSerialTransport>()};
    CFrameTrace m_trace;
    CAboutDlg m_dlg;
};

TEST_F(AboutSimFixture, ShowsTheFirmwareVersionOfTheGenerator)
{
    const struct
    {
        std::uint8_t major, minor;
        const char* text;
    } versions[] = {{1, 5, "Firmware version 1.5"}, {10, 12, "Firmware version 10.12"}};
    OpenPort();
    for (const auto& version : versions) {
        m_generator.WithModel(
            [&](CDeviceModel& model) { model.SetFirmwareVersion(version.major, version.minor); });
        m_generator.ClearLog();
        CAboutDlg dialog;
        dialog.SetModbus(&m_master);
        // The main dialog's tick: it polls the link, the box only sends and checks.
        QTimer mainTick;
        QObject::connect(&mainTick, &QTimer::timeout, [this] { m_master.Poll(); });
        mainTick.start(1);
        dialog.show();
        auto* label = FindControl<QLabel>(&dialog, 1209);
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == version.text; }, kDeadlineMs));
        EXPECT_EQ(dialog.VersionText(), version.text);
        EXPECT_EQ(m_generator.DescribeLog(), std::vector<std::string>{"R 0000 x8"});
        dialog.accept();
    }
}

// With a font half as large again (a 144 dpi screen without scaling) every text lies whole
// inside the box, before the version is read and after: the long first text once pushed the
// label out to the left, and the version that replaced it read "ware version 1.5".
TEST_F(AboutSimFixture, ALargeFontCutsNoTextBeforeOrAfterTheRead)
{
    m_generator.WithModel([](CDeviceModel& model) { model.SetFirmwareVersion(1, 5); });
    OpenPort();
    CAboutDlg dialog;
    QFont large = dialog.font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    dialog.setFont(large);
    dialog.SetModbus(&m_master);
    QTimer mainTick;
    QObject::connect(&mainTick, &QTimer::timeout, [this] { m_master.Poll(); });
    const auto textsWhole = [&dialog] {
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_TRUE(dialog.rect().contains(label->geometry())) << label->text().toStdString();
            EXPECT_GE(label->contentsRect().width(), needed) << label->text().toStdString();
        }
        const auto* ok = FindControl<QWidget>(&dialog, 1);
        EXPECT_TRUE(dialog.rect().contains(ok->geometry()));
    };
    dialog.show();
    textsWhole();
    mainTick.start(1);
    auto* label = FindControl<QLabel>(&dialog, 1209);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label->text() == "Firmware version 1.5"; }, kDeadlineMs));
    textsWhole();
    dialog.accept();
}

TEST_F(AboutSimFixture, SendsNothingWithoutAnOpenPort)
{
    m_dlg.SetModbus(&m_master);
    for (int tick = 0; tick < 50; ++tick)
        m_dlg.OnTimer();
    EXPECT_EQ(m_dlg.VersionText(), kConnectText);
    EXPECT_TRUE(m_master.LastFrame().empty());
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(AboutSimFixture, ResendsAboutEverySecondToAGeneratorThatNeverAnswers)
{
    m_generator.SetFaults([] {
        FaultPlan plan;
        plan.m_dropReply.m_nEvery = 1;
        return plan;
    }());
    OpenPort();
    m_master.SetClock([this] { return m_dwNowMs; }); // the link itself runs in real time
    m_dlg.SetModbus(&m_master);

    // 1 ms ticks: the read at once, then again whenever more than 1000 ms have passed.
    const std::uint32_t start = m_dwNowMs;
    for (; m_dwNowMs <= start + 3002; ++m_dwNowMs) {
        m_master.Poll();
        m_dlg.OnTimer();
    }
    EXPECT_EQ(SentAt(), (std::vector<std::uint32_t>{start, start + 1001, start + 2002}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Requests() >= 3; }, kDeadlineMs));
    EXPECT_EQ(m_generator.DescribeLog(), std::vector<std::string>(3, "R 0000 x8"));
    EXPECT_EQ(m_dlg.VersionText(), kConnectText);
}

// A refusal is final: the box names it instead of asking for a generator that is there, and
// asks no more.
TEST_F(AboutSimFixture, NamesARefusalOfTheReadAndStopsAsking)
{
    FaultPlan plan;
    plan.m_exception.m_nEvery = 1;
    plan.m_byExceptionCode = 2;
    m_generator.SetFaults(plan);
    OpenPort();
    m_master.SetClock([this] { return m_dwNowMs; });
    m_dlg.SetModbus(&m_master);
    const std::uint32_t start = m_dwNowMs;
    m_dlg.OnTimer(); // sends the read
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            m_master.Poll();
            m_dlg.OnTimer();
            return m_dlg.VersionText() != kConnectText;
        },
        kDeadlineMs));
    EXPECT_EQ(m_dlg.VersionText(), "Exception reply 2 (illegal data address)");
    for (m_dwNowMs = start; m_dwNowMs <= start + 3002; ++m_dwNowMs) {
        m_master.Poll();
        m_dlg.OnTimer();
    }
    EXPECT_EQ(SentAt().size(), 1u);
    EXPECT_EQ(m_generator.DescribeLog(), std::vector<std::string>{"R 0000 x8"});
}

} // namespace
