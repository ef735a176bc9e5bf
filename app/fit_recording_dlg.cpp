/*
 * Lets the operator open a recording, map its channels onto generator channels, and set values,
 * scales, cycles and frequency, refitting after every change. It shows the preview, the figures
 * for each channel and notes, or each refusal under its field. OpenRecording reads the file and
 * fills the channel table with default mappings. Every field signal, including each Plays on box,
 * calls Refit, which reads the fields into parameters, runs FitRecording and shows either the fit
 * or no fit. m_result holds the last outcome, and accept refuses OK until it holds a fit.
 * m_bListing keeps Refit idle while ListChannels rebuilds the table.
 */
#include "app/fit_recording_dlg.h"

#include "app/field_mark.h"
#include "app/form_controls.h"
#include "app/number_text_qt.h"
#include "app/played_preview.h"
#include "recordings/recording_file.h"
#include "ui_fit_recording_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

const char* const kGeometryKey = "Window/FitRecordingGeometry";
// Index 0 of every Plays on box; generator channel c sits at index 1 + c, which ListChannels,
// MapChannel and ReadFields all count on.
const char* const kNotPlayed = "-";
// Upper bounds of the first-cycle and cycle-count spins; the constructor starts the first cycle at
// 0 and the count at 1.
constexpr int kLargestCycle = 1000000;
constexpr int kMostCyclesAveraged = 100000;
// A dropped dc of 0.004 % of full scale gets no note, while 0.005 % or more of either sign does,
// since ShowFit compares its absolute value.
constexpr double kWorthSaying = 0.005; // percent of full scale
// Row limit handed to FitTableToContents for the channel table; the figures table gets
// kChannelCount instead.
constexpr int kListedChannels = 8;
// With 'g' and 4 digits, a scale of 0.123456 shows as 0.1235, and 12345.6 switches to exponent
// form as 1.235e+04.
constexpr int kScaleDigits = 4; // significant digits of a scale shown

// One caption and tooltip per figures column, in the order ShowFit fills columns 0 to 8.
const FigureColumn kFigureColumns[] = {
    {"Recorded", "The recorded channel"},
    {"Plays on", "The generator channel"},
    {"Scale", "Percent of full scale per recorded unit"},
    {"Rms error", "Rms of what is played against the record's playable part, percent of its rms"},
    {"Residual", "Rms of what is played against every recorded sample of the cycles, percent "
                 "of the record's rms"},
    {"Above h64", "Recorded content above harmonic 64, which cannot be played, percent of the "
                  "rms"},
    {"Peak", "The largest value played, percent of full scale (the range ends at 106.67)"},
    {"THD", "Harmonics 2 to 63 of what is played, percent of its fundamental"},
    {"Clipped", "Instants the generator's range cuts off"},
}; // rows of the channel list shown before it scrolls

QString Percent(double value)
{
    return FixedText(value, 2) + QStringLiteral(" %");
}

