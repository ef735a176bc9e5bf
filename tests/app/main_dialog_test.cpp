// The main dialog against the virtual generator on a real pseudo-terminal: start-up with and
// without a generator, device operations with their frames and status texts, the enabling
// rules, the data exchange, F4 and the calibration hand-back, Escape, About and the files.
#include "app/calibrate_dlg.h"
#include "app/default_calibration.h"
#include "app/dialog_template.h"
#include "app/enabling_rules.h"
#include "app/graph_view.h"
#include "app/main_dialog.h"
#include "app/port_combo_box.h"
#include "app/value_list.h"
#include "device/calibration_block.h"
#include "device/preset_block.h"
#include "device/register_map.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "modal_driver.h"
#include "qstring_printer.h"
#include "simulated_main_dialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kConnectText = "Connect Quarvex to get firmware version information.";

std::string Hex4(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The page register write and the data-window transfer of each page of an area.
std::vector<std::string> PageTransfers(int area, int pages, const char* transfer)
{
    std::vector<std::string> requests;
    for (int page = 0; page < pages; ++page) {
        requests.push_back("W 0F04=" + Hex4(PageNumber(area, page)));
        requests.push_back(transfer);
    }
    return requests;
}

std::vector<std::string> PageReads(int area, int pages)
{
    return PageTransfers(area, pages, "R 1000 x128");
}

std::vector<std::string> PageWrites(int area, int pages)
{
    return PageTransfers(area, pages, "W 1000 x128");
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Write Waveforms into preset 2 at 60 Hz with the calibration read: samples, then the block.
std::vector<std::string> WritePreset2Requests()
{
    return std::vector<std::string>{"W 0F05=0001", "W 0F01=0002", "W 0F00=1E00"} +
           PageWrites(2, kSamplePages) + std::vector<std::string>{"W 0F03=0001", "W 0F01=0012"} +
           PageWrites(18, kPresetBlockPages) + std::vector<std::string>{"W 0F05=0000"};
}

// Preset 2 read back as its button reads it.
std::vector<std::string> ReadPreset2Requests()
{
    return std::vector<std::string>{"W 0F05=0001", "W 0F03=0001"} +
           PageReads(18, kPresetBlockPages) + std::vector<std::string>{"W 0F05=0000"};
}

// The read-back of "Verify after write" of preset 2: its block as its button reads it, then
// the sample pages just written.
std::vector<std::string> VerifyPreset2Requests()
{
    std::vector<std::string> requests = ReadPreset2Requests();
    const std::vector<std::string> samples = PageReads(2, kSamplePages);
    requests.insert(requests.end() - 1, samples.begin(), samples.end()); // before 0F05=0000
    return requests;
}

class MainDialogTest : public SimulatedMainDialogTest
{
protected:
    void PrintWhatHappened() const override
    {
        SimulatedMainDialogTest::PrintWhatHappened();
        for (const QString& status : m_statuses)
            std::cerr << "status: " << status.toStdString() << "\n";
    }

    OperatorPrompts RecordingPrompts()
    {
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        prompts.fnSaveFile = [this](QWidget*, const FileDialogRequest& request) {
            m_fileRequests.push_back(request);
            return m_strFileAnswer;
        };
        prompts.fnOpenFile = prompts.fnSaveFile;
        prompts.fnConfirm = [this](QWidget*, const QString& question) {
            m_questions << question;
            if (m_fnWhileAsked)
                m_fnWhileAsked();
            return m_bConfirmAnswer;
        };
        prompts.fnCalibrationDialog = [this](QWidget* parent, CalibrationTable& cal) {
            ++m_nCalibrationDialogs;
            m_calibrationShown = cal;
            m_frequencyTextAtCalibration = Edit(1166)->text();
            m_statusAtCalibration = m_pDlg->Status();
            m_progressShownAtCalibration =
                m_pDlg->findChild<QProgressBar*>("progress")->isVisible();
            return m_fnCalibration ? m_fnCalibration(parent, cal) : false;
        };
        return prompts;
    }

    CMainDialog& Open(bool withGenerator, const PortId& preselected = {})
    {
        CMainDialog& dlg = Make(withGenerator, preselected);
        dlg.SetPrompts(RecordingPrompts());
        QObject::connect(&dlg, &CMainDialog::StatusChanged,
                         [this](const QString& status) { m_statuses << status; });
        dlg.show();
        return dlg;
    }

    // Opens the dialog on the generator and waits for the start-up read to end.
    CMainDialog& OpenOnGenerator()
    {
        CMainDialog& dlg = Open(true);
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(dlg.Status(), "Done");
        return dlg;
    }

    // The control the table of enabling rules names.
    QWidget* RuledControl(const EnablingEntry& entry) const
    {
        return m_pDlg->findChild<QWidget*>(QString::fromLatin1(entry.szObjectName));
    }

    // Walks the table of enabling rules: every operator control is enabled or disabled as asked
    // (the duration only without the inrush preset; Paste follows the copy buffer, its own
    // test's matter), and what only shows stays enabled.
    void ExpectOperatorInputs(bool enabled) const
    {
        const bool bInrush = m_pDlg->Definition().m_nPreset == 7;
        int nOperatorControls = 0;
        for (const EnablingEntry& entry : MainWindowEnablingRules()) {
            if (entry.rule == EnablingRule::idleWithCopy)
                continue;
            const QWidget* control = RuledControl(entry);
            ASSERT_NE(control, nullptr) << entry.szObjectName;
            bool expected = enabled;
            if (entry.rule == EnablingRule::alwaysOn)
                expected = true;
            else if (entry.rule == EnablingRule::idleNoInrush)
                expected = enabled && !bInrush;
            nOperatorControls += IsOperatorRule(entry.rule) ? 1 : 0;
            EXPECT_EQ(control->isEnabled(), expected) << entry.szObjectName;
        }
        EXPECT_GT(nOperatorControls, 30);
        ExpectEveryInputInTheRules();
    }

    // What the operator can start or change something with, found without the table: every
    // visible push button, radio, port box, edit that takes typing and the "Verify after
    // write" box. Each must be an operator control of the table, or the rules would leave it
    // usable while a transfer runs. The channel boxes only choose what is drawn, About and
    // Measurements only show.
    void ExpectEveryInputInTheRules() const
    {
        std::set<QString> operatorNames;
        std::set<QString> alwaysOnNames; // they only show: Measurements, the operation log
        for (const EnablingEntry& entry : MainWindowEnablingRules())
            (IsOperatorRule(entry.rule) ? operatorNames : alwaysOnNames)
                .insert(QString::fromLatin1(entry.szObjectName));
        for (QWidget* widget : m_pDlg->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            const auto* edit = qobject_cast<QLineEdit*>(widget);
            const bool input =
                (button != nullptr && !IsChannelBox(widget) &&
                 button->text() != "&About Quarvex..." && button->text() != "&Measurements...") ||
                (edit != nullptr && !edit->isReadOnly()) ||
                (qobject_cast<QComboBox*>(widget) != nullptr && !ChoosesWhatIsShown(widget));
            if (input && widget->isVisible() && !alwaysOnNames.count(widget->objectName())) {
                EXPECT_TRUE(operatorNames.count(widget->objectName()))
                    << widget->objectName().toStdString();
            }
        }
    }

    // The lists and the channel boxes stay usable while anything runs.
    void ExpectViewsUsable() const
    {
        for (const QWidget* view : m_pDlg->findChildren<CValueList*>())
            EXPECT_TRUE(view->isEnabled()) << view->objectName().toStdString();
        int nChannelBoxes = 0;
        for (const QWidget* box : m_pDlg->findChildren<QCheckBox*>()) {
            if (!IsChannelBox(box))
                continue;
            ++nChannelBoxes;
            EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        }
        EXPECT_EQ(nChannelBoxes, 8);
    }

    static bool IsChannelBox(const QWidget* widget)
    {
        const auto* box = qobject_cast<const QCheckBox*>(widget);
        return box != nullptr && box->text() != "&Verify after write";
    }

    // The unit of the lists' amplitudes and the channel of the spectrum beside the graphs only
    // choose how the definition is shown, like the channel boxes.
    static bool ChoosesWhatIsShown(const QWidget* widget)
    {
        return widget->objectName() == "harmonicUnits" || widget->objectName() == "spectrumChannel";
    }

    bool Enabled(int id) const { return FindControl<QWidget>(m_pDlg.get(), id)->isEnabled(); }
    bool Checked(int id) const
    {
        return FindControl<QAbstractButton>(m_pDlg.get(), id)->isChecked();
    }
    QString Caption1210() const { return FindControl<QGroupBox>(m_pDlg.get(), 1210)->title(); }
    QString VersionLabel(QWidget* about) const { return FindControl<QLabel>(about, 1209)->text(); }

    // Replaces the text as the operator's typing would, one change notification per key.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void StorePreset(int preset, const WaveformDefinition& def)
    {
        BlockBuffer buffer;
        FillAbsent(buffer);
        EncodePresetBlock(def, buffer);
        StorePages(PresetBlockArea(PresetArea(preset)), kPresetBlockPages, buffer);
    }

    void StorePages(int area, int pages, const BlockBuffer& buffer)
    {
        m_generator.WithModel([&](CDeviceModel& model) {
            for (int page = 0; page < pages; ++page) {
                PageWords words;
                std::copy_n(buffer.begin() + page * kPageWords, kPageWords, words.begin());
                model.SetPage(PageNumber(area, page), words);
            }
        });
    }

    std::vector<std::uint16_t> StoredWords(int area, int count)
    {
        std::vector<std::uint16_t> words;
        m_generator.WithModel([&](CDeviceModel& model) {
            for (int page = 0; page * kPageWords < count; ++page) {
                const PageWords stored = model.Page(PageNumber(area, page));
                words.insert(words.end(), stored.begin(), stored.end());
            }
        });
        words.resize(static_cast<std::size_t>(count));
        return words;
    }

    QStringList m_questions;
    bool m_bConfirmAnswer = false;
    std::function<void()> m_fnWhileAsked; // runs while a question is open
    QStringList m_statuses;
    QString m_strFileAnswer;
    std::vector<FileDialogRequest> m_fileRequests;
    std::function<bool(QWidget*, CalibrationTable&)> m_fnCalibration; // unset: Cancel
    int m_nCalibrationDialogs = 0;
    CalibrationTable m_calibrationShown;
    QString m_frequencyTextAtCalibration;
    QString m_statusAtCalibration;
    bool m_progressShownAtCalibration = true;
};

TEST_F(MainDialogTest, StartsWithoutAGeneratorReadyToEditAndSendsNothing)
{
    CMainDialog& dlg = Open(false);
    QCoreApplication::processEvents();
    ExpectOperatorInputs(true);
    EXPECT_FALSE(Enabled(1198)) << "Paste before any Copy";
    EXPECT_TRUE(dlg.Status().isEmpty());
    EXPECT_TRUE(FindControl<QLabel>(&dlg, 1013)->text().isEmpty());
    EXPECT_EQ(dlg.Definition().m_nPreset, -1);
    for (int id : {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1167})
        EXPECT_FALSE(Checked(id)) << id;
    EXPECT_EQ(Caption1210(), "Transient");
    EXPECT_EQ(Edit(1166)->text(), "60");
    EXPECT_EQ(Edit(1168)->text(), "1");
    EXPECT_EQ(Edit(1023)->text(), "120");
    EXPECT_EQ(Edit(1189)->text(), "55");
    EXPECT_EQ(Edit(1196)->text(), "1000");
    EXPECT_TRUE(dlg.TickRunning());
    EXPECT_FALSE(dlg.Modbus().IsOpen());
    EXPECT_TRUE(m_generator.RequestLog().empty());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(MainDialogTest, StartUpReadsCalibrationSelectionAndThePresetOfAGenerator)
{
    WaveformDefinition stored;
    stored.m_fFrequency = 50;
    stored.m_fV12Angle = 100;
    stored.m_fNormalScale[chV1][2] = 10;
    StorePreset(3, stored);
    m_generator.WithModel([](CDeviceModel& model) { model.SetRegister(0x0F03, 2); });

    CMainDialog& dlg = Open(true);
    EXPECT_TRUE(dlg.GeneratorFound());
    EXPECT_EQ(dlg.Status(), "Reading preset selection");
    ExpectOperatorInputs(false);
    ExpectViewsUsable();

    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Status(), "Done");
    EXPECT_EQ(m_statuses.front(), "Reading preset selection");
    EXPECT_TRUE(Checked(1019)) << "the radio of preset 3";
    EXPECT_EQ(dlg.Definition().m_nPreset, 3);
    EXPECT_EQ(Edit(1166)->text(), "50");
    EXPECT_EQ(Edit(1023)->text(), "100");
    EXPECT_EQ(FindControl<CValueList>(&dlg, 1187)->GetItemText(2, 1), "10.0/0.0\u00B0");
    EXPECT_FALSE(dlg.IsDefinitionModified()) << "read from the generator, it is held there";
    ExpectOperatorInputs(true);
    EXPECT_FALSE(dlg.findChild<QProgressBar*>("progress")->isVisible());
    EXPECT_EQ(m_generator.DescribeLog(),
              (PageReads(kCalibrationArea, kCalibrationBlockPages) +
               std::vector<std::string>{"R 0F00 x6", "W 0F05=0001", "W 0F03=0002"} +
               PageReads(19, kPresetBlockPages) + std::vector<std::string>{"W 0F05=0000"}));
}

// An action disables the control that has the focus: the focus waits aside and comes back when
// the action ends, and the view does not scroll to another control meanwhile (the window
// opened scrolled down to "Measurements..." when it was smaller than its contents).
TEST_F(MainDialogTest, TheFocusAndTheViewStayWhereTheyWereThroughAnAction)
{
    CMainDialog& dlg = Open(true);
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(WaitIdle());
    const QScrollBar* scroll = dlg.findChild<QScrollArea*>("body")->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the window must be smaller than its contents";
    EXPECT_EQ(dlg.focusWidget(), FindControl<QWidget>(&dlg, 1011)) << "the port";
    EXPECT_EQ(scroll->value(), 0);

    auto* write = FindControl<QPushButton>(&dlg, 1012);
    write->setFocus();
    Click(1012);
    ASSERT_TRUE(dlg.Sequencer().IsBusy());
    EXPECT_EQ(dlg.focusWidget(), &dlg) << "the window holds it";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.focusWidget(), write);
    EXPECT_EQ(scroll->value(), 0);

    // Space chooses the preset the arrow moved to; its read sets the focus aside, and the focus
    // ends on the preset selected.
    QWidget* none = FindControl<QWidget>(&dlg, 1016);
    none->setFocus();
    QTest::keyClick(none, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Definition().m_nPreset, 1);
    EXPECT_EQ(dlg.focusWidget(), FindControl<QWidget>(&dlg, 1017));
}

// The preset block of the reset definition with the V12 angle typed as 90, worked out word by
// word from the block's layout: reals as (x + 0.005) x 100 truncated (the subcycle frequency
// x 10), the tables channel-major, and the CRC-16/XMODEM of words 0 ... 2069 fed low byte
// first (worked out with Python's binascii.crc_hqx).
std::vector<std::uint16_t> ResetBlockWithV12At90()
{
    std::vector<std::uint16_t> words(2071, 0x0000);
    for (int channel : {0, 1, 2, 4, 5, 6}) { // V1 V2 V3 I1 I2 I3: fundamental at 100 %
        words[64 * channel] = 0x2710;        // normal scale
        words[512 + 64 * channel] = 0x2710;  // transient scale
    }
    words[1024] = 0x2328; // V12 angle 90
    words[1025] = 0x2EE0; // V23 angle 120
    words[1029] = 0x2EE0; // transient V12 angle 120
    words[1030] = 0x2EE0; // transient V23 angle 120
    words[1034] = 0x1770; // frequency 60 Hz
    words[1035] = 0x0001; // one transient cycle
    words[2062] = 0x2710; // normal level 100
    words[2063] = 0x2710; // transient level 100
    words[2064] = 0x2710; // subcycle frequency 1000 Hz, x 10
    words[2065] = 0x0BB8; // subcycle amplitude 30
    words[2066] = 0x0032; // subcycle duration 0.5
    words[2067] = 0x015E; // subcycle delay 3.5
    words[2070] = 0xF69D; // CRC
    return words;
}

TEST_F(MainDialogTest, WriteWaveformsSendsSamplesAndBlockWithADotPerPage)
{
    OpenOnGenerator();
    Click(1018); // preset 2
    ASSERT_TRUE(WaitIdle());
    Type(Edit(1023), "90");
    m_generator.ClearLog();
    m_statuses.clear();

    Click(1012);
    ExpectOperatorInputs(false);
    ExpectViewsUsable();
    // A double click on a list row while the transfer runs opens nothing: the real dialog's
    // guard, not a stand-in.
    CModalDriver noValueDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    emit FindControl<CValueList>(m_pDlg.get(), 1187)->cellDoubleClicked(2, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(noValueDialog.Ran()) << "a value dialog opened while a transfer runs";
    EXPECT_TRUE(m_pDlg->findChild<QProgressBar*>("progress")->isVisible());
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(m_generator.DescribeLog(), WritePreset2Requests());
    QStringList expected;
    for (int dots = 0; dots <= 31; ++dots)
        expected << "Sending waveform data" + QString(dots, '.');
    expected << "Done";
    EXPECT_EQ(m_statuses, expected);
    ExpectOperatorInputs(true);
    EXPECT_FALSE(m_pDlg->findChild<QProgressBar*>("progress")->isVisible());

    EXPECT_EQ(m_pDlg->Definition().m_fV12Angle, 90);
    EXPECT_EQ(StoredWords(18, 2071), ResetBlockWithV12At90());
}

TEST_F(MainDialogTest, InrushPresetRetitlesTheTransientGroupAndDisablesTheDuration)
{
    OpenOnGenerator();
    const struct
    {
        int radio;
        const char* caption;
        bool durationEnabled;
    } cases[] = {{1167, "Inrush", false}, {1017, "Transient", true}, {1016, "Transient", true}};
    for (const auto& step : cases) {
        Click(step.radio);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_pDlg->Status(), "Done");
        EXPECT_EQ(Caption1210(), step.caption) << step.radio;
        int nDurationControls = 0;
        for (const EnablingEntry& entry : MainWindowEnablingRules()) {
            if (entry.rule != EnablingRule::idleNoInrush)
                continue;
            ++nDurationControls;
            EXPECT_EQ(RuledControl(entry)->isEnabled(), step.durationEnabled)
                << step.radio << " " << entry.szObjectName;
        }
        EXPECT_EQ(nDurationControls, 3) << "the duration, its edit and its unit";
        EXPECT_TRUE(Enabled(1169)) << "Trigger";
    }
}

TEST_F(MainDialogTest, PasteWaitsForCopyAndLoadsNeverStoreHalfShownValues)
{
    CMainDialog& dlg = Open(false);
    EXPECT_FALSE(Enabled(1198));
    Type(Edit(1023), "100");
    Edit(1166)->setText("50");
    Click(1197); // Copy
    EXPECT_TRUE(Enabled(1198));

    m_bConfirmAnswer = true; // the typed angle and frequency are in no file
    Click(1199);             // Reset
    EXPECT_EQ(Edit(1023)->text(), "120");
    EXPECT_EQ(Edit(1166)->text(), "60");

    // Paste shows the angles before the frequency: a store set off by showing them would
    // read the old frequency back over the pasted one.
    Click(1198);
    EXPECT_EQ(Edit(1023)->text(), "100");
    EXPECT_EQ(Edit(1166)->text(), "50");
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50);
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 100);
}

