// "Fit Recording" against the recordings library: a small CSV written here is listed, mapped
// by its units, and fitted to the same definition as FitRecording gives for the same
// parameters; a malformed file is refused with its line and reason, a refused field is said
// beside it, and OK is refused while there is no fit.
#include "app/fit_recording_dlg.h"
#include "app/form_controls.h"
#include "app/played_preview.h"
#include "files/definition_compare.h"
#include "files/number_text.h"
#include "recordings/recording_file.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

const auto* const kSettings = UseScratchSettings();

constexpr double kLine = 50.0;
constexpr int kSamplesPerCycle = 64;
constexpr int kCycles = 6;

// A voltage with a 10 % third harmonic and a current 30 degrees behind it, as an oscilloscope
// writes them.
QByteArray RecordingCsv()
{
    QByteArray text = "time [s],U1 [V],I1 [A],Trigger\n";
    for (int n = 0; n < kSamplesPerCycle * kCycles; ++n) {
        const double t = n / (kLine * kSamplesPerCycle);
        const double w = 2 * std::numbers::pi * kLine * t;
        const double u = 325 * std::sin(w) + 32.5 * std::sin(3 * w);
        const double i = 7 * std::sin(w - std::numbers::pi / 6);
        text += QByteArray::number(t, 'g', 12) + ',' + QByteArray::number(u, 'g', 12) + ',' +
                QByteArray::number(i, 'g', 12) + ",0\n";
    }
    return text;
}

class FitDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_strGood = Write("scope.csv", RecordingCsv());
        m_pDlg = std::make_unique<CFitRecordingDlg>();
        m_pDlg->SetChooseRecordingFn([this](QWidget*) { return m_strAnswer; });
        m_pDlg->show();
    }
    QString Write(const char* name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    template <class T> T* Find(const char* name) const
    {
        T* found = m_pDlg->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Open(const QString& path)
    {
        m_strAnswer = path;
        Find<QPushButton>("openButton")->click();
    }
    QString Problem(const char* label) { return Find<QLabel>(label)->text(); }
    QPushButton* Ok() { return FindControl<QPushButton>(m_pDlg.get(), 1); }

    // What the library makes of the file with these parameters.
    WaveformDefinition Expected(const RecordingFitParameters& params) const
    {
        const RecordingRead read = ReadRecordingFile(m_strGood.toStdString());
        EXPECT_TRUE(read.Ok());
        const RecordingFitResult fit = FitRecording(*read.m_recording, params);
        EXPECT_TRUE(fit.Ok()) << fit.m_strProblem;
        return fit.Ok() ? fit.m_fit->m_definition : WaveformDefinition{};
    }

    QTemporaryDir m_folder;
    QString m_strGood;
    QString m_strAnswer;
    std::unique_ptr<CFitRecordingDlg> m_pDlg;
};

TEST_F(FitDialog, ListsTheChannelsAndMapsThemByTheirUnits)
{
    Open(m_strGood);
    const auto* table = Find<QTableWidget>("channelTable");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "U1");
    EXPECT_EQ(table->item(1, 1)->text(), "A");
    const auto playsOn = [table](int row) {
        return qobject_cast<QComboBox*>(table->cellWidget(row, CFitRecordingDlg::kPlaysOnColumn))
            ->currentText();
    };
    EXPECT_EQ(playsOn(0), "V1");
    EXPECT_EQ(playsOn(1), "I1");
    EXPECT_EQ(playsOn(2), "-"); // no unit: chosen by the operator
    EXPECT_TRUE(Problem("recordLabel").contains("3 channels"))
        << Problem("recordLabel").toStdString();
}

TEST_F(FitDialog, TheFieldsGiveTheLibrarysFit)
{
    Open(m_strGood);
    RecordingFitParameters params;
    params.m_mappings = {{"U1", chV1}, {"I1", chI1}};
    ASSERT_TRUE(m_pDlg->Result().Ok()) << m_pDlg->Problems().join('\n').toStdString();
    EXPECT_TRUE(CompareDefinitions(m_pDlg->Definition(), Expected(params)).empty());
    EXPECT_TRUE(Find<QLabel>("frequencyUnit")->text().contains("measured: 50.000 Hz"))
        << Find<QLabel>("frequencyUnit")->text().toStdString();

    // Other cycles averaged, a scale, the frequency given, the current on I2.
    Find<QSpinBox>("cycleSpin")->setValue(1);
    Find<QSpinBox>("cyclesSpin")->setValue(2);
    Find<QLineEdit>("voltageScaleEdit")->setText("0.25");
    Find<QLineEdit>("frequencyEdit")->setText("50");
    m_pDlg->MapChannel(1, chI2);
    params.m_mappings = {{"U1", chV1}, {"I1", chI2}};
    params.m_nFirstCycle = 1;
    params.m_nCycleCount = 2;
    for (int c = chV1; c <= chVN; ++c)
        params.m_fScale[static_cast<std::size_t>(c)] = 0.25;
    params.m_fFrequency = 50;
    ASSERT_TRUE(m_pDlg->Result().Ok()) << m_pDlg->Problems().join('\n').toStdString();
    EXPECT_TRUE(CompareDefinitions(m_pDlg->Definition(), Expected(params)).empty());
    const auto* figures = Find<QTableWidget>("figuresTable");
    ASSERT_EQ(figures->rowCount(), 2);
    EXPECT_EQ(figures->item(1, 1)->text(), "I2");
    const CGraphPlot& plot = Find<CPlayedPreview>("preview")->Plot();
    EXPECT_EQ(plot.Points(chI2).size(), 128u);
    EXPECT_EQ(plot.ReferenceCurve(chV1).size(), 128u);
    Ok()->click();
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
}

