// The main window's fields as an operator meets them: a typed frequency or duration is an edit
// like any other, a refused value is said where the operator looks, a loaded file is checked as
// typing is, the preset radios read only what is chosen, a remembered port the system does not
// list is offered again, and the window's frame fits its screen.
#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "app/measurement_charts.h"
#include "app/operation_log.h"
#include "app/phasor_pane.h"
#include "app/value_list.h"
#include "app/window_geometry.h"
#include "files/definition_file.h"
#include "files/line_list.h"
#include "link/port_settings.h"
#include "offline_main_dialog.h"
#include "qstring_printer.h"
#include "simulated_main_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kReplaceQuestion =
    "The waveform definition has changes that are not saved. Discard them?";

class EditorFields : public OfflineMainDialogTest
{
protected:
    CMainDialog& Open(const QSize& size = QSize(1400, 800))
    {
        m_pDlg = std::make_unique<CMainDialog>(m_options);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        prompts.fnSaveFile = [this](QWidget*, const FileDialogRequest&) { return m_strFile; };
        prompts.fnOpenFile = prompts.fnSaveFile;
        prompts.fnConfirm = [this](QWidget*, const QString& question) {
            m_questions << question;
            return m_bConfirmAnswer;
        };
        prompts.fnCalibrationDialog = [](QWidget*, CalibrationTable&) { return false; };
        m_pDlg->SetPrompts(prompts);
        m_pDlg->show();
        if (size.isValid())
            m_pDlg->resize(size);
        QApplication::setActiveWindow(m_pDlg.get());
        QCoreApplication::processEvents();
        return *m_pDlg;
    }

    template <class T> T* Control(int id) const { return FindControl<T>(m_pDlg.get(), id); }
    QLabel* Refusal() const { return m_pDlg->findChild<QLabel*>("refusal"); }