TEST_F(MainDialogTest, TypingAnAngleRecomputesWithoutReformattingTheEdit)
{
    CMainDialog& dlg = Open(false);
    auto* normal = FindControl<CGraphView>(&dlg, 1175);
    const std::vector<double> before = normal->Plot().Points(chV2);

    Type(Edit(1023), "90.6");
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 90.6);
    EXPECT_EQ(Edit(1023)->text(), "90.6");
    EXPECT_NE(normal->Plot().Points(chV2), before);
    EXPECT_EQ(normal->Plot().Points(chV2).size(), before.size());

    // Enter runs the hidden default button: read, recompute and show; the dialog stays.
    QTest::keyClick(Edit(1023), Qt::Key_Return);
    EXPECT_EQ(Edit(1023)->text(), "91");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);

    Type(Edit(1166), "50");
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50) << "a typed frequency is an edit as typed";
    QTest::keyClick(Edit(1166), Qt::Key_Enter);
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50);
    EXPECT_TRUE(dlg.isVisible());
}

// "CRC Error" is a message box the moment the preset's block fails its CRC the second time,
// while the read still runs; what the block held is still taken into the editor.
TEST_F(MainDialogTest, ACrcErrorIsShownAsItHappensAndThePresetReadStillEndsDone)
{
    CMainDialog& dlg = Open(true);
    ASSERT_TRUE(WaitIdle());
    FaultPlan plan;
    plan.m_nCorruptCrcArea = 16 + 3; // preset 3's block
    plan.m_nCorruptCrcReads = 2;
    m_generator.SetFaults(plan);
    bool bBusyAtMessage = false;
    OperatorPrompts prompts = RecordingPrompts();
    prompts.fnMessageBox = [this, &bBusyAtMessage](QWidget*, const QString& text) {
        m_messages << text;
        bBusyAtMessage = m_pDlg->Sequencer().IsBusy();
    };
    dlg.SetPrompts(prompts);

    Click(1019); // the radio of preset 3
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_messages, QStringList{"CRC Error"});
    EXPECT_TRUE(bBusyAtMessage) << "shown as it happens, not with the outcome";
    EXPECT_EQ(dlg.Status(), "Done");
    EXPECT_EQ(dlg.Definition().m_nPreset, 3);
    EXPECT_FALSE(dlg.IsDefinitionModified()) << "read from the generator, it is held there";
    ExpectOperatorInputs(true);
}

