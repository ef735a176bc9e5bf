#include "app/measurements_dlg.h"

#include "app/measurement_charts.h"
#include "files/number_text.h"
#include "measure/measurement_report.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>

namespace {

const QStringList kChannelColumns = {"DC",    "RMS",     "Peak",   "Crest",
                                     "THD %", "Clipped", "H1 RMS", "H1 phase \u00B0"};
const QStringList kPhaseColumns = {"P (W)", "S (VA)", "PF"};
constexpr int kValueDecimals = 4;
constexpr int kPhaseDecimals = 3;
constexpr int kPowerDecimals = 2;
constexpr int kFactorDecimals = 5;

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

std::string Value(double value, int decimals)
{
    return FormatReading(value, decimals);
}

} // namespace

CMeasurementsDlg::CMeasurementsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Measurements");
    setModal(false);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    m_pTabs = new QTabWidget;
    topRow->addWidget(m_pTabs, 3);
    topRow->addWidget(CreateSpectrumPanel(), 2);

    auto* plots = new QWidget;
    m_pPlotRow = new QHBoxLayout(plots);
    m_pPlotRow->setContentsMargins(0, 0, 0, 0);

    // The plots take what the window gains; the divider lets the operator share it out.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(plots);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    // The readings leave the window as text: the button and Ctrl+C.
    auto* copy = new QPushButton(QStringLiteral("&Copy readings"));
    copy->setObjectName(QStringLiteral("copyReadings"));
    copy->setToolTip(QStringLiteral("Copies the channel and phase tables of every cycle as "
                                    "tab-separated text, for a spreadsheet or a report."));
    connect(copy, &QPushButton::clicked, this, &CMeasurementsDlg::CopyReadings);
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            &CMeasurementsDlg::CopyReadings);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    resize(1180, 900);
}

QWidget* CMeasurementsDlg::CreateSpectrumPanel()
{
    auto* box = new QGroupBox("Harmonic spectrum (rms, phase as a delay of the harmonic)");
    auto* layout = new QVBoxLayout(box);
    auto* choice = new QHBoxLayout;
    m_pSpectrumCycle = new QComboBox;
    m_pSpectrumChannel = new QComboBox;
    for (const char* name : kChannelNames)
        m_pSpectrumChannel->addItem(QString::fromLatin1(name));
    choice->addWidget(new QLabel("Cycle"));
    choice->addWidget(m_pSpectrumCycle, 1);
    choice->addWidget(new QLabel("Channel"));
    choice->addWidget(m_pSpectrumChannel, 1);
    layout->addLayout(choice);
    m_pSpectrum = new CSpectrumChart;
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_pSpectrum);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    connect(m_pSpectrumCycle, &QComboBox::currentIndexChanged, this, [this] { ShowSpectrum(); });
    connect(m_pSpectrumChannel, &QComboBox::currentIndexChanged, this, [this] { ShowSpectrum(); });
    return box;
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
    m_pTabs->clear();
    qDeleteAll(m_arPlotBoxes);
    m_arPlotBoxes.clear();
    m_arPlots.clear();
    m_arTables.clear();
    const QSignalBlocker blocker(m_pSpectrumCycle);
    m_pSpectrumCycle->clear();
    for (const CycleReading& cycle : measurement.m_arCycles) {
        const QString name = QString::fromLatin1(cycle.m_strName);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        CycleTables tables;
        tables.m_pChannels = NewTable(kChannelColumns, kChannelCount, page);
        QStringList channelRows;
        for (int c = 0; c < kChannelCount; ++c)
            channelRows << QString("%1 (%2)").arg(kChannelNames[c], ChannelUnit(c));
        tables.m_pChannels->setVerticalHeaderLabels(channelRows);
        tables.m_pPhases = NewTable(kPhaseColumns, kPhaseCount + 1, page);
        tables.m_pPhases->setVerticalHeaderLabels({"Phase 1", "Phase 2", "Phase 3", "Total"});
        layout->addWidget(tables.m_pChannels);
        layout->addWidget(tables.m_pPhases);
        layout->addStretch(1);
        m_pTabs->addTab(page, name);
        m_arTables.push_back(tables);
        m_pSpectrumCycle->addItem(name);

        auto* box = new QGroupBox(name);
        auto* boxLayout = new QVBoxLayout(box);
        auto* plot = new CCyclePlot;
        boxLayout->addWidget(plot);
        m_pPlotRow->addWidget(box, 1);
        m_arPlotBoxes.push_back(box);
        m_arPlots.push_back(plot);
    }
}

void CMeasurementsDlg::FillTables(const CycleReading& cycle, const CycleTables& tables)
{
    for (const ChannelReading& r : cycle.m_arChannels) {
        const int row = r.m_nChannel;
        const HarmonicReading& h1 = r.m_arHarmonics[0];
        const std::string cells[] = {
            Value(r.m_fDc, kValueDecimals),          Value(r.m_fRms, kValueDecimals),
            Value(r.m_fPeak, kValueDecimals),        FormatReading(r.m_fCrest, kValueDecimals),
            FormatReading(r.m_fThd, kValueDecimals), FormatInteger(r.m_nClipped),
            Value(h1.m_fRms, kValueDecimals),        FormatReading(h1.m_fPhase, kPhaseDecimals)};
        for (int column = 0; column < static_cast<int>(std::size(cells)); ++column)
            SetCell(tables.m_pChannels, row, column, cells[column]);
    }
    for (const PhaseReading& p : cycle.m_arPhases) {
        SetCell(tables.m_pPhases, p.m_nPhase - 1, 0, Value(p.m_fPower, kPowerDecimals));
        SetCell(tables.m_pPhases, p.m_nPhase - 1, 1, Value(p.m_fApparentPower, kPowerDecimals));
        SetCell(tables.m_pPhases, p.m_nPhase - 1, 2,
                FormatReading(p.m_fPowerFactor, kFactorDecimals));
    }
    SetCell(tables.m_pPhases, kPhaseCount, 0, Value(cycle.m_fTotalPower, kPowerDecimals));
    SetCell(tables.m_pPhases, kPhaseCount, 1, "");
    SetCell(tables.m_pPhases, kPhaseCount, 2, "");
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
    const int cycle = m_pSpectrumCycle->currentIndex();
    const int channel = m_pSpectrumChannel->currentIndex();
    if (cycle < 0 || cycle >= static_cast<int>(m_measurement.m_arCycles.size()) || channel < 0)
        return;
    m_pSpectrum->SetReading(
        m_measurement.m_arCycles[static_cast<std::size_t>(cycle)].m_arChannels[channel]);
}

QString CMeasurementsDlg::ReadingsText() const
{
    QString text;
    for (std::size_t i = 0; i < m_arTables.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += m_pTabs->tabText(static_cast<int>(i)) + u'\n';
        text += TableText(m_arTables[i].m_pChannels, QStringLiteral("Channel"));
        text += TableText(m_arTables[i].m_pPhases, QStringLiteral("Phase"));
    }
    return text;
}

void CMeasurementsDlg::CopyReadings()
{
    QGuiApplication::clipboard()->setText(ReadingsText());
}

QTableWidget* CMeasurementsDlg::ChannelTable(int cycle) const
{
    return m_arTables.at(static_cast<std::size_t>(cycle)).m_pChannels;
}

QTableWidget* CMeasurementsDlg::PhaseTable(int cycle) const
{
    return m_arTables.at(static_cast<std::size_t>(cycle)).m_pPhases;
}