// Turns a label such as "&Frequency:" into "Frequency", so the caption can stand inside a
// sentence. Every ampersand and one trailing colon go.
QString Caption(const QLabel* label)
{
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// Numbers are right-aligned so their digits line up down a column.
QTableWidgetItem* FigureItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// channel must lie in 0 to kChannelCount - 1; nothing here checks it.
QString ChannelName(int channel)
{
    return QString::fromLatin1(kChannelNames[static_cast<std::size_t>(channel)]);
}

// The kind of quantity a recorded unit measures: a voltage, a current, or neither known.
std::optional<bool> IsVoltageUnit(const std::string& unit)
{
    QString u = QString::fromStdString(unit).trimmed();
    // One prefix letter is dropped only when more follows, so "kV", "MV" and "mA" count while a
    // lone "m" does not. The prefix test is case-sensitive but the compare is not: "v" is a
    // voltage, but "KV" keeps its "K" and gives nullopt. "Hz" or an empty unit gives nullopt too.
    if (u.size() > 1 && QStringLiteral("kmuµM").contains(u[0]))
        u.remove(0, 1);
    if (u.compare(QStringLiteral("V"), Qt::CaseInsensitive) == 0)
        return true;
    if (u.compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString DescribeRecording(const Recording& r)
{
    // The span is the last sample's time; an empty time list reads as 0 s.
    const double seconds = r.m_fTimes.empty() ? 0.0 : r.m_fTimes.back();
    // A revision above 0 shows the record as COMTRADE, its number before the data format;
    // otherwise the data format stands alone.
    const QString kind = r.m_nRevision > 0 ? QStringLiteral("COMTRADE %1, %2")
                                                 .arg(r.m_nRevision)
                                                 .arg(QString::fromStdString(r.m_strDataFormat))
                                           : QString::fromStdString(r.m_strDataFormat);
    return QStringLiteral("%1: %2 channels, %3 samples over %4 s")
        .arg(kind)
        .arg(r.m_channels.size())
        .arg(r.SampleCount())
        .arg(FromAscii(FormatShortest(seconds)));
}

} // namespace

// The form: the file, its channels with the generator channel each plays on, the values, scales,
// cycles and frequency on the left, each refusal below its field; the preview and the figures
// on the right; OK and Cancel below.
CFitRecordingDlg::CFitRecordingDlg(QWidget* parent)
    : CValueDialog(parent, kGeometryKey), m_pUi(std::make_unique<Ui::CFitRecordingDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    TakeFormSize();
    Ui::CFitRecordingDlg& ui = *m_pUi;
    // The item order matters: ReadFields casts the current index straight to RecordedValueKind, so
    // items 0, 1 and 2 must follow that enum's values.
    ui.valuesCombo->addItems(
        {QStringLiteral("As recorded"), QStringLiteral("Primary"), QStringLiteral("Secondary")});
    ui.cycleSpin->setRange(0, kLargestCycle);
    ui.cyclesSpin->setRange(1, kMostCyclesAveraged);
    // An empty field means the fit chooses: the placeholder says so, and ReadFields and ReadScale
    // leave the parameter at its default when the text is empty.
    ui.frequencyEdit->setPlaceholderText(QStringLiteral("measured"));
    ui.voltageScaleEdit->setPlaceholderText(QStringLiteral("automatic"));
    ui.currentScaleEdit->setPlaceholderText(QStringLiteral("automatic"));
    for (QLineEdit* edit : {ui.voltageScaleEdit, ui.currentScaleEdit, ui.frequencyEdit})
        FitEditTo(edit, QStringLiteral("automatic0"));
    // ListChannels fills the first two columns with read-only text and puts a combo box in each
    // row at kPlaysOnColumn.
    ui.channelTable->setColumnCount(3);
    ui.channelTable->setHorizontalHeaderLabels({"Recorded", "Unit", "Plays on"});
    ui.channelTable->verticalHeader()->hide();
    ui.channelTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui.channelTable->horizontalHeader()->setStretchLastSection(true);
    // As tall as its rows: what the window gains goes to the preview, below the fields to none.
    ui.channelTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    ui.channelTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // An empty stretching row after the last field takes any spare height, so the fields keep
    // their size at the top.
    ui.fieldGrid->setRowStretch(ui.fieldGrid->rowCount(), 1);
    SetUpFiguresTable(*ui.figuresTable, kFigureColumns);
    ui.preview->setToolTip(CWaveformGraph::UsageText());
    ui.channelTable->setToolTip(
        QStringLiteral("The generator channel each recorded channel plays on. The first generator "
                       "channel mapped (V1 before V2 ... before IN) is the time reference: its "
                       "fundamental plays at phase 0, the others keep their places against it."));
    ui.voltageScaleEdit->setToolTip(
        QStringLiteral("Percent of full scale per recorded unit of the voltages; empty: the "
                       "largest recorded voltage plays at 90 % of full scale."));
    ui.currentScaleEdit->setToolTip(
        QStringLiteral("Percent of full scale per recorded unit of the currents; empty: the "
                       "largest recorded current plays at 90 % of full scale."));
    ui.fileLabel->setBuddy(ui.fileEdit);
    ui.channelsLabel->setBuddy(ui.channelTable);
    ui.valuesLabel->setBuddy(ui.valuesCombo);
    ui.voltageScaleLabel->setBuddy(ui.voltageScaleEdit);
    ui.currentScaleLabel->setBuddy(ui.currentScaleEdit);
    ui.cycleLabel->setBuddy(ui.cycleSpin);
    ui.cyclesLabel->setBuddy(ui.cyclesSpin);
    ui.frequencyLabel->setBuddy(ui.frequencyEdit);
    // Refit clears every other problem label on each run, but not this one; only OpenRecording
    // sets or clears it.
    SetProblemText(*ui.fileProblem, {});
    ConnectFields();
}

CFitRecordingDlg::~CFitRecordingDlg() = default;

void CFitRecordingDlg::ConnectFields()
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    connect(ui.openButton, &QPushButton::clicked, this, &CFitRecordingDlg::ChooseRecording);
    // Every field that ReadFields reads refits on change, so the preview always matches the
    // fields. The Plays on boxes are connected in ListChannels as they are made.
    connect(ui.valuesCombo, &QComboBox::currentIndexChanged, this, &CFitRecordingDlg::Refit);
    for (QLineEdit* edit : {ui.voltageScaleEdit, ui.currentScaleEdit, ui.frequencyEdit})
        connect(edit, &QLineEdit::textChanged, this, &CFitRecordingDlg::Refit);
    for (QSpinBox* spin : {ui.cycleSpin, ui.cyclesSpin})
        connect(spin, &QSpinBox::valueChanged, this, &CFitRecordingDlg::Refit);
    // OK goes through the overridden accept, which refuses while there is no fit.
    connect(ui.okButton, &QPushButton::clicked, this, &CFitRecordingDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CFitRecordingDlg::reject);
}

void CFitRecordingDlg::OnInitDialog()
{
    // With no recording yet, Refit ends in ShowNoFit, which disables OK and asks for a recording.
    Refit();
}

void CFitRecordingDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the file edit opens the typed path and is consumed here, so it never reaches
    // CValueDialog's own key handling.
    if (enter && focusWidget() == m_pUi->fileEdit) {
        OpenRecording(m_pUi->fileEdit->text().trimmed());
        return;
    }
    CValueDialog::keyPressEvent(event);
}