    void TypeInto(int id, const QString& text)
    {
        auto* edit = Control<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // A definition file whose lines are the default definition's with some replaced, as a file
    // written by hand or by another program may be.
    QString WriteFileWith(const QStringList& from, const QStringList& to)
    {
        const QString path = m_home.filePath("odd.ini");
        WaveformDefinition def;
        ResetDefinition(def);
        std::u16string text;
        SaveDefinition(def, text);
        QString lines = QString::fromStdU16String(text);
        for (qsizetype i = 0; i < from.size(); ++i) {
            EXPECT_TRUE(lines.contains(from[i])) << (from[i]).toStdString();
            lines.replace(from[i], to[i]);
        }
        std::vector<std::uint8_t> bytes{0xFF, 0xFE};
        AppendUtf16Le(bytes, lines.toStdU16String());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    std::unique_ptr<CMainDialog> m_pDlg;
    QStringList m_messages;
    QStringList m_questions;
    QString m_strFile;
    bool m_bConfirmAnswer = false;
};

WaveformDefinition ReadDefinitionFrom(const QString& path)
{
    CLineList lines;
    WaveformDefinition def;
    EXPECT_EQ(ReadDefinitionFile(path.toStdString(), lines), frOk);
    LoadDefinition(def, lines);
    return def;
}

// Typed and not yet sent: the frequency and the duration are marked, asked about before they
// are replaced, undone, and saved like an angle.
TEST_F(EditorFields, ATypedFrequencyOrDurationIsAnEditLikeAnyOther)
{
    CMainDialog& dlg = Open();
    const QString frequencyBefore = Control<QLineEdit>(CMainDialog::IDC_FREQUENCY)->text();
    ASSERT_NE(frequencyBefore, "50");
    TypeInto(CMainDialog::IDC_FREQUENCY, "50");
    EXPECT_TRUE(dlg.isWindowModified());
    EXPECT_EQ(dlg.Definition().m_fFrequency, 50.0);

    // A preset and Escape ask first; No keeps what was typed.
    FindControl<QRadioButton>(&dlg, 1019)->click();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(m_questions, QStringList({kReplaceQuestion, kReplaceQuestion}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Control<QLineEdit>(CMainDialog::IDC_FREQUENCY)->text(), "50");

    // One undo step takes the whole number back.
    QTest::keySequence(&dlg, QKeySequence::Undo);
    EXPECT_EQ(Control<QLineEdit>(CMainDialog::IDC_FREQUENCY)->text(), frequencyBefore);
    EXPECT_FALSE(dlg.isWindowModified());
    QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(Control<QLineEdit>(CMainDialog::IDC_FREQUENCY)->text(), "50");

    TypeInto(CMainDialog::IDC_TRANSIENT_CYCLES, "7");
    EXPECT_TRUE(dlg.isWindowModified());
    m_strFile = m_home.filePath("typed.ini");
    QTest::keySequence(&dlg, QKeySequence::Save);
    EXPECT_FALSE(dlg.isWindowModified());
    const WaveformDefinition saved = ReadDefinitionFrom(m_strFile);
    EXPECT_EQ(saved.m_fFrequency, 50.0);
    EXPECT_EQ(saved.m_nTransientCycles, 7);
    EXPECT_TRUE(m_messages.isEmpty()) << (m_messages.join('\n')).toStdString();
}

// Text that is no number yet changes nothing and asks nothing at each keystroke; the check
// marks it.
TEST_F(EditorFields, TypingAFieldThatIsNoNumberYetPromptsNothing)
{
    CMainDialog& dlg = Open();
    TypeInto(CMainDialog::IDC_FREQUENCY, "abc");
    TypeInto(CMainDialog::IDC_V12_ANGLE, "100");
    TypeInto(CMainDialog::IDC_TRANSIENT_CYCLES, "x");
    EXPECT_TRUE(m_messages.isEmpty()) << (m_messages.join('\n')).toStdString();
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 100.0);
}

// A refused value is said beside the status line, with the commands that wait for it, and a
// refused angle is not shown as played.
TEST_F(EditorFields, ARefusalIsSaidBesideTheStatusLine)
{
    Open();
    EXPECT_FALSE(Refusal()->isVisible());
    TypeInto(CMainDialog::IDC_FREQUENCY, "600");
    ASSERT_TRUE(Refusal()->isVisible());
    EXPECT_TRUE(Refusal()->text().startsWith(
        "Frequency 600 Hz is above the highest the generator holds, 511.99 Hz."))
        << (Refusal()->text()).toStdString();
    EXPECT_TRUE(Refusal()->text().endsWith("Write Waveforms and Set refused until it is mended."))
        << (Refusal()->text()).toStdString();

    TypeInto(CMainDialog::IDC_V12_ANGLE, "400");
    EXPECT_TRUE(Refusal()->text().contains("(and 1 more)")) << (Refusal()->text()).toStdString();
    EXPECT_EQ(m_pDlg->findChild<QLabel*>("playedV12")->text(), "");
    TypeInto(CMainDialog::IDC_V12_ANGLE, "100");
    EXPECT_TRUE(m_pDlg->findChild<QLabel*>("playedV12")->text().startsWith("plays "));

    TypeInto(CMainDialog::IDC_FREQUENCY, "60");
    EXPECT_FALSE(Refusal()->isVisible());
    TypeInto(CMainDialog::IDC_TRANSIENT_CYCLES, "-1");
    EXPECT_TRUE(Refusal()->isVisible());
    EXPECT_TRUE(Refusal()->text().endsWith("Trigger refused until it is mended."))
        << (Refusal()->text()).toStdString();
}

// What a file carries is checked as typing is: a frequency the file gives as "nan" and an
// angle the generator cannot hold are marked, named in one message, keep Write refused until
// they are mended, and the log keeps the load with its warning.
TEST_F(EditorFields, ALoadedFileIsCheckedAsTypingIs)
{
    CMainDialog& dlg = Open();
    m_strFile = WriteFileWith({"m_fFrequency=60.000000", "m_fV23Angle=120.000000"},
                              {"m_fFrequency=nan", "m_fV23Angle=400.000000"});
    Control<QPushButton>(CMainDialog::IDC_LOAD)->click();
    ASSERT_EQ(m_messages.size(), 1) << (m_messages.join('\n')).toStdString();
    const QString& message = m_messages.front();
    EXPECT_TRUE(message.contains("m_fFrequency")) << (message).toStdString();
    EXPECT_TRUE(message.contains("These values cannot be sent to the generator"))
        << (message).toStdString();
    EXPECT_TRUE(message.contains("Frequency: Enter a number.")) << (message).toStdString();
    EXPECT_TRUE(message.contains(
        QString::fromUtf8("V23 angle 400° is above the highest the generator holds")))
        << (message).toStdString();
    EXPECT_EQ(Control<QLineEdit>(CMainDialog::IDC_FREQUENCY)->text(), "nan");
    EXPECT_FALSE(Control<QPushButton>(CMainDialog::IDC_WRITE_WAVEFORMS)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(CMainDialog::IDC_SET)->isEnabled());
    EXPECT_TRUE(Refusal()->isVisible());
    EXPECT_EQ(dlg.windowTitle(), "odd.ini[*] - Quarvex");

    const QStringList fields = COperationLog::Fields(dlg.OperationLog().Tail(1).value(0));
    ASSERT_EQ(fields.size(), COperationLog::kFieldCount);
    EXPECT_EQ(fields[1], "Load");
    EXPECT_EQ(fields[5], "values refused");
    EXPECT_TRUE(fields[7].contains("Frequency: Enter a number.")) << (fields[7]).toStdString();

    TypeInto(CMainDialog::IDC_FREQUENCY, "50");
    EXPECT_FALSE(Control<QPushButton>(CMainDialog::IDC_WRITE_WAVEFORMS)->isEnabled());
    TypeInto(CMainDialog::IDC_V12_ANGLE + 1, "120");
    EXPECT_TRUE(Control<QPushButton>(CMainDialog::IDC_WRITE_WAVEFORMS)->isEnabled());
    EXPECT_FALSE(Refusal()->isVisible());
}

TEST_F(EditorFields, ASoundFileLoadsWithoutAWord)
{
    CMainDialog& dlg = Open();
    m_strFile = WriteFileWith({"m_fFrequency=60.000000"}, {"m_fFrequency=50.000000"});
    Control<QPushButton>(CMainDialog::IDC_LOAD)->click();
    EXPECT_TRUE(m_messages.isEmpty()) << (m_messages.join('\n')).toStdString();
    EXPECT_EQ(COperationLog::Fields(dlg.OperationLog().Tail(1).value(0)).value(5), "done");
    EXPECT_TRUE(Control<QPushButton>(CMainDialog::IDC_WRITE_WAVEFORMS)->isEnabled());
}

// The frame (title bar included) lies inside the screen's free area when the window opens at
// the size its contents ask for.
TEST_F(EditorFields, TheWindowsFrameOpensInsideTheScreen)
{
    CMainDialog& dlg = Open(QSize());
    const QRect available = dlg.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(dlg.frameGeometry()))
        << dlg.frameGeometry().y() << " in " << available.height();
}

// A block pasted into a list is one edit: marked, and taken back whole by one undo.
TEST_F(EditorFields, APastedBlockIsOneStepOfTheHistory)
{
    CMainDialog& dlg = Open();
    const WaveformDefinition before = dlg.Definition();
    QString block;
    for (int r = 0; r < 3; ++r)
        block += QStringLiteral("1\t2\t3\t4\t5\t6\t7\t8/%1\n").arg(r);
    QApplication::clipboard()->setText(block);
    auto* list = Control<CValueList>(CMainDialog::IDC_TRANSIENT_LIST);
    list->setFocus();
    list->setCurrentCell(2, 1);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dlg.Definition().m_fTransientScale[chIN][4], 8.0);
    EXPECT_EQ(dlg.Definition().m_fTransientPhase[chIN][4], 2.0);
    EXPECT_EQ(dlg.Definition().m_fTransientScale[chV1][2], 1.0);
    EXPECT_TRUE(dlg.isWindowModified());
    QTest::keySequence(&dlg, QKeySequence::Undo);
    EXPECT_EQ(dlg.Definition(), before);
    EXPECT_EQ(list->GetItemText(4, 8), QString::fromUtf8("0.0/0.0\u00B0"));
    EXPECT_TRUE(m_messages.isEmpty()) << (m_messages.join('\n')).toStdString();
}

