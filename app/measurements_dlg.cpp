#include "app/measurements_dlg.h"

#include "app/measurement_charts.h"
#include "measure/measurement_report.h"
#include "measure/readings_table.h"
#include "ui_measurements_dlg.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>

namespace {

template <std::size_t N> QStringList Heads(const std::array<const char*, N>& heads)
{
    QStringList list;
    for (const char* head : heads)
        list << QString::fromUtf8(head);
    return list;
}

QTableWidget* NewTable(const QStringList& columns, int rows, QWidget* parent)
{
    auto* table = new QTableWidget(rows, static_cast<int>(columns.size()), parent);
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Each column as wide as its texts, the last taking what is left: a narrow window
    // scrolls the table sideways instead of cutting heads and numbers short.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every row in sight, also under a sideways scroll bar: the plots below take the rest.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          table->verticalHeader()->defaultSectionSize() * rows +
                          table->horizontalScrollBar()->sizeHint().height() +
                          2 * table->frameWidth());
    return table;
}

void SetCell(QTableWidget* table, int row, int column, const std::string& text)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
    item->setText(QString::fromStdString(text));
}

// The table as tab-separated lines: its column heads after an empty first cell, then each row
// after its head. Spreadsheets and text editors take it as it is.
QString TableText(const QTableWidget* table, const QString& corner)
{
    QStringList heads{corner};
    for (int column = 0; column < table->columnCount(); ++column)
        heads << table->horizontalHeaderItem(column)->text();
    QString text = heads.join(u'\t') + u'\n';
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells{table->verticalHeaderItem(row)->text()};
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            cells << (item != nullptr ? item->text() : QString());
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

} // namespace

// The form: the cycles' tables beside the spectrum above, the plots below, the divider letting
// the operator share the height out (the plots take what the window gains); the readings leave
// the window by the two buttons, Ctrl+C and Ctrl+S.
CMeasurementsDlg::CMeasurementsDlg(QWidget* parent)
    : QDialog(parent), m_pUi(std::make_unique<Ui::CMeasurementsDlg>())
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    for (const char* name : kChannelNames)
        m_pUi->spectrumChannel->addItem(QString::fromLatin1(name));
    connect(m_pUi->spectrumCycle, &QComboBox::currentIndexChanged, this,
            [this] { ShowSpectrum(); });
    connect(m_pUi->spectrumChannel, &QComboBox::currentIndexChanged, this,
            [this] { ShowSpectrum(); });
    connect(m_pUi->copyReadings, &QPushButton::clicked, this, &CMeasurementsDlg::CopyReadings);
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            &CMeasurementsDlg::CopyReadings);
    connect(m_pUi->saveReadings, &QPushButton::clicked, this, &CMeasurementsDlg::OnSaveReadings);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &CMeasurementsDlg::OnSaveReadings);
}

CMeasurementsDlg::~CMeasurementsDlg() = default;

QComboBox* CMeasurementsDlg::SpectrumCycle() const
{
    return m_pUi->spectrumCycle;
}

QComboBox* CMeasurementsDlg::SpectrumChannel() const
{
    return m_pUi->spectrumChannel;
}

CSpectrumChart* CMeasurementsDlg::Spectrum() const
{
    return m_pUi->spectrumChart;
}

bool CMeasurementsDlg::SameCycles(const WaveformMeasurement& measurement) const
{
    if (measurement.m_arCycles.size() != m_measurement.m_arCycles.size() || m_arTables.empty())
        return false;
    for (std::size_t i = 0; i < measurement.m_arCycles.size(); ++i)
        if (std::string(measurement.m_arCycles[i].m_strName) !=
            m_measurement.m_arCycles[i].m_strName)
            return false;
    return true;
}

// A tab of tables and a plot per cycle; made again only when the cycles change (preset 7 has
// three, every other preset two), so that typing keeps the operator's choices in place.
void CMeasurementsDlg::RebuildCycles(const WaveformMeasurement& measurement)
{
    m_pUi->cycleTabs->clear();
    qDeleteAll(m_arPlotBoxes);
    m_arPlotBoxes.clear();
    m_arPlots.clear();
    m_arTables.clear();
    const QSignalBlocker blocker(m_pUi->spectrumCycle);
    m_pUi->spectrumCycle->clear();
    for (const CycleReading& cycle : measurement.m_arCycles) {
        const QString name = QString::fromLatin1(cycle.m_strName);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        CycleTables tables;
        tables.m_pChannels = NewTable(Heads(kChannelColumnHeads), kChannelCount, page);
        QStringList channelRows;
        for (int c = 0; c < kChannelCount; ++c)
            channelRows << QString::fromStdString(ChannelRowHead(c));
        tables.m_pChannels->setVerticalHeaderLabels(channelRows);
        tables.m_pPhases = NewTable(Heads(kPhaseColumnHeads), kPhaseRowCount, page);
        QStringList phaseRows;
        for (int row = 0; row < kPhaseRowCount; ++row)
            phaseRows << QString::fromStdString(PhaseRowHead(row));
        tables.m_pPhases->setVerticalHeaderLabels(phaseRows);
        layout->addWidget(tables.m_pChannels);
        layout->addWidget(tables.m_pPhases);
        layout->addStretch(1);
        m_pUi->cycleTabs->addTab(page, name);
        m_arTables.push_back(tables);
        m_pUi->spectrumCycle->addItem(name);

        auto* box = new QGroupBox(name);
        auto* boxLayout = new QVBoxLayout(box);
        auto* plot = new CCyclePlot;
        boxLayout->addWidget(plot);
        m_pUi->plotRow->addWidget(box, 1);
        m_arPlotBoxes.push_back(box);
        m_arPlots.push_back(plot);
    }
}