void CFitRecordingDlg::ChooseRecording()
{
    // With no chooser installed the button does nothing, and an empty path leaves the current
    // recording as it is.
    if (!m_fnChooseRecording)
        return;
    const QString path = m_fnChooseRecording(this);
    if (!path.isEmpty())
        OpenRecording(path);
}

bool CFitRecordingDlg::OpenRecording(const QString& path)
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    // The field shows the path even when it cannot be read, so the operator can correct it there.
    ui.fileEdit->setText(path);
    SetProblemText(*ui.fileProblem, {});
    ui.recordLabel->clear();
    // The old recording goes before the read, so a failed read leaves none: ListChannels then
    // empties the table and Refit shows no fit.
    m_recording.reset();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // QFile::encodeName gives the path in the local file system's encoding for the std::string
    // reader.
    const RecordingRead read = ReadRecordingFile(QFile::encodeName(path).toStdString());
    QApplication::restoreOverrideCursor();
    if (!read.Ok()) {
        const RecordingProblem& problem = read.m_problem;
        const QString file = QFileInfo(QString::fromStdString(problem.m_strFile)).fileName();
        const QString where = problem.m_nLine > 0
                                  ? QStringLiteral("%1, line %2").arg(file).arg(problem.m_nLine)
                                  : file;
        SetProblemText(*ui.fileProblem, QStringLiteral("%1: %2").arg(
                                            where, QString::fromStdString(problem.m_strReason)));
        // The same text marks the file edit, so its tint and tooltip carry the reason too.
        MarkFieldProblem(ui.fileEdit, ui.fileProblem->text());
    } else {
        MarkFieldProblem(ui.fileEdit, {});
        m_recording = *read.m_recording;
        ui.recordLabel->setText(DescribeRecording(*m_recording));
    }
    // Both run on success and failure alike, so the table and the fit always match the recording
    // now held.
    ListChannels();
    Refit();
    return read.Ok();
}

