// "New from Shape" against the shapes library: the fields give the same series and figures as
// BuildShape for the same parameters, the preview draws the ideal and the played instants, and
// a refused value is said beside its field in the dialog's words while OK is refused.
#include "app/form_controls.h"
#include "app/played_preview.h"
#include "app/shape_dlg.h"
#include "files/definition_compare.h"
#include "files/number_text.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Registering at namespace scope gives gtest the environment before any test runs, so the dialog's
// remembered sizes and places go to a temporary folder.
const auto* const kSettings = UseScratchSettings();

// The dialog and BuildShape both start from this reset definition; each comparison below depends
// on both sides starting from the same one.
WaveformDefinition Base()
{
    WaveformDefinition def;
    ResetDefinition(def);
    return def;
}

class ShapeDialog : public ::testing::Test
{
protected:
    // Each call replaces the earlier dialog with a new one. The table chooser is swapped for a
    // lambda that returns m_strTable, so no file dialog opens; a test sets m_strTable before
    // clicking tableButton.
    void Open()
    {
        m_pDlg = std::make_unique<CShapeDlg>(Base());
        m_pDlg->SetChooseTableFn([this](QWidget*) { return m_strTable; });
        m_pDlg->show();
    }
    // Controls are looked up by object name. A missing one is reported as a failure under its
    // name, and null is returned.
    template <class T> T* Find(const char* name) const
    {
        T* found = m_pDlg->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Choose(ShapeKind kind)
    {
        // The shape is chosen by the text ShapeKindName gives, so the combo's entries must read
        // the same.
        Find<QComboBox>("kindCombo")->setCurrentText(QString::fromLatin1(ShapeKindName(kind)));
    }
    // All eight channel boxes are set: those named are checked and every other one is cleared. For
    // example, {"V1", "I1"} checks channelBoxV1 and channelBoxI1 and clears the other six.
    void Channels(const std::vector<const char*>& names)
    {
        for (const char* channel : {"V1", "V2", "V3", "VN", "I1", "I2", "I3", "IN"})
            Find<QCheckBox>(qPrintable(QStringLiteral("channelBox") + channel))
                ->setChecked(std::find_if(names.begin(), names.end(), [channel](const char* n) {
                                 // The names are compared as text, not as pointers, because equal
                                 // literals need not share an address.
                                 return QString::fromLatin1(n) == QString::fromLatin1(channel);
                             }) != names.end());
    }
    void Type(const char* edit, const QString& text) { Find<QLineEdit>(edit)->setText(text); }
    QString Problem(const char* label) { return Find<QLabel>(label)->text(); }
    // OK is found by its control id 1, not by object name.
    QPushButton* Ok() { return FindControl<QPushButton>(m_pDlg.get(), 1); }

    std::unique_ptr<CShapeDlg> m_pDlg;
    QString m_strTable;
};

// One shape given two ways: the texts typed into the dialog's edits, and the ShapeRequest that
// BuildShape gets for the same values. The case passes only when the two agree.
struct ShapeCase
{
    const char* what;
    ShapeKind kind;
    std::vector<const char*> channels;
    std::vector<std::pair<const char*, const char*>> fields; // edit, text
    ShapeRequest request;                                    // the same, for the library
};

// Only kind, channels, level and a 60 Hz frequency are set; each case then adds its shape's own
// fields. Cases that never type into frequencyEdit rely on the dialog also using 60.
ShapeRequest Request(ShapeKind kind, std::vector<int> channels, double level)
{
    ShapeRequest r;
    r.m_kind = kind;
    r.m_arChannels = std::move(channels);
    r.m_fLevel = level;
    r.m_fFrequency = 60.0;
    return r;
}

std::vector<ShapeCase> Cases()
{
    std::vector<ShapeCase> cases;
    cases.push_back({"sine",
                     ShapeKind::Sine,
                     {"V1"},
                     {{"levelEdit", "50"}},
                     Request(ShapeKind::Sine, {chV1}, 50)});
    ShapeRequest fired = Request(ShapeKind::PhaseFired, {chI1}, 50);
    fired.m_fAngle = 90;
    cases.push_back({"phase-fired",
                     ShapeKind::PhaseFired,
                     {"I1"},
                     {{"levelEdit", "50"}, {"angleEdit", "90"}},
                     fired});
    ShapeRequest burst = Request(ShapeKind::Burst, {chV1, chI1}, 40);
    burst.m_nOn = 2;
    burst.m_nOff = 2;
    cases.push_back({"burst",
                     ShapeKind::Burst,
                     {"V1", "I1"},
                     {{"levelEdit", "40"}, {"onEdit", "2"}, {"offEdit", "2"}},
                     burst});
    ShapeRequest harmonic = Request(ShapeKind::Harmonic, {chV1, chV2, chIN}, 60);
    harmonic.m_nOrder = 7;
    harmonic.m_fPercent = 12.5;
    harmonic.m_fPhase = 30;
    cases.push_back(
        {"harmonic",
         ShapeKind::Harmonic,
         {"V1", "V2", "IN"},
         {{"levelEdit", "60"}, {"orderEdit", "7"}, {"percentEdit", "12.5"}, {"phaseEdit", "30"}},
         harmonic});
    ShapeRequest clipped = Request(ShapeKind::Clipped, {chV3}, 70);
    clipped.m_fClip = 80;
    // This overrides the 60 Hz from Request so that it matches the "50" typed into frequencyEdit.
    clipped.m_fFrequency = 50.0;
    cases.push_back({"clipped at 50 Hz",
                     ShapeKind::Clipped,
                     {"V3"},
                     {{"levelEdit", "70"}, {"clipEdit", "80"}, {"frequencyEdit", "50"}},
                     clipped});
    return cases;
}

TEST_F(ShapeDialog, TheFieldsGiveTheLibrarysSeriesAndFigures)
{
    // A new dialog is opened for each case, so nothing typed for one case carries into the next.
    for (const ShapeCase& c : Cases()) {
        Open();
        Choose(c.kind);
        Channels(c.channels);
        for (const auto& [edit, text] : c.fields)
            Type(edit, QString::fromLatin1(text));
        const ShapeResult expected = BuildShape(Base(), c.request);
        ASSERT_TRUE(expected.Ok()) << c.what << expected.m_strError;
        ASSERT_TRUE(m_pDlg->Result().Ok()) << c.what << m_pDlg->Result().m_strError;
        EXPECT_TRUE(m_pDlg->Problems().isEmpty())
            << c.what << m_pDlg->Problems().join(QLatin1Char('\n')).toStdString();
        // CompareDefinitions returns an empty list when the two definitions match.
        EXPECT_TRUE(
            CompareDefinitions(m_pDlg->Definition(), expected.m_series.m_definition).empty())
            << c.what;
        const auto* figures = Find<QTableWidget>("figuresTable");
        // The figures table has one row per channel of the library's series, in the same order.
        ASSERT_EQ(figures->rowCount(), static_cast<int>(expected.m_series.m_arChannels.size()))
            << c.what;
        for (int row = 0; row < figures->rowCount(); ++row) {
            const PlayedFigures& f =
                expected.m_series.m_arChannels[static_cast<std::size_t>(row)].m_figures;
            // Column 1 holds the RMS error and column 3 the THD, each formatted the way the
            // library's figures are formatted, followed by " %".
            EXPECT_EQ(figures->item(row, 1)->text(),
                      QString::fromStdString(FormatFixed(f.m_fRmsErrorPercent, 2)) + " %")
                << c.what;
            EXPECT_EQ(figures->item(row, 3)->text(),
                      QString::fromStdString(FormatFixed(f.m_fThdPercent, 2)) + " %")
                << c.what;
        }
        Ok()->click();
        // The case is accepted because its fields raised no problems.
        EXPECT_EQ(m_pDlg->result(), QDialog::Accepted) << c.what;
    }
}

// What the burst sets is said, and the frequency the generator then plays is in the result.
TEST_F(ShapeDialog, ABurstSaysItsOutputFrequency)
{
    Open();
    Choose(ShapeKind::Burst);
    Type("frequencyEdit", "60");
    // With only the frequency typed and the cycle counts left as they are, 60 Hz typed gives 15 Hz
    // in the definition, and the note reports the same figure.
    EXPECT_EQ(m_pDlg->Definition().m_fFrequency, 15.0);
    EXPECT_TRUE(Find<QLabel>("notesLabel")->text().startsWith("Output frequency set to 15 Hz "))
        << Find<QLabel>("notesLabel")->text().toStdString();
}

TEST_F(ShapeDialog, ThePreviewDrawsTheIdealUnderWhatIsPlayed)
{
    Open();
    Choose(ShapeKind::PhaseFired);
    Channels({"I1"});
    // With only I1 checked, the series holds a single channel.
    const ChannelSeries& series = m_pDlg->Result().m_series.m_arChannels.at(0);
    const CGraphPlot& plot = Find<CPlayedPreview>("preview")->Plot();
    ASSERT_EQ(plot.Points(chI1).size(), series.m_arPlayed.size());
    ASSERT_EQ(plot.ReferenceCurve(chI1).size(), series.m_arIdeal.size());
    // Each sample in percent is scaled by kCountsPerPercent and drawn around m_fMidScale, so a
    // sample of 0 lands exactly on midscale.
    const double zero = m_pDlg->Definition().m_fMidScale;
    for (std::size_t i = 0; i < series.m_arPlayed.size(); ++i) {
        EXPECT_DOUBLE_EQ(plot.Points(chI1)[i], zero + series.m_arPlayed[i] * kCountsPerPercent);
        EXPECT_DOUBLE_EQ(plot.ReferenceCurve(chI1)[i],
                         zero + series.m_arIdeal[i] * kCountsPerPercent);
    }
    // A channel that was not chosen gets no points.
    EXPECT_TRUE(plot.Points(chV1).empty());
}

// Only the chosen shape's own parameters are offered.
TEST_F(ShapeDialog, OnlyTheShapesOwnFieldsShow)
{
    Open();
    Choose(ShapeKind::Burst);
    // isVisible is true here only because Open showed the dialog.
    EXPECT_TRUE(Find<QLineEdit>("onEdit")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>("offEdit")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("angleEdit")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("tableEdit")->isVisible());
    Choose(ShapeKind::PhaseFired);
    EXPECT_TRUE(Find<QLineEdit>("angleEdit")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("onEdit")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>("levelEdit")->isVisible());
}

struct RefusalCase
{
    const char* what;
    ShapeKind kind;
    std::vector<const char*> channels;
    const char* edit;
    const char* text;
    const char* problemLabel;
    const char* problem;
    // The burst case mends its field with "2" instead of this default.
    const char* mended = "50"; // a text the field takes
};

TEST_F(ShapeDialog, ARefusedValueIsSaidBesideItsFieldAndOkIsRefused)
{
    const RefusalCase cases[] = {
        {"no number",
         ShapeKind::Sine,
         {"V1"},
         "levelEdit",
         "abc",
         "levelProblem",
         "Enter a number."},
        {"level out of range",
         ShapeKind::Sine,
         {"V1"},
         "levelEdit",
         "2000",
         "levelProblem",
         "Level must be above 0 and at most 1000 percent of full scale."},
        {"clipping",
         ShapeKind::Sine,
         {"V1"},
         "levelEdit",
         "120",
         "levelProblem",
         "The peak of V1 would be 120.00 % of full scale, beyond the generator's range of "
         "106.67 %: Level at most 106.66."},
        {"firing angle",
         ShapeKind::PhaseFired,
         {"I1"},
         "angleEdit",
         "180",
         "angleProblem",
         "Firing angle must be at least 0 and below 180 degrees."},
        {"burst too long",
         ShapeKind::Burst,
         {"V1"},
         "offEdit",
         "62",
         "offProblem",
         "Cycles on must be at least 1, Cycles off at least 0, and on + off at most 63 (the "
         "line plays as harmonic on + off).",
         "2"},
        {"no whole number",
         ShapeKind::Harmonic,
         {"V1"},
         "orderEdit",
         "5.5",
         "orderProblem",
         "Enter a whole number."},
        {"no channel",
         ShapeKind::Sine,
         {},
         "levelEdit",
         "50",
         "channelsProblem",
         "Give at least one channel."},
    };
    // For each case, the refusal must show beside the field, appear in Problems and disable OK;
    // then the same dialog must take a mended value.
    for (const RefusalCase& c : cases) {
        Open();
        Choose(c.kind);
        Channels(c.channels);
        Type(c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(Problem(c.problemLabel), QString::fromUtf8(c.problem)) << c.what;
        EXPECT_FALSE(m_pDlg->Problems().isEmpty()) << c.what;
        EXPECT_FALSE(Ok()->isEnabled()) << c.what;
        // accept() is called directly, going around the disabled button; the dialog must stay open
        // and not be accepted.
        m_pDlg->accept(); // Enter, or a click that got through
        EXPECT_TRUE(m_pDlg->isVisible()) << c.what;
        EXPECT_NE(m_pDlg->result(), QDialog::Accepted) << c.what;
        // Mended, the same dialog takes it.
        Type(c.edit, QString::fromLatin1(c.mended));
        // The no-channel case typed a valid level, so its problem is mended by checking V1.
        if (c.channels.empty())
            Channels({"V1"});
        EXPECT_TRUE(m_pDlg->Problems().isEmpty())
            << c.what << m_pDlg->Problems().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Ok()->isEnabled()) << c.what;
    }
}

TEST_F(ShapeDialog, ASpectrumComesFromItsTableAndABadTableNamesItsLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes a file in the temporary folder and returns its full name. The QFile closes when the
    // lambda returns, so the text is on disk before the dialog reads it.
    const auto write = [&folder](const char* name, const char* text) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    m_strTable = write("good.csv", "order,percent,phase\n3,20,0\n5,10,45\n");
    Open();
    Choose(ShapeKind::Spectrum);
    // Before any table is chosen, the spectrum shape is refused.
    EXPECT_EQ(Problem("tableProblem"), "Choose a CSV file of harmonics.");
    EXPECT_FALSE(Ok()->isEnabled());
    // The click runs the chooser set in Open, which hands over m_strTable.
    Find<QPushButton>("tableButton")->click();
    ASSERT_TRUE(m_pDlg->Problems().isEmpty()) << m_pDlg->Problems().join('\n').toStdString();
    ShapeRequest request = Request(ShapeKind::Spectrum, {chV1}, 50);
    // These are the same harmonics as the two rows of good.csv: orders 3 and 5.
    request.m_arSpectrum = {{3, 20, 0}, {5, 10, 45}};
    EXPECT_TRUE(
        CompareDefinitions(m_pDlg->Definition(), BuildShape(Base(), request).m_series.m_definition)
            .empty());

    m_strTable = write("bad.csv", "order,percent,phase\n3,20,0\n99,10,0\n");
    // Clicking again loads the bad table into the same dialog that had accepted the good one.
    Find<QPushButton>("tableButton")->click();
    EXPECT_TRUE(Problem("tableProblem").startsWith("Line 3: "))
        << Problem("tableProblem").toStdString();
    EXPECT_FALSE(Ok()->isEnabled());
}

} // namespace