void CMeasurementsDlg::FillTables(const CycleReading& cycle, const CycleTables& tables)
{
    for (const ChannelReading& r : cycle.m_arChannels) {
        const auto cells = ChannelCells(r);
        for (int column = 0; column < kChannelColumnCount; ++column)
            SetCell(tables.m_pChannels, r.m_nChannel, column, cells[column]);
    }
    for (int row = 0; row < kPhaseRowCount; ++row) {
        const auto cells = PhaseCells(cycle, row);
        for (int column = 0; column < kPhaseColumnCount; ++column)
            SetCell(tables.m_pPhases, row, column, cells[column]);
    }
}

void CMeasurementsDlg::ShowMeasurement(const WaveformMeasurement& measurement)
{
    if (!SameCycles(measurement))
        RebuildCycles(measurement);
    m_measurement = measurement;
    for (std::size_t i = 0; i < measurement.m_arCycles.size(); ++i) {
        FillTables(measurement.m_arCycles[i], m_arTables[i]);
        m_arPlots[i]->SetSamples(measurement.m_arCycles[i].m_arSamples, measurement.m_fFrequency);
    }
    ShowSpectrum();
}

void CMeasurementsDlg::ShowSpectrum()
{
    const int cycle = m_pUi->spectrumCycle->currentIndex();
    const int channel = m_pUi->spectrumChannel->currentIndex();
    if (cycle < 0 || cycle >= static_cast<int>(m_measurement.m_arCycles.size()) || channel < 0)
        return;
    m_pUi->spectrumChart->SetReading(
        m_measurement.m_arCycles[static_cast<std::size_t>(cycle)].m_arChannels[channel]);
}

ReadingsSource CMeasurementsDlg::Source() const
{
    const QDateTime now = m_fnClock ? m_fnClock() : QDateTime::currentDateTime();
    // Local time with its offset from UTC, so the moment is plain wherever the file goes.
    const QDateTime stamped = now.toOffsetFromUtc(now.offsetFromUtc());
    return {QDir::toNativeSeparators(m_strDefinitionFile).toStdString(),
            stamped.toString(Qt::ISODate).toStdString()};
}

QString CMeasurementsDlg::ReadingsText() const
{
    const ReadingsSource source = Source();
    QString text = QString::fromLatin1(kSourceDefinitionHead) + u'\t' +
                   QString::fromStdString(source.m_strDefinition.empty() ? kNoDefinitionFile
                                                                         : source.m_strDefinition) +
                   u'\n' + QString::fromLatin1(kSourceTimeHead) + u'\t' +
                   QString::fromStdString(source.m_strTime) + QStringLiteral("\n\n");
    for (std::size_t i = 0; i < m_arTables.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += m_pUi->cycleTabs->tabText(static_cast<int>(i)) + u'\n';
        text += TableText(m_arTables[i].m_pChannels, QStringLiteral("Channel"));
        text += TableText(m_arTables[i].m_pPhases, QStringLiteral("Phase"));
    }
    return text;
}

void CMeasurementsDlg::CopyReadings()
{
    QGuiApplication::clipboard()->setText(ReadingsText());
}

void CMeasurementsDlg::SetSaveHooks(ChooseFileFn fnChooseFile, MessageFn fnMessage)
{
    m_fnChooseFile = std::move(fnChooseFile);
    m_fnMessage = std::move(fnMessage);
}

bool CMeasurementsDlg::SaveReadings(const QString& path, QString& error) const
{
    const bool json =
        QFileInfo(path).suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0;
    const std::string text =
        json ? MeasurementJson(m_measurement, Source()) : ReadingsCsv(m_measurement, Source());
    // Written whole or not at all: a failure leaves an earlier file of that name as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) ==
            static_cast<qint64>(text.size()) &&
        file.commit())
        return true;
    error = file.errorString();
    return false;
}

void CMeasurementsDlg::OnSaveReadings()
{
    const QString path =
        m_fnChooseFile
            ? m_fnChooseFile(this)
            : QFileDialog::getSaveFileName(this, QStringLiteral("Save readings"), QString(),
                                           QString::fromLatin1(kReadingsFilter));
    if (path.isEmpty())
        return;
    QString error;
    if (SaveReadings(path, error))
        return;
    const QString text = QStringLiteral("The readings could not be saved to %1: %2")
                             .arg(QDir::toNativeSeparators(path), error);
    if (m_fnMessage)
        m_fnMessage(this, text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

QTableWidget* CMeasurementsDlg::ChannelTable(int cycle) const
{
    return m_arTables.at(static_cast<std::size_t>(cycle)).m_pChannels;
}

QTableWidget* CMeasurementsDlg::PhaseTable(int cycle) const
{
    return m_arTables.at(static_cast<std::size_t>(cycle)).m_pPhases;
}