// Amplitudes shown and typed in V rms go in as percent of full scale; the unit is kept for the
// next start and changes nothing of the definition.
TEST_F(EditorFields, AmplitudesInVoltsAndAmperesRmsKeepTheirStoredMeaning)
{
    CMainDialog& dlg = Open();
    auto* units = m_pDlg->findChild<QComboBox*>("harmonicUnits");
    ASSERT_NE(units, nullptr);
    auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
    ASSERT_EQ(list->GetItemText(0, 1), "100.0");
    units->setCurrentIndex(static_cast<int>(HarmonicUnit::rms));
    EXPECT_EQ(list->GetItemText(0, 1), "55.00");
    EXPECT_EQ(list->GetItemText(0, 5), "1000.00"); // I1
    EXPECT_FALSE(dlg.isWindowModified());

    list->setFocus();
    list->setCurrentCell(0, 1);
    QTest::keyClicks(list, "2"); // typing starts the edit, which takes the focus
    QTest::keyClicks(QApplication::focusWidget(), "7.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dlg.Definition().m_fNormalScale[chV1][0], 50.0);
    EXPECT_EQ(list->GetItemText(0, 1), "27.50");

    m_pDlg.reset();
    Open();
    EXPECT_EQ(m_pDlg->findChild<QComboBox*>("harmonicUnits")->currentIndex(),
              static_cast<int>(HarmonicUnit::rms));
}

// Beside the graphs, the fundamentals of all channels and the harmonics of one follow every
// edit, as the generator plays them.
TEST_F(EditorFields, ThePhasorsAndTheSpectrumFollowEveryEdit)
{
    Open();
    auto* pane = m_pDlg->findChild<CPhasorPane*>("phasorPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    const auto delay = [pane](int channel) {
        const auto& phasor = pane->Diagram()->Phasors()[static_cast<std::size_t>(channel)];
        return phasor ? phasor->delay : NAN;
    };
    EXPECT_NEAR(delay(chV1), 0.0, 0.01);
    EXPECT_NEAR(delay(chV2), 118.125, 0.01) << "120 is played as 42 whole sample steps";
    TypeInto(CMainDialog::IDC_V12_ANGLE, "90");
    EXPECT_NEAR(delay(chV2), 90.0, 0.01);

    // Harmonic 3 of VN, which plays no fundamental: small enough that nothing clips.
    pane->ChannelChoice()->setCurrentIndex(chVN);
    const auto hasThird = [pane] {
        const std::vector<int>& shown = pane->Spectrum()->Harmonics();
        return std::find(shown.begin(), shown.end(), 3) != shown.end();
    };
    EXPECT_FALSE(hasThird());
    auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
    list->setFocus();
    list->setCurrentCell(2, 1 + chVN);
    QTest::keyClicks(list, "1");
    QTest::keyClicks(QApplication::focusWidget(), "0/45");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(m_pDlg->Definition().m_fNormalScale[chVN][2], 10.0);
    EXPECT_TRUE(hasThird());
}

// A window whose client area fills the screen's free area from its top has its title bar above
// the screen: it is moved and shrunk until the whole frame is inside.
TEST(KeepFrameOnScreen, MovesAndShrinksTheFrameIntoTheFreeArea)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    const QRect available = window.screen()->availableGeometry();
    window.setGeometry(available.left(), available.top(), 300, available.height());
    QCoreApplication::processEvents();
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform frames its windows";
    ASSERT_FALSE(available.contains(window.frameGeometry()));
    EXPECT_TRUE(KeepFrameOnScreen(window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().y();
    EXPECT_EQ(window.frameGeometry().top(), available.top());
    EXPECT_FALSE(KeepFrameOnScreen(window)) << "nothing to do once inside";
}

class EditorOnGenerator : public SimulatedMainDialogTest
{
protected:
    CMainDialog& Open(bool withGenerator)
    {
        CMainDialog& dlg = Make(withGenerator);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        prompts.fnConfirm = [](QWidget*, const QString&) { return true; };
        dlg.SetPrompts(prompts);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        return dlg;
    }
};

// Arrow keys move the focus among the presets and read nothing; Space or Enter chooses.
TEST_F(EditorOnGenerator, ArrowKeysInThePresetGroupReadNothingSpaceOrEnterChooses)
{
    CMainDialog& dlg = Open(true);
    ASSERT_TRUE(WaitIdle());
    auto* two = FindControl<QRadioButton>(&dlg, 1018);
    two->click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(dlg.Definition().m_nPreset, 2);
    m_generator.ClearLog();

    two->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), FindControl<QWidget>(&dlg, 1020)) << "preset 4";
    EXPECT_FALSE(dlg.Sequencer().IsBusy());
    EXPECT_TRUE(m_generator.RequestLog().empty());
    EXPECT_EQ(dlg.Definition().m_nPreset, 2);
    EXPECT_TRUE(two->isChecked());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Definition().m_nPreset, 4);
    EXPECT_FALSE(m_generator.RequestLog().empty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), FindControl<QWidget>(&dlg, 1019)) << "preset 3";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Definition().m_nPreset, 3);
    EXPECT_TRUE(m_messages.isEmpty()) << (m_messages.join('\n')).toStdString();
}

// A port the system does not list (a pseudo-terminal here, a symbolic link such as
// /dev/quarvex0 on a bench) that the operator chose last time is offered again, marked as not
// seen, and the start-up read tries it.
TEST_F(EditorOnGenerator, ARememberedPortTheSystemDoesNotListIsOfferedAndTried)
{
    {
        QSettings settings(QStringLiteral("Tamberlin"), QStringLiteral("quarvex"));
        SaveRememberedPort(settings, PortId::FromName(m_server.SlavePath()));
    }
    CMainDialog& dlg = Open(false);
    auto* ports = FindControl<QComboBox>(&dlg, CMainDialog::IDC_COMM_PORT);
    EXPECT_EQ(ports->currentText(), QString::fromStdString(m_server.SlavePath()) + " (not seen)");
    EXPECT_EQ(dlg.ChosenPort().OpenedName(), m_server.SlavePath());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dlg.Status(), "Done");
    EXPECT_FALSE(m_generator.RequestLog().empty());
}

} // namespace