// A name typed and Enter pressed opens the file; the dialog stays open on it.
TEST_F(FitDialog, EnterInTheFileNameOpensIt)
{
    auto* name = Find<QLineEdit>("fileEdit");
    name->setFocus();
    name->setText(m_strGood);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_NE(m_pDlg->result(), QDialog::Accepted);
    EXPECT_EQ(Find<QTableWidget>("channelTable")->rowCount(), 3);
    EXPECT_TRUE(m_pDlg->Result().Ok());
}

TEST_F(FitDialog, AMalformedFileIsRefusedWithItsLineAndReason)
{
    QByteArray text = RecordingCsv();
    text.replace("\n0.000625,", "\n0.000625x,"); // the third sample's time is no number
    const QString bad = Write("bad.csv", text);
    Open(m_strGood);
    ASSERT_TRUE(Ok()->isEnabled());
    Open(bad);
    EXPECT_TRUE(Problem("fileProblem").startsWith("bad.csv, line 4: "))
        << Problem("fileProblem").toStdString();
    EXPECT_EQ(Find<QTableWidget>("channelTable")->rowCount(), 0);
    EXPECT_FALSE(Ok()->isEnabled());
    m_pDlg->accept();
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_NE(m_pDlg->result(), QDialog::Accepted);
}

struct RefusalCase
{
    const char* what;
    std::function<void(CFitRecordingDlg&)> change;
    const char* problemLabel;
    const char* start; // how the refusal begins
};

TEST_F(FitDialog, ARefusedFieldIsSaidBesideItAndOkIsRefused)
{
    const auto edit = [](const char* name, const char* text) {
        return [name, text](CFitRecordingDlg& dlg) {
            dlg.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
        };
    };
    const RefusalCase cases[] = {
        {"frequency", edit("frequencyEdit", "abc"), "frequencyProblem",
         "Enter a frequency above 0 Hz"},
        {"scale", edit("currentScaleEdit", "-3"), "currentScaleProblem", "Enter a number above 0"},
        {"cycle beyond the record",
         [](CFitRecordingDlg& dlg) { dlg.findChild<QSpinBox*>("cycleSpin")->setValue(40); },
         "cycleProblem", "The record holds 5 whole cycles"},
        {"nothing mapped",
         [](CFitRecordingDlg& dlg) {
             dlg.MapChannel(0, std::nullopt);
             dlg.MapChannel(1, std::nullopt);
         },
         "channelsProblem", "No channel is mapped: choose a generator channel under Plays on"},
        {"twice", [](CFitRecordingDlg& dlg) { dlg.MapChannel(1, chV1); }, "channelsProblem",
         "Generator channel V1 is mapped twice"},
        {"no ratios for primary values",
         [](CFitRecordingDlg& dlg) {
             dlg.findChild<QComboBox*>("valuesCombo")->setCurrentIndex(1);
         },
         "valuesProblem", "Channel U1 gives no usable transformer ratio"},
    };
    for (const RefusalCase& c : cases) {
        Open(m_strGood);
        ASSERT_TRUE(Ok()->isEnabled()) << c.what;
        c.change(*m_pDlg);
        EXPECT_TRUE(Problem(c.problemLabel).startsWith(QString::fromLatin1(c.start)))
            << c.what << ": " << Problem(c.problemLabel).toStdString();
        EXPECT_EQ(m_pDlg->Problems().size(), 1) << c.what;
        EXPECT_FALSE(Ok()->isEnabled()) << c.what;
        m_pDlg->accept();
        EXPECT_NE(m_pDlg->result(), QDialog::Accepted) << c.what;
        // Opening the file again starts from its own mapping and the fields as they are.
        for (const char* name : {"frequencyEdit", "currentScaleEdit"})
            Find<QLineEdit>(name)->clear();
        Find<QSpinBox>("cycleSpin")->setValue(0);
        Find<QComboBox>("valuesCombo")->setCurrentIndex(0);
    }
}

} // namespace