// A write on a port opened anew reads the calibration first, and the views take it in; what
// was typed stays the operator's edit, held in no file, so the definition is still modified.
TEST_F(MainDialogTest, TheCalibrationAWriteReadsFirstLeavesTheTypedValuesTheOperatorsEdit)
{
    CMainDialog& dlg = OpenOnGenerator();
    Click(CMainDialog::IDC_REFRESH); // the port closed: the calibration is read again
    m_generator.ClearLog();
    Type(Edit(1166), "50");
    Click(CMainDialog::IDC_WRITE_WAVEFORMS);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(m_generator.DescribeLog().empty());
    EXPECT_EQ(m_generator.DescribeLog().front(), PageReads(kCalibrationArea, 1).front());
    EXPECT_EQ(dlg.Status(), "Done");
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50);
    EXPECT_TRUE(dlg.IsDefinitionModified()) << "a write saves no file";
}

// Set sends the frequency typed; the editor takes it in as Enter does (views, history).
TEST_F(MainDialogTest, SetSendsTheTypedFrequencyAndTheEditorFollowsIt)
{
    CMainDialog& dlg = Open(true);
    ASSERT_TRUE(WaitIdle());
    m_generator.ClearLog();
    EXPECT_FALSE(dlg.CanUndo());

    Type(Edit(1166), "50");
    Click(CMainDialog::IDC_SET);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_generator.DescribeLog(), std::vector<std::string>{"W 0F00=1900"});
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50);
    EXPECT_TRUE(dlg.CanUndo()) << "the frequency typed is a step of the history";
    EXPECT_EQ(dlg.Status(), "Done");
    ExpectOperatorInputs(true);
}