// One row per recorded channel; voltages and currents go to the next free generator channel
// of their kind (V1, V2, V3, then I1, I2, I3), anything else to none until the operator
// chooses.
void CFitRecordingDlg::ListChannels()
{
    QTableWidget* table = m_pUi->channelTable;
    // Refit returns at once while this is set, so no fit runs on a half-built table; OpenRecording
    // refits once after listing.
    m_bListing = true;
    table->setRowCount(0);
    // The flag must be cleared on this early path too, or every later Refit would be skipped.
    if (!m_recording) {
        m_bListing = false;
        return;
    }
    const std::vector<RecordedChannel>& channels = m_recording->m_channels;
    table->setRowCount(static_cast<int>(channels.size()));
    // The channels of a kind are counted as consecutive numbers, so a fourth voltage or current
    // finds none free and stays at "-".
    int nextVoltage = chV1;
    int nextCurrent = chI1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const RecordedChannel& recorded = channels[static_cast<std::size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(recorded.m_strName)));
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(recorded.m_strUnit)));
        // Name and unit are read-only; only the Plays on box is edited.
        for (int column : {0, 1})
            table->item(row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* box = new QComboBox(table);
        box->addItem(QString::fromLatin1(kNotPlayed));
        for (int c = 0; c < kChannelCount; ++c)
            box->addItem(ChannelName(c));
        const std::optional<bool> voltage = IsVoltageUnit(recorded.m_strUnit);
        // Units V, V, A, kV, V, Hz give V1, V2, I1, V3, then "-" for the last V (nextVoltage is
        // past chV3) and "-" for Hz.
        if (voltage && *voltage && nextVoltage <= chV3)
            box->setCurrentIndex(1 + nextVoltage++);
        else if (voltage && !*voltage && nextCurrent <= chI3)
            box->setCurrentIndex(1 + nextCurrent++);
        // Connected only after the default index is set, so setting the defaults starts no fit of
        // its own.
        connect(box, &QComboBox::currentIndexChanged, this, &CFitRecordingDlg::Refit);
        table->setCellWidget(row, kPlaysOnColumn, box);
    }
    FitTableToContents(*table, kListedChannels);
    m_bListing = false;
}

QComboBox* CFitRecordingDlg::PlaysOnBox(int row) const
{
    // Null when the cell holds no combo box.
    return qobject_cast<QComboBox*>(m_pUi->channelTable->cellWidget(row, kPlaysOnColumn));
}

void CFitRecordingDlg::MapChannel(int row, std::optional<int> channel)
{
    // An empty channel maps the row to "-" (index 0); channel c selects index 1 + c. A changed
    // index then refits through the box's signal.
    if (QComboBox* box = PlaysOnBox(row))
        box->setCurrentIndex(channel ? 1 + *channel : 0);
}

void CFitRecordingDlg::Refit()
{
    if (m_bListing)
        return;
    Ui::CFitRecordingDlg& ui = *m_pUi;
    // Every problem label but the file's is cleared first, so only this run's refusals remain.
    for (QLabel* problem :
         {ui.channelsProblem, ui.valuesProblem, ui.voltageScaleProblem, ui.currentScaleProblem,
          ui.cycleProblem, ui.cyclesProblem, ui.frequencyProblem, ui.fitProblem})
        SetProblemText(*problem, {});
    // Drops a measured frequency shown by an earlier fit; ShowFit puts it back when the fit
    // measures again.
    ui.frequencyUnit->setText(QStringLiteral("Hz"));
    RecordingFitParameters params;
    // ReadFields runs only with a recording, since it reads its channels. A field refusal stops
    // here, with its label already set.
    if (!m_recording || !ReadFields(params)) {
        ShowNoFit();
        return;
    }
    // Kept even when the fit then fails: m_params holds the parameters of the last fit attempted.
    m_params = params;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_result = FitRecording(*m_recording, params);
    QApplication::restoreOverrideCursor();
    // The failure text survives only in its label, since ShowNoFit replaces m_result with a fresh
    // one.
    if (!m_result.Ok()) {
        SayFitProblem(m_result.m_strProblem);
        ShowNoFit();
        return;
    }
    ShowFit();
}