TEST_F(MainDialogTest, UnreadableNumbersPromptAndKeepWhatIsBoundAfterThem)
{
    const struct
    {
        int badEdit;
        const char* text;
        const char* prompt;
        double frequency; // after the store
    } cases[] = {{1166, "abc", "Enter a number.", 55},
                 {1166, "inf", "Enter a number.", 55},
                 {1168, "x1", "Enter an integer.", 55}};
    for (const auto& test : cases) {
        m_messages.clear();
        CMainDialog& dlg = Open(false);
        Edit(1166)->setText("55");
        Edit(test.badEdit)->setText(test.text);
        FindControl<QAbstractButton>(&dlg, 1179)->setChecked(false); // V1 no longer shown
        Type(Edit(1024), "33"); // typed: the angle goes in, and nothing is asked about the others
        EXPECT_TRUE(m_messages.isEmpty()) << test.text;
        Click(CMainDialog::IDC_MAKE_WAVEFORM); // Enter: the store of every control

        EXPECT_EQ(m_messages.value(0), test.prompt) << test.text;
        EXPECT_EQ(dlg.Definition().m_fV23Angle, 33) << "angles come first";
        EXPECT_EQ(dlg.Definition().m_fFrequency, test.frequency) << test.text;
        EXPECT_EQ(dlg.Definition().m_nTransientCycles, 1) << test.text;
        EXPECT_EQ(dlg.ShowFlags().m_bShowChannel[chV1], 1) << "bound after the failure";
        EXPECT_EQ(dlg.focusWidget(), Edit(test.badEdit)) << test.text;
    }
}

TEST_F(MainDialogTest, F4ReadsTheCalibrationOnReleaseAndKeepsATypedFrequency)
{
    OpenOnGenerator();
    CalibrationTable held;
    held.m_nOffset[chV3] = 7;
    held.m_fAmplitude[chI1][0] = 1.25;
    held.m_fPhase[chV2][4] = -3.5;
    BlockBuffer buffer;
    FillAbsent(buffer);
    EncodeCalibrationBlock(held, buffer);
    StorePages(kCalibrationArea, kCalibrationBlockPages, buffer);
    DecodeCalibrationBlock(buffer, held); // as the generator's words carry it
    m_generator.ClearLog();
    Edit(1166)->setText("50"); // typed, not yet Set: an edit of the definition all the same

    QTest::keyPress(m_pDlg.get(), Qt::Key_F4);
    QTest::qWait(50); // some ticks with the key held
    EXPECT_TRUE(m_generator.RequestLog().empty());
    EXPECT_EQ(m_nCalibrationDialogs, 0);

    QTest::keyRelease(m_pDlg.get(), Qt::Key_F4);
    ASSERT_TRUE(WaitFor([this] { return m_nCalibrationDialogs == 1; }));
    EXPECT_EQ(m_calibrationShown, held);
    EXPECT_EQ(m_frequencyTextAtCalibration, "50");
    EXPECT_EQ(m_statusAtCalibration, "Done");
    EXPECT_FALSE(m_progressShownAtCalibration) << "no bar beside \"Done\"";
    EXPECT_EQ(m_pDlg->Definition().m_fFrequency, 50);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_pDlg->Status(), "Done");
    EXPECT_TRUE(m_statuses.contains("Reading calibration"));
    EXPECT_EQ(m_generator.DescribeLog(), (PageReads(kCalibrationArea, kCalibrationBlockPages)));
    EXPECT_EQ(m_pDlg->Calibration(), held) << "Cancel keeps the table read";
    ExpectOperatorInputs(true);
}

TEST_F(MainDialogTest, ResetCalDataThenOkWritesTheDefaultCalibration)
{
    OpenOnGenerator();
    m_fnCalibration = [this](QWidget* parent, CalibrationTable& cal) {
        CalibrateDlg dialog(parent);
        dialog.SetTable(cal);
        dialog.SetMessageBox([this](QWidget*, const QString& text) { m_messages << text; });
        dialog.show();
        FindControl<QPushButton>(&dialog, 1208)->click();
        dialog.accept();
        if (dialog.result() != QDialog::Accepted)
            return false;
        cal = dialog.Table();
        return true;
    };
    m_generator.ClearLog();
    Click(1191); // the hidden Calibrate button, as F4
    ASSERT_TRUE(WaitFor([this] { return m_nCalibrationDialogs == 1; }));
    ASSERT_TRUE(WaitIdle());

    CalibrationTable expected;
    SetDefaultCalibration(expected);
    EXPECT_EQ(m_pDlg->Status(), "Done");
    EXPECT_TRUE(m_statuses.contains("Writing calibration"));
    EXPECT_EQ(m_pDlg->Calibration(), expected);
    EXPECT_EQ(m_generator.DescribeLog(), (PageReads(kCalibrationArea, kCalibrationBlockPages) +
                                          std::vector<std::string>{"W 0F05=0001", "W 0F01=001F"} +
                                          PageWrites(kCalibrationArea, kCalibrationBlockPages) +
                                          std::vector<std::string>{"W 0F05=0000"}));
    // The default table's words worked out from its description: channel c from word 129 c, its
    // offset, then factor and correction of each slot as x x 1000 rounded half away from zero
    // (a negative value is the mirror of its magnitude); the CRC-16/XMODEM of words 0 ... 1031,
    // low byte first (Python's binascii.crc_hqx over the whole default table), covers every
    // word not listed.
    const std::vector<std::uint16_t> stored = StoredWords(kCalibrationArea, 1033);
    const struct
    {
        int index;
        std::uint16_t word;
    } words[] = {
        {0, 0x0000},    // V1 offset
        {1, 0x03E8},    // V1 fundamental factor 1.000
        {2, 0x0000},    // V1 fundamental correction 0
        {4, 0xD120},    // V1 slot 1 correction -12: -12000
        {13, 0x040E},   // V1 slot 6 factor 1.038
        {99, 0x0DAC},   // V1 slot 49 factor 3.500
        {516, 0x0000},  // I1 offset
        {517, 0x03F5},  // I1 fundamental factor 1.013
        {518, 0x8300},  // I1 fundamental correction -32: -32000
        {615, 0x2BC0},  // I1 slot 49 factor 11.200
        {1030, 0x03E8}, // IN slot 63 factor 1.000
        {1031, 0xC950}, // IN slot 63 correction -14: -14000
        {1032, 0xF179}, // CRC
    };
    for (const auto& w : words)
        EXPECT_EQ(stored[w.index], w.word) << w.index;
}