// The mappings in the generator's channel order, so that the lowest channel mapped (V1 when
// it is) is the time reference, as the shapes count from V1.
bool CFitRecordingDlg::ReadFields(RecordingFitParameters& params)
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    const std::vector<RecordedChannel>& channels = m_recording->m_channels;
    // Looping over generator channels outside and rows inside orders the mappings by channel, not
    // by row. Rows mapped to I1 then V2 come out as V2 first, and two rows on one channel give two
    // mappings in row order.
    for (int c = 0; c < kChannelCount; ++c) {
        for (int row = 0; row < ui.channelTable->rowCount(); ++row) {
            if (PlaysOnBox(row)->currentIndex() != 1 + c)
                continue;
            const std::string& name = channels[static_cast<std::size_t>(row)].m_strName;
            // find_if finds the first row carrying this name, and only that row may use it.
            // Channels "Va", "Va", "12" map as "Va", "2" and "3".
            const bool nameIsFirst =
                std::find_if(channels.begin(), channels.end(), [&name](const RecordedChannel& r) {
                    return r.m_strName == name;
                }) == channels.begin() + row;
            // An empty name also passes this test, since find_first_not_of on an empty string
            // gives npos, so it goes by its number too.
            const bool nameIsNumber = name.find_first_not_of("0123456789") == std::string::npos;
            // A name another channel shares, or one that reads as a number, goes by its number.
            params.m_mappings.push_back(
                {nameIsFirst && !nameIsNumber ? name : std::to_string(row + 1), c});
        }
    }
    params.m_valueKind = static_cast<RecordedValueKind>(ui.valuesCombo->currentIndex());
    params.m_nFirstCycle = ui.cycleSpin->value();
    params.m_nCycleCount = ui.cyclesSpin->value();
    // The current scale is read even when the voltage one fails, because the call comes before &&
    // ok, so both fields show their refusal in one pass.
    bool ok = ReadScale(ui.voltageScaleEdit, ui.voltageScaleProblem, true, params);
    ok = ReadScale(ui.currentScaleEdit, ui.currentScaleProblem, false, params) && ok;
    const QString frequency = ui.frequencyEdit->text().trimmed();
    // Cleared first, so a field that is now valid or empty loses an earlier tint.
    MarkFieldProblem(ui.frequencyEdit, {});
    if (!frequency.isEmpty()) {
        const std::optional<double> value = ParseWholeDouble(U16View(frequency));
        // !(*value > 0) refuses 0, negatives and NaN, which no comparison with 0 accepts.
        if (!value || !(*value > 0)) {
            SetProblemText(
                *ui.frequencyProblem,
                QStringLiteral("Enter a frequency above 0 Hz, or leave it empty to measure it."));
            MarkFieldProblem(ui.frequencyEdit, ui.frequencyProblem->text());
            ok = false;
        } else {
            // An empty field leaves m_fFrequency as RecordingFitParameters sets it; ShowFit then
            // shows whether the fit measured the frequency.
            params.m_fFrequency = *value;
        }
    }
    return ok;
}