TEST_F(MainDialogTest, F4PressedWhileTheCalibrationDialogIsOpenRereadsOnlyAfterCancel)
{
    const struct
    {
        const char* close;
        bool ok;
        int dialogs;
        std::vector<std::string> requests;
    } closes[] = {
        {"Cancel", false, 2,
         PageReads(kCalibrationArea, kCalibrationBlockPages) +
             PageReads(kCalibrationArea, kCalibrationBlockPages)},
        {"OK", true, 1,
         PageReads(kCalibrationArea, kCalibrationBlockPages) +
             std::vector<std::string>{"W 0F05=0001", "W 0F01=001F"} +
             PageWrites(kCalibrationArea, kCalibrationBlockPages) +
             std::vector<std::string>{"W 0F05=0000"}},
    };
    OpenOnGenerator();
    for (const auto& close : closes) {
        m_nCalibrationDialogs = 0;
        // The first dialog sees F4 pressed and released while it is open, then closes.
        m_fnCalibration = [this, &close](QWidget*, CalibrationTable& cal) {
            if (m_nCalibrationDialogs > 1)
                return false;
            QTest::keyPress(m_pDlg.get(), Qt::Key_F4);
            QTest::keyRelease(m_pDlg.get(), Qt::Key_F4);
            cal.m_nOffset[chI2] = 9;
            return close.ok;
        };
        m_generator.ClearLog();
        Click(1191);
        ASSERT_TRUE(WaitFor([this, &close] {
            return m_nCalibrationDialogs >= close.dialogs && !m_pDlg->Sequencer().IsBusy();
        })) << close.close;
        EXPECT_EQ(m_nCalibrationDialogs, close.dialogs) << close.close;
        EXPECT_FALSE(m_pDlg->Sequencer().IsCalibrateDeferred()) << close.close;
        EXPECT_FALSE(m_pDlg->IsF4Down()) << close.close << ": a press left for a later tick";
        EXPECT_EQ(m_generator.DescribeLog(), close.requests) << close.close;
        EXPECT_EQ(m_pDlg->Calibration().m_nOffset[chI2], close.ok ? 9 : 0) << close.close;
        EXPECT_EQ(m_pDlg->Status(), "Done") << close.close;
    }
}

TEST_F(MainDialogTest, EscapeOrTheCloseBoxInTheMiddleOfAWriteEndTheProgramWithThePortClosed)
{
    const struct
    {
        const char* way;
        std::function<void(QDialog&)> end;
    } ways[] = {{"Escape", [](QDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }},
                {"close box", [](QDialog& dlg) { dlg.close(); }}};
    for (const auto& way : ways) {
        CMainDialog& dlg = OpenOnGenerator();
        Click(1018);
        ASSERT_TRUE(WaitIdle());
        // Replies that take a little time, as on a real line, so that the event loop runs
        // between the pages; the operator's action arrives through it once a few pages have
        // gone out.
        FaultPlan slow;
        slow.m_nDelayMs = 2;
        m_generator.SetFaults(slow);
        bool ended = false;
        QObject::connect(&dlg, &CMainDialog::StatusChanged, [&](const QString& status) {
            if (!ended && status.endsWith(".....")) {
                ended = true;
                QTimer::singleShot(0, &dlg, [&] { way.end(dlg); });
            }
        });
        m_generator.ClearLog();
        Click(1012);
        ASSERT_TRUE(WaitFor([&dlg] { return !dlg.isVisible(); })) << way.way;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << way.way;
        EXPECT_FALSE(dlg.Modbus().IsOpen()) << way.way;
        EXPECT_FALSE(dlg.TickRunning()) << way.way;
        EXPECT_FALSE(dlg.Sequencer().IsBusy()) << way.way;
        const std::vector<std::string> sent = m_generator.DescribeLog();
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(sent.back(), "W 0F05=0000") << way.way << ": the write was cut short";
        QCoreApplication::processEvents();
        EXPECT_EQ(m_generator.DescribeLog(), sent) << way.way;
        m_generator.SetFaults({});
    }
}

TEST_F(MainDialogTest, AboutShowsTheFirmwareVersionOrTheConnectText)
{
    const struct
    {
        bool generator;
        QString text;
    } cases[] = {{false, kConnectText}, {true, "Firmware version 1.5"}};
    for (const auto& test : cases) {
        CMainDialog& dlg = test.generator ? OpenOnGenerator() : Open(false);
        auto* about = dlg.findChild<QAction*>("16");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->text(), "&About Quarvex...");
        // The button an operator sees on every platform, beside the context-menu entry.
        QPushButton* button = nullptr;
        for (QPushButton* candidate : dlg.findChildren<QPushButton*>())
            if (candidate->text() == "&About Quarvex..." && candidate->isVisible())
                button = candidate;
        ASSERT_NE(button, nullptr);
        for (const std::function<void()>& open :
             {std::function<void()>([about] { about->trigger(); }),
              std::function<void()>([button] { button->click(); })}) {
            QString shown;
            CModalDriver driver([&](QWidget* box) {
                EXPECT_EQ(box->windowTitle(), "About Quarvex");
                WaitFor([&] { return VersionLabel(box) == test.text; });
                shown = VersionLabel(box);
                static_cast<QDialog*>(box)->accept();
            });
            open();
            EXPECT_TRUE(driver.Ran());
            EXPECT_EQ(shown, test.text);
        }
        if (!test.generator) {
            EXPECT_TRUE(m_generator.RequestLog().empty());
        }
    }
}

TEST_F(MainDialogTest, APortThatCannotBeOpenedIsNamedAndTheControlsComeBack)
{
    const QString port = "/nonexistent/quarvex-port";
    CMainDialog& dlg = Open(false, PortId::FromName(port.toStdString()));
    EXPECT_EQ(FindControl<QComboBox>(&dlg, 1011)->currentText(), port);
    EXPECT_TRUE(dlg.Status().startsWith("Unable to open " + port + ": "))
        << dlg.Status().toStdString();
    ExpectOperatorInputs(true);

    // A preset radio, and F4 even with no port open: each tries the port and says why not.
    const std::function<void()> attempts[] = {[this] { Click(1017); },
                                              [this] {
                                                  QTest::keyPress(m_pDlg.get(), Qt::Key_F4);
                                                  QTest::keyRelease(m_pDlg.get(), Qt::Key_F4);
                                              }};
    for (const auto& attempt : attempts) {
        m_statuses.clear();
        attempt();
        ASSERT_TRUE(WaitFor([this] { return !m_statuses.isEmpty(); }));
        EXPECT_FALSE(dlg.Sequencer().IsBusy());
        EXPECT_TRUE(dlg.Status().startsWith("Unable to open " + port))
            << dlg.Status().toStdString();
        EXPECT_TRUE(Enabled(1011));
        EXPECT_TRUE(Enabled(1012));
    }
    EXPECT_EQ(m_nCalibrationDialogs, 0);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(MainDialogTest, APortHeldByAnotherProgramIsNamedOnTheStatusLine)
{
    // Another program (a quarvexctl run) holds the generator through the device's own name;
    // the dialog reaches it through an alias.
    const QString alias = m_home.filePath("quarvex0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(m_server.SlavePath()), alias));
    const int holder = ::open(m_server.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    CMainDialog& dlg = Open(false, PortId::FromName(alias.toStdString()));
    const QString inUse = QString("Unable to open %1: the port is in use by ").arg(alias);
    EXPECT_TRUE(dlg.Status().startsWith(inUse)) << dlg.Status().toStdString();
    EXPECT_TRUE(dlg.Status().endsWith(QString("(process %1)").arg(::getpid())))
        << dlg.Status().toStdString();
    ExpectOperatorInputs(true);
    EXPECT_TRUE(m_generator.RequestLog().empty());
    EXPECT_TRUE(m_messages.isEmpty());

    // Once the other program lets go, the next operation opens the port.
    ::close(holder);
    Click(1018); // preset 2
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Status(), "Done");
}

TEST_F(MainDialogTest, RefreshClosesThePortAndAChosenPortIsRemembered)
{
    CMainDialog& dlg = OpenOnGenerator();
    EXPECT_TRUE(dlg.Modbus().IsOpen());
    Click(1014);
    EXPECT_FALSE(dlg.Modbus().IsOpen());
    auto* combo = FindControl<QComboBox>(&dlg, 1011);
    EXPECT_EQ(combo->currentText(), "Quarvex virtual generator");
    EXPECT_EQ(combo->count(), 1);

    // Only the operator's choice is remembered for the next run.
    QSettings settings("Tamberlin", "quarvex");
    EXPECT_FALSE(settings.contains("Settings/CommPortPath"));
    emit combo->activated(0);
    settings.sync();
    EXPECT_EQ(settings.value("Settings/CommPortPath").toString().toStdString(),
              m_server.SlavePath());
}

TEST_F(MainDialogTest, ALongPortNameIsShortenedInTheBoxAndWholeInItsTooltipAndList)
{
    CMainDialog& dlg = OpenOnGenerator();
    auto* combo = FindControl<CPortComboBox>(&dlg, 1011);
    const QString name = "Quarvex virtual generator";
    ASSERT_EQ(combo->currentText(), name);
    EXPECT_EQ(combo->toolTip(), name);
    const QString shown = combo->DisplayedText();
    EXPECT_LT(shown.size(), name.size()) << "the left column is narrower than the name";
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();

    // Also where the style drops the list down at the box's own width.
    for (const char* styleName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        ASSERT_NE(style, nullptr) << styleName;
        combo->setStyle(style.get());
        combo->showPopup();
        QWidget* list = combo->view()->window();
        EXPECT_TRUE(list->isVisible()) << styleName;
        EXPECT_GE(list->width(), combo->width()) << styleName;
        EXPECT_GE(combo->view()->viewport()->width(), combo->view()->sizeHintForColumn(0))
            << styleName;
        combo->hidePopup();
        combo->setStyle(nullptr);
    }
}

TEST_F(MainDialogTest, SaveAndLoadGoThroughTheFileDialogsInTheQuarvexFolder)
{
    CMainDialog& dlg = Open(false);
    Type(Edit(1025), "15"); // VI1
    m_strFileAnswer = m_home.filePath("one.ini");
    Click(1171);
    ASSERT_EQ(m_fileRequests.size(), 1u);
    const FileDialogRequest& request = m_fileRequests.front();
    EXPECT_EQ(request.m_strFilter, "Waveform Definition Files (*.ini)");
    EXPECT_EQ(request.m_strDefaultSuffix, "ini");
    EXPECT_EQ(request.m_strFolder, QDir(m_home.path()).filePath("Documents/Quarvex"));
    EXPECT_TRUE(QDir(request.m_strFolder).exists());
    QFile saved(m_strFileAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(2) == QByteArray("\xFF\xFE", 2));

    Click(1199); // Reset
    EXPECT_EQ(Edit(1025)->text(), "0");
    m_bConfirmAnswer = true; // the reset definition is in no file
    Click(1172);
    EXPECT_EQ(Edit(1025)->text(), "15");
    EXPECT_EQ(dlg.Definition().m_fVI1Angle, 15);
    EXPECT_TRUE(m_messages.isEmpty());

    QFile notUnicode(m_home.filePath("ascii.ini"));
    ASSERT_TRUE(notUnicode.open(QIODevice::WriteOnly));
    notUnicode.write("m_fVI1Angle=40.000000\r\n");
    notUnicode.close();
    m_strFileAnswer = notUnicode.fileName();
    Click(1172);
    EXPECT_EQ(m_messages, QStringList{"Waveform definition file is not a Uncode file."});
    EXPECT_EQ(dlg.Definition().m_fVI1Angle, 15);

    m_strFileAnswer.clear(); // Cancel
    Click(1171);
    EXPECT_EQ(m_messages.size(), 1);
}

// A definition file of Save's lines with other line ends, one value replaced and one line left out.
void WriteEditedDefinition(const QString& path, const char16_t* pszEnd)
{
    WaveformDefinition def;
    def.m_fVI1Angle = 25;
    def.m_fFrequency = 55;
    std::u16string saved;
    SaveDefinition(def, saved);
    std::u16string text;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = saved.find(u"\r\n", nStart)) != std::u16string::npos;
         nStart = nEnd + 2) {
        std::u16string line = saved.substr(nStart, nEnd - nStart);
        if (line.starts_with(u"m_fV12Angle="))
            continue;
        if (line.starts_with(u"m_fSubcycleDelay="))
            line = u"m_fSubcycleDelay=5O.0";
        text += line + pszEnd;
    }
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

TEST_F(MainDialogTest, LoadReadsEveryLineEndAndSaysWhatTheFileLacked)
{
    CMainDialog& dlg = Open(false);
    for (const char16_t* pszEnd : {u"\n", u"\r", u"\r\n\r\n"}) {
        m_messages.clear();
        m_strFileAnswer = m_home.filePath("edited.ini");
        WriteEditedDefinition(m_strFileAnswer, pszEnd);
        Click(1172);
        // Every key of the file is loaded, the lacking one keeps its reset value.
        EXPECT_EQ(dlg.Definition().m_fVI1Angle, 25);
        EXPECT_EQ(dlg.Definition().m_fFrequency, 55);
        EXPECT_EQ(dlg.Definition().m_fV12Angle, WaveformDefinition().m_fV12Angle);
        EXPECT_EQ(dlg.Definition().m_fSubcycleDelay, 5.0);
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages.front().startsWith(
            "The file was loaded, but it is not complete or not sound. 1 key was missing "
            "(m_fV12Angle) and kept the reset value. 1 value was no complete number "
            "(m_fSubcycleDelay) and read as far as it went."))
            << m_messages.front().toStdString();
    }
}