bool CFitRecordingDlg::ReadScale(QLineEdit* edit, QLabel* problem, bool bVoltage,
                                 RecordingFitParameters& params)
{
    MarkFieldProblem(edit, {});
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return true; // 0: chosen by the fit
    const std::optional<double> value = ParseWholeDouble(U16View(text));
    // The same test as for the frequency: 0, -2 or NaN are refused along with text that does not
    // parse.
    if (!value || !(*value > 0)) {
        SetProblemText(
            *problem,
            QStringLiteral("Enter a number above 0, or leave it empty for the automatic scale."));
        MarkFieldProblem(edit, problem->text());
        return false;
    }
    // One value sets every channel of its kind. Channels up to chVN are voltages, so the voltage
    // edit sets chV1 through chVN and the current edit every channel after.
    for (int c = 0; c < kChannelCount; ++c)
        if ((c <= chVN) == bVoltage)
            params.m_fScale[static_cast<std::size_t>(c)] = *value;
    return true;
}

// The fit names its parameters as the command line does; here they are the fields, and the
// refusal stands below the field it concerns.
void CFitRecordingDlg::SayFitProblem(const std::string& strProblem)
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    QString text = QString::fromStdString(strProblem);
    // Only these exact phrases are rewritten; any other wording from the fit passes through
    // unchanged.
    text.replace(QStringLiteral("give --map NAME=CH"),
                 QStringLiteral("choose a generator channel under Plays on"));
    // The caption is lowercased, so a label "&Frequency:" gives "enter the frequency".
    text.replace(QStringLiteral("give --frequency"),
                 QStringLiteral("enter the ") + Caption(ui.frequencyLabel).toLower());
    // Capitalises only the first character, since the fit's sentences may start in lower case.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // The label is chosen by words in the text, tested in this order, and the first match wins. A
    // text with both "mapped" and "cycle" lands under the channels, and anything unmatched goes to
    // the general fit label.
    QLabel* where = ui.fitProblem;
    if (text.contains(QStringLiteral("mapped")) || text.contains(QStringLiteral("Plays on")))
        where = ui.channelsProblem;
    else if (text.contains(QStringLiteral("frequency")))
        where = ui.frequencyProblem;
    else if (text.contains(QStringLiteral("transformer ratio")))
        where = ui.valuesProblem;
    else if (text.contains(QStringLiteral("cycle")))
        where = ui.cycleProblem;
    SetProblemText(*where, text);
}

void CFitRecordingDlg::ShowFit()
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    // Only reached after m_result.Ok(), which Refit checks.
    const RecordingFit& fit = *m_result.m_fit;
    std::vector<ChannelSeries> series;
    for (const FittedChannel& channel : fit.m_channels)
        series.push_back(channel.m_series);
    // Each fitted channel's series goes to the preview with the definition that will be played.
    ui.preview->ShowSeries(series, fit.m_definition);
    QTableWidget* table = ui.figuresTable;
    table->setRowCount(static_cast<int>(fit.m_channels.size()));
    QStringList notes;
    for (int row = 0; row < table->rowCount(); ++row) {
        const FittedChannel& channel = fit.m_channels[static_cast<std::size_t>(row)];
        const PlayedFigures& f = channel.m_series.m_figures;
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(channel.m_strRecorded)));
        table->setItem(row, 1, new QTableWidgetItem(ChannelName(channel.m_nChannel)));
        // The scale shows as, say, "1.5 %/V": percent of full scale per recorded unit.
        table->setItem(row, 2,
                       FigureItem(QStringLiteral("%1 %/%2").arg(
                           QString::number(channel.m_fScale, 'g', kScaleDigits),
                           QString::fromStdString(channel.m_strUnit))));
        table->setItem(row, 3, FigureItem(Percent(f.m_fRmsErrorPercent)));
        table->setItem(row, 4, FigureItem(Percent(channel.m_fResidualPercent)));
        table->setItem(row, 5, FigureItem(Percent(channel.m_fAboveHarmonic64Percent)));
        table->setItem(row, 6, FigureItem(Percent(f.m_fPeakPercent)));
        table->setItem(row, 7, FigureItem(Percent(f.m_fThdPercent)));
        table->setItem(row, 8, FigureItem(QString::number(f.m_nClippedInstants)));
        if (std::abs(f.m_fDroppedDcPercent) >= kWorthSaying)
            notes << QStringLiteral("%1: its dc (%2 of full scale) cannot be played.")
                         .arg(ChannelName(channel.m_nChannel), Percent(f.m_fDroppedDcPercent));
        if (f.m_nClippedInstants > 0)
            notes << QStringLiteral("%1: %2 instants lie beyond the generator's range; lower "
                                    "the scale.")
                         .arg(ChannelName(channel.m_nChannel))
                         .arg(f.m_nClippedInstants);
    }
    FitTableToContents(*table, kChannelCount);
    // The measured frequency appears beside the unit, to 3 decimals, only when the fit measured
    // it; an entered one leaves the unit plain.
    ui.frequencyUnit->setText(fit.m_bFrequencyMeasured
                                  ? QStringLiteral("Hz (measured: %1 Hz)")
                                        .arg(FromAscii(FormatFixed(fit.m_fFrequency, 3)))
                                  : QStringLiteral("Hz"));
    // The line goes ahead of the notes gathered above. Its frequency is the definition's, the one
    // that will play.
    notes.prepend(QStringLiteral("Output frequency %1 Hz; the fitted cycle starts %2 s into "
                                 "the record.")
                      .arg(FromAscii(FormatShortest(fit.m_definition.m_fFrequency)),
                           FromAscii(FormatFixed(fit.m_fCycleStart, 6))));
    ui.notesLabel->setText(notes.join(QLatin1Char('\n')));
    // OK is enabled only here; ShowNoFit disables it.
    ui.okButton->setEnabled(true);
}