TEST_F(MainDialogTest, ListsSubcycleAndImportReachTheirTablesAndFiles)
{
    CMainDialog& dlg = Open(false);
    m_bConfirmAnswer = true; // each edit below is replaced on purpose
    const struct
    {
        int list;
        const HarmonicArray WaveformDefinition::*edited;
        const HarmonicArray WaveformDefinition::*other;
    } lists[] = {
        {1187, &WaveformDefinition::m_fNormalScale, &WaveformDefinition::m_fTransientScale},
        {1188, &WaveformDefinition::m_fTransientScale, &WaveformDefinition::m_fNormalScale}};
    for (const auto& list : lists) {
        CModalDriver driver([](QWidget* value) {
            FindControl<QLineEdit>(value, 1189)->setText("25"); // V1
            static_cast<QDialog*>(value)->accept();
        });
        emit FindControl<CValueList>(&dlg, list.list)->cellDoubleClicked(2, 1);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ((dlg.Definition().*list.edited)[chV1][2], 25) << list.list;
        EXPECT_EQ((dlg.Definition().*list.other)[chV1][2], 0) << list.list;
        Click(1199); // Reset
    }

    auto* transient = FindControl<CGraphView>(&dlg, 1177);
    const std::vector<double> before = transient->Plot().Points(chV1);
    CModalDriver subcycle([](QWidget* box) {
        FindControl<QAbstractButton>(box, 1179)->setChecked(true); // the burst on V1
        static_cast<QDialog*>(box)->accept();
    });
    Click(1192);
    EXPECT_TRUE(subcycle.Ran());
    EXPECT_EQ(dlg.Definition().m_wSubcycleChannelMask, 1);
    EXPECT_NE(transient->Plot().Points(chV1), before);

    QFile notUnicode(m_home.filePath("ascii.inx"));
    ASSERT_TRUE(notUnicode.open(QIODevice::WriteOnly));
    notUnicode.write("[Waveform1]\r\n");
    notUnicode.close();
    m_strFileAnswer = notUnicode.fileName();
    Click(1194);
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests.front().m_strDefaultSuffix, "inx");
    EXPECT_EQ(m_messages, QStringList{"Waveform definition file is not a Uncode file."});
    EXPECT_FALSE(dlg.Sequencer().IsBusy());
    EXPECT_TRUE(m_generator.RequestLog().empty());
}

// Writes an export file of the given number of whole sections, and of the next one the first
// half of its lines, as a file cut off in the middle would hold.
QString WriteImportFile(const QString& path, int wholeSections, bool cutOff)
{
    std::u16string text;
    for (int preset = 1; preset <= wholeSections + (cutOff ? 1 : 0); ++preset)
        AppendExportSection(text, preset, WaveformDefinition());
    if (cutOff) {
        std::u16string last;
        AppendExportSection(last, wholeSections + 1, WaveformDefinition());
        text.resize(text.size() - last.size() / 2);
    }
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// Load takes one definition: an export file of several is refused, not read as its first.
TEST_F(MainDialogTest, LoadRefusesAnExportFileAndSaysWhatToDo)
{
    CMainDialog& dlg = Open(false);
    for (const auto& test : {std::pair{7, false}, std::pair{3, true}}) {
        m_messages.clear();
        m_strFileAnswer = WriteImportFile(m_home.filePath("all.inx"), test.first, test.second);
        ASSERT_FALSE(m_strFileAnswer.isEmpty());
        Click(1172); // Load
        const int presets = test.first + (test.second ? 1 : 0);
        EXPECT_EQ(m_messages,
                  QStringList{QString("This is an export file with the definitions of %1 "
                                      "presets; Load takes a file of one definition (.ini). Use "
                                      "Import to send an export file to the generator.")
                                  .arg(presets)})
            << test.first;
        EXPECT_TRUE(dlg.DefinitionFile().isEmpty()) << test.first;
        EXPECT_FALSE(dlg.IsDefinitionModified()) << test.first;
        EXPECT_EQ(Edit(1023)->text(), "120") << test.first;
    }
}

TEST_F(MainDialogTest, AnImportThatWouldResetPresetsAsksFirstAndNamesThem)
{
    OpenOnGenerator();
    const struct
    {
        int whole;
        bool cutOff;
        QString question; // empty: none asked
    } cases[] = {
        {3, false,
         "Importing this file resets presets 4, 5, 6 and 7 on the generator to the default "
         "waveform: the file holds presets 1, 2 and 3 only. Import it anyway?"},
        {3, true,
         "Importing this file resets presets 4, 5, 6 and 7 on the generator to the default "
         "waveform: the file ends in the middle of preset 4. Import it anyway?"},
        {6, false,
         "Importing this file resets preset 7 on the generator to the default waveform: the file "
         "holds presets 1, 2, 3, 4, 5 and 6 only. Import it anyway?"},
        {0, false,
         "Importing this file resets presets 1, 2, 3, 4, 5, 6 and 7 on the generator to the "
         "default waveform: the file holds no preset. Import it anyway?"},
    };
    for (const auto& c : cases) {
        m_questions.clear();
        m_generator.ClearLog();
        m_strFileAnswer = WriteImportFile(m_home.filePath("short.inx"), c.whole, c.cutOff);
        m_bConfirmAnswer = false;
        Click(1194);
        EXPECT_EQ(m_questions, QStringList{c.question});
        EXPECT_FALSE(m_pDlg->Sequencer().IsBusy()) << "No: nothing is imported";
        EXPECT_TRUE(m_generator.RequestLog().empty());
    }

    // Yes imports; a file with all seven sections asks nothing. What was asked about is what is
    // imported, though the file is replaced by one that cannot be read while the question is open.
    for (int whole : {6, 7}) {
        m_questions.clear();
        m_strFileAnswer = WriteImportFile(m_home.filePath("import.inx"), whole, false);
        m_bConfirmAnswer = true;
        m_fnWhileAsked = [this] {
            QFile replaced(m_strFileAnswer);
            ASSERT_TRUE(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
            replaced.write("[Waveform1]\r\n"); // no byte-order mark
        };
        Click(1194);
        m_fnWhileAsked = nullptr;
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
        EXPECT_EQ(m_questions.size(), whole == 7 ? 0 : 1) << whole;
        EXPECT_TRUE(m_pDlg->Sequencer().IsBusy()) << whole;
        EXPECT_EQ(m_pDlg->Status(), "Importing preset 1 of 7 ") << whole;
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_pDlg->Status(), "Done");
    }
}

TEST_F(MainDialogTest, AnImportOfAnUnsoundFileSaysWhatIsWrongFirst)
{
    OpenOnGenerator();
    const QString path = WriteImportFile(m_home.filePath("odd.inx"), 7, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(file.readAll().constData() + 2), (file.size() - 2) / 2);
    file.close();
    text.replace(text.indexOf("m_fFrequency="), QString("m_fFrequency=60.000000").size(),
                 "m_fFrequency=nan");
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    AppendUtf16Le(bytes, text.toStdU16String());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    m_strFileAnswer = path;
    m_bConfirmAnswer = false;
    m_generator.ClearLog();
    Click(1194);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.front().startsWith(
        "The file is not sound: 1 value was no complete number (m_fFrequency) and read as far "
        "as it went. First: line 13: m_fFrequency is not a complete, finite decimal number: "
        "\"nan\"."))
        << m_questions.front().toStdString();
    EXPECT_TRUE(m_questions.front().endsWith("Import it anyway?"));
    EXPECT_FALSE(m_pDlg->Sequencer().IsBusy()) << "No: nothing is imported";
    EXPECT_TRUE(m_generator.RequestLog().empty());
}

TEST_F(MainDialogTest, ExportWritesTheSevenPresetsOfTheGenerator)
{
    OpenOnGenerator();
    m_strFileAnswer = m_home.filePath("all.inx");
    Click(1193);
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests.front().m_strFilter, "Waveform Definition Files (*.inx)");
    EXPECT_EQ(m_fileRequests.front().m_strDefaultSuffix, "inx");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_pDlg->Status(), "Done");
    QFile exported(m_strFileAnswer);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_EQ(text.count("[Waveform"), 7);
    EXPECT_TRUE(text.contains("[Waveform7]\r\nm_fV12Angle="));
    EXPECT_TRUE(Checked(1167)) << "the last preset read";
    EXPECT_TRUE(Enabled(1012));
    EXPECT_FALSE(Enabled(1168)) << "the duration of the inrush preset";
}

// A preset read from the generator is in no file: the title, Ctrl+S and the readings stop
// naming the file the editor held before, so that it is never overwritten with the preset.
TEST_F(MainDialogTest, APresetReadFromTheGeneratorIsInNoFile)
{
    CMainDialog& dlg = OpenOnGenerator();
    Type(Edit(1025), "15"); // VI1
    m_strFileAnswer = m_home.filePath("one.ini");
    Click(1171);
    ASSERT_EQ(dlg.windowTitle(), "one.ini[*] - Quarvex");
    const QByteArray saved = [&] {
        QFile file(m_strFileAnswer);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Click(1019); // preset 3
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.windowTitle(), "Quarvex[*]");
    EXPECT_FALSE(dlg.isWindowModified()) << "the generator holds it";
    m_fileRequests.clear();
    m_strFileAnswer.clear(); // Cancel
    QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(m_fileRequests.size(), 1u) << "Ctrl+S asks for a name";
    QFile file(m_home.filePath("one.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
}

// Export reads the presets into the editor: edits not saved are asked for first.
TEST_F(MainDialogTest, ExportAsksBeforeReplacingEditsNotSaved)
{
    OpenOnGenerator();
    Type(Edit(1025), "15");
    m_bConfirmAnswer = false;
    Click(1193);
    EXPECT_EQ(m_questions,
              QStringList{"The waveform definition has changes that are not saved. Discard them?"});
    EXPECT_TRUE(m_fileRequests.empty()) << "declined: no export";
    EXPECT_EQ(Edit(1025)->text(), "15");
}

TEST_F(MainDialogTest, VerifyAfterWriteReadsThePresetBackAndIsRemembered)
{
    OpenOnGenerator();
    EXPECT_FALSE(Checked(1213)) << "off until the operator turns it on";
    Click(1018); // preset 2
    ASSERT_TRUE(WaitIdle());
    Click(1213);
    Type(Edit(1023), "90");
    Type(Edit(1024), "-30"); // negative: the block keeps it only to its resolution
    m_generator.ClearLog();
    m_statuses.clear();

    Click(1012);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_generator.DescribeLog(), WritePreset2Requests() + VerifyPreset2Requests());
    ASSERT_FALSE(m_statuses.isEmpty());
    EXPECT_EQ(m_statuses.last(), "Done - Verified");
    EXPECT_TRUE(m_statuses.contains("Verifying waveform data................"));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_EQ(m_pDlg->Definition().m_fV23Angle, -30) << "the editor keeps what it wrote";
    ExpectOperatorInputs(true);

    // Remembered for the next run.
    m_pDlg.reset();
    Open(false);
    EXPECT_TRUE(Checked(1213));
    Click(1213);
    m_pDlg.reset();
    Open(false);
    EXPECT_FALSE(Checked(1213));
}

TEST_F(MainDialogTest, VerifyAfterWriteShowsAFieldChangedBehindTheProgramsBack)
{
    OpenOnGenerator();
    Click(1018);
    ASSERT_TRUE(WaitIdle());
    Click(1213);
    Type(Edit(1023), "90");
    // Between the write and the read-back the generator's preset changes.
    QObject::connect(m_pDlg.get(), &CMainDialog::StatusChanged, [this](const QString& status) {
        if (status != "Verifying waveform data")
            return;
        WaveformDefinition changed = m_pDlg->Definition();
        changed.m_fV12Angle = 95;
        changed.m_fTransientScale[chI3][4] = 12.5;
        StorePreset(2, changed);
    });

    Click(1012);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_pDlg->Status(), "Done - Read back differs");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], "The preset read back differs from what was written:\n"
                             "V12 angle (m_fV12Angle): written 90.000000, read back 95.000000\n"
                             "Transient I3 Harmonic 5 amplitude (m_fTransientScale604): "
                             "written 0.000000, read back 12.500000");
    EXPECT_EQ(m_pDlg->Definition().m_fV12Angle, 90) << "the editor keeps what it wrote";
}

TEST_F(MainDialogTest, VerifyAfterWriteShowsASampleWordChangedBehindTheProgramsBack)
{
    OpenOnGenerator();
    Click(1018);
    ASSERT_TRUE(WaitIdle());
    Click(1213);
    // Between the write and the read-back one word of the samples changes: I3 at instant 5.
    constexpr std::size_t kChangedWord = 5 * 8 + chI3;
    std::uint16_t wWritten = 0;
    QObject::connect(m_pDlg.get(), &CMainDialog::StatusChanged, [&](const QString& status) {
        if (status != "Verifying waveform data")
            return;
        BlockBuffer buffer;
        FillAbsent(buffer);
        const std::vector<std::uint16_t> words = StoredWords(2, kSamplePages * kPageWords);
        std::copy(words.begin(), words.end(), buffer.begin());
        wWritten = buffer[kChangedWord];
        buffer[kChangedWord] ^= 0x0055;
        StorePages(2, kSamplePages, buffer);
    });

    Click(1012);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_pDlg->Status(), "Done - Read back differs");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QString("The preset read back differs from what was written:\n"
                                     "sample I3 instant 5: written %1, read back %2")
                                 .arg(wWritten)
                                 .arg(wWritten ^ 0x0055));
}

TEST_F(MainDialogTest, VerifyAfterWriteOffSendsTheWriteAlone)
{
    OpenOnGenerator();
    Click(1018);
    ASSERT_TRUE(WaitIdle());
    Click(1213);
    Click(1213);
    EXPECT_FALSE(Checked(1213));
    m_generator.ClearLog();

    Click(1012);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_generator.DescribeLog(), WritePreset2Requests());
    EXPECT_EQ(m_pDlg->Status(), "Done");
    EXPECT_FALSE(QSettings("Tamberlin", "quarvex").value("Settings/VerifyAfterWrite").toBool());
}

// The keyboard's Write Waveforms sends what the button sends, from wherever the focus is:
// an angle edit just typed in, or a list.
TEST_F(MainDialogTest, CtrlEnterWritesTheWaveformsAsTheButtonDoes)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        OpenOnGenerator();
        Click(1018);
        ASSERT_TRUE(WaitIdle());
        Type(Edit(1023), "90");
        QApplication::setActiveWindow(m_pDlg.get());
        m_generator.ClearLog();

        QTest::keyClick(Edit(1023), key, Qt::ControlModifier);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_generator.DescribeLog(), WritePreset2Requests()) << key;
        EXPECT_EQ(m_pDlg->Status(), "Done") << key;
        EXPECT_EQ(m_pDlg->Definition().m_fV12Angle, 90) << key;
    }
}

} // namespace