void CFitRecordingDlg::ShowNoFit()
{
    Ui::CFitRecordingDlg& ui = *m_pUi;
    // The reset drops any earlier fit, so accept refuses; the problem is "nothing to fit" whatever
    // led here.
    m_result = {};
    m_result.m_strProblem = "nothing to fit";
    WaveformDefinition empty;
    ui.preview->ShowSeries({}, empty);
    ui.figuresTable->setRowCount(0);
    // The prompt appears only with no recording; with one, the refusals under the fields say what
    // is wrong.
    ui.notesLabel->setText(m_recording ? QString()
                                       : QStringLiteral("Open a COMTRADE (.cfg, .cff) or CSV "
                                                        "recording."));
    ui.okButton->setEnabled(false);
}

QStringList CFitRecordingDlg::Problems() const
{
    const Ui::CFitRecordingDlg& ui = *m_pUi;
    QStringList problems;
    // The fit's own label is paired with itself and gives its text bare. The others give "Caption:
    // text", as "Frequency: Enter a frequency above 0 Hz, ..." for a caption reading Frequency, in
    // the order listed here.
    const struct
    {
        const QLabel* caption;
        const QLabel* problem;
    } places[] = {{ui.fileLabel, ui.fileProblem},
                  {ui.channelsLabel, ui.channelsProblem},
                  {ui.valuesLabel, ui.valuesProblem},
                  {ui.voltageScaleLabel, ui.voltageScaleProblem},
                  {ui.currentScaleLabel, ui.currentScaleProblem},
                  {ui.cycleLabel, ui.cycleProblem},
                  {ui.cyclesLabel, ui.cyclesProblem},
                  {ui.frequencyLabel, ui.frequencyProblem},
                  {ui.fitProblem, ui.fitProblem}};
    for (const auto& place : places)
        if (!place.problem->text().isEmpty())
            problems << (place.caption == place.problem
                             ? place.problem->text()
                             : Caption(place.caption) + QStringLiteral(": ") +
                                   place.problem->text());
    return problems;
}

// OK is refused while there is no fit: the editor only ever receives a fitted definition.
void CFitRecordingDlg::accept()
{
    // A refused OK leaves the dialog open, with the refusals already shown under their fields.
    if (!m_result.Ok())
        return;
    CValueDialog::accept();
}
