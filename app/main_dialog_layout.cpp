// The arrangement of the main window: Qt layouts place the controls the table made, so the
// window can be resized and maximised, every caption gets the room its font needs, and the
// lists and graphs take what the window gains. A window larger than the screen (a large scale
// factor, a small screen) scrolls its body; the status line stays in view below it.
#include "app/dialog_template.h"
#include "app/graph_view.h"
#include "app/main_dialog.h"
#include "app/measurements_link.h"
#include "app/phasor_pane.h"
#include "app/value_list.h"
#include "app/window_geometry.h"
#include "qtshared/program_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where the window's arrangement is remembered between runs.
const char* const kGeometryKey = "Window/MainGeometry";
const char* const kSplitterKey = "Window/MainSplitter";
const char* const kNormalColumnsKey = "Window/NormalListColumns";
const char* const kTransientColumnsKey = "Window/TransientListColumns";

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretchAfter = false)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    if (stretchAfter)
        row->addStretch(1);
    return row;
}

// An edit for a short number: as wide as the sample text needs in its font, never wider.
void FitEditTo(QLineEdit* edit, const QString& sample)
{
    edit->setFixedWidth(EditWidthFor(*edit, sample));
}

// Buttons side by side share their row: as wide as their captions need, not the style's
// smallest push button, so that the left column stays narrow.
void CompactButton(QPushButton* button)
{
    const int margins = button->sizeHint().width() -
                        button->fontMetrics().horizontalAdvance(button->text().remove(u'&'));
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text().remove(u'&')) +
                            std::min(margins, 16));
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// A label whose text changes while the window is open: as wide as its widest text from the
// start, so that nothing moves and nothing is cut when it changes.
void ReserveWidth(QLabel* label, const QString& widest)
{
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 2 * label->margin() +
                           2 * label->frameWidth());
}

} // namespace

// The label made just before a control in the table: each angle edit's caption.
QLabel* CMainDialog::LabelBefore(const QWidget* control) const
{
    QLabel* previous = nullptr;
    for (const CDialogControls::Entry& entry : m_controls.Entries()) {
        if (entry.pWidget == control)
            return previous;
        previous = qobject_cast<QLabel*>(entry.pWidget);
    }
    return nullptr;
}

QLayout* CMainDialog::LeftColumn()
{
    CDialogControls& c = m_controls;
    auto* presets = new QVBoxLayout(c.Get<QGroupBox>("presetGroup"));
    for (QRadioButton* radio : m_arPresetRadios)
        presets->addWidget(radio);

    auto* transient = new QGridLayout(m_pTransientGroup);
    transient->addWidget(c.Get<QLabel>(IDC_DURATION_LABEL), 0, 0);
    transient->addWidget(m_pCyclesEdit, 0, 1);
    transient->addWidget(c.Get<QLabel>(IDC_CYCLES_LABEL), 0, 2);
    transient->addWidget(c.Get<QPushButton>(IDC_TRIGGER), 1, 0, 1, 3);
    FitEditTo(m_pCyclesEdit, QStringLiteral("00000"));

    auto* frequency = new QHBoxLayout(c.Get<QGroupBox>("frequencyGroup"));
    frequency->addWidget(m_pFrequencyEdit);
    frequency->addWidget(c.Get<QLabel>("hzLabel"));
    frequency->addWidget(c.Get<QPushButton>(IDC_SET));
    FitEditTo(m_pFrequencyEdit, QStringLiteral("000.000"));

    // A long port name does not widen the column: the box shortens it and its tooltip and
    // list show it whole.
    m_pPortCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pPortCombo->setMinimumContentsLength(8);

    auto* column = new QVBoxLayout;
    for (int id : {IDC_COPY, IDC_PASTE, IDC_RESET, IDC_EXPORT, IDC_IMPORT, IDC_SAVE, IDC_LOAD,
                   IDC_SET, IDC_TRIGGER})
        CompactButton(c.Get<QPushButton>(id));
    column->addWidget(c.Get<QLabel>("portLabel"));
    column->addWidget(m_pPortCombo);
    column->addWidget(c.Get<QPushButton>(IDC_REFRESH));
    column->addWidget(c.Get<QGroupBox>("presetGroup"));
    column->addWidget(c.Get<QPushButton>(IDC_WRITE_WAVEFORMS));
    column->addWidget(m_pVerifyBox);
    column->addWidget(m_pTransientGroup);
    column->addWidget(c.Get<QGroupBox>("frequencyGroup"));
    column->addLayout(Row({c.Get<QPushButton>(IDC_COPY), c.Get<QPushButton>(IDC_PASTE),
                           c.Get<QPushButton>(IDC_RESET)}));
    column->addLayout(Row({c.Get<QPushButton>(IDC_EXPORT), c.Get<QPushButton>(IDC_IMPORT)}));
    column->addLayout(Row({c.Get<QPushButton>(IDC_SAVE), c.Get<QPushButton>(IDC_LOAD)}));
    CreateRecentFilesMenu();
    column->addWidget(c.Get<QPushButton>(IDC_RECENT_FILES));
    column->addWidget(c.Get<QPushButton>(CMeasurementsLink::kMeasurementsButtonId));
    column->addWidget(c.Get<QPushButton>(IDC_NEW_FROM_SHAPE));
    column->addWidget(c.Get<QPushButton>(IDC_FIT_RECORDING));
    column->addStretch(1);
    return column;
}

QWidget* CMainDialog::ListGroup(const char* group, const char* prefix, int index)
{
    CDialogControls& c = m_controls;
    const QString name = QString::fromLatin1(prefix);
    auto* box = c.Get<QGroupBox>(group);
    auto* layout = new QVBoxLayout(box);
    FitEditTo(m_arVoltsEdits[index], QStringLiteral("0000"));
    FitEditTo(m_arAmpsEdits[index], QStringLiteral("00000"));
    layout->addLayout(Row({c.Get<QLabel>(qPrintable(name + "FullScale")), m_arVoltsEdits[index],
                           c.Get<QLabel>(qPrintable(name + "VoltsUnit")), m_arAmpsEdits[index],
                           c.Get<QLabel>(qPrintable(name + "AmpsUnit"))},
                          true));
    layout->addWidget(index == 0 ? m_pNormalList : m_pTransientList, 1);
    return box;
}

QWidget* CMainDialog::AngleGroup(const char* group, int first)
{
    auto* box = m_controls.Get<QGroupBox>(group);
    auto* layout = new QVBoxLayout(box);
    for (int i = first; i < first + kAngleCount / 2; ++i) {
        QLineEdit* edit = m_arAngleEdits[i];
        layout->addWidget(LabelBefore(edit));
        FitEditTo(edit, QStringLiteral("-0000"));
        ReserveWidth(m_arPlayedLabels[i], QStringLiteral("plays -000.000\u00B0"));
        layout->addLayout(Row({edit, m_arPlayedLabels[i]}));
    }
    layout->addStretch(1);
    return box;
}

QWidget* CMainDialog::ListsPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* unitsLabel = new QLabel(QStringLiteral("Amplitudes in"));
    unitsLabel->setObjectName(QStringLiteral("harmonicUnitsLabel"));
    QComboBox* units = CreateUnitChoice();
    unitsLabel->setBuddy(units);
    layout->addLayout(Row({unitsLabel, units}, true));
    layout->addWidget(ListGroup("normalGroup", "normal", 0), 1);
    layout->addWidget(ListGroup("transientListGroup", "transient", 1), 1);
    return pane;
}

QWidget* CMainDialog::AnglesPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AngleGroup("anglesGroup", 0), 1);
    layout->addWidget(AngleGroup("transientAnglesGroup", kAngleCount / 2), 1);
    layout->addWidget(m_controls.Get<QPushButton>(IDC_SUBCYCLE));
    layout->addWidget(m_pAboutButton);
    return pane;
}

QWidget* CMainDialog::GraphsPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pNormalView, 1);
    layout->addWidget(m_pTransientView, 1);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : m_arShowBoxes)
        boxes->addWidget(box);
    boxes->addStretch(1);
    layout->addLayout(boxes);
    layout->addWidget(m_controls.Get<QLabel>(CMeasurementsLink::kClippingLabelId));
    return pane;
}

void CMainDialog::ArrangeControls()
{
    m_pSplitter = new QSplitter(Qt::Horizontal);
    m_pSplitter->setObjectName(QStringLiteral("splitter"));
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->addWidget(ListsPane());
    m_pSplitter->addWidget(AnglesPane());
    m_pSplitter->addWidget(GraphsPane());
    m_pPhasorPane = new CPhasorPane;
    m_pSplitter->addWidget(m_pPhasorPane);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 0);
    m_pSplitter->setStretchFactor(2, 1);
    m_pSplitter->setStretchFactor(3, 0);

    auto* body = new QWidget;
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->addLayout(LeftColumn());
    bodyLayout->addWidget(m_pSplitter, 1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("body"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addWidget(scroll, 1);
    root->addWidget(CreateLogPanel());
    // "Test plan..." beside the status, always in view: the way back to a plan that runs.
    QHBoxLayout* statusRow = Row({m_pStatusLabel, CreateRefusalLabel(), m_pProgress,
                                  m_controls.Get<QPushButton>(IDC_TEST_PLAN),
                                  m_controls.Get<QPushButton>(IDC_OPERATION_LOG)});
    root->addLayout(statusRow);
    root->setStretch(0, 1);
    statusRow->setStretch(0, 1);
    statusRow->setStretch(1, 2);
    m_pProgress->setMaximumWidth(DialogUnitSize(111, 0).width());
}

// The table's order is the tab order; the layouts moved the controls into their frames.
void CMainDialog::RestoreTabOrder()
{
    RestoreTableTabOrder(m_controls);
}

// The size the window opens at the first time: what its contents ask for, inside the screen.
void CMainDialog::FitToScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("body")))
        wanted = wanted.expandedTo(scroll->widget()->sizeHint() + QSize(16, 40));
    resize(OpeningSize(wanted, screen->availableGeometry().size()));
}

void CMainDialog::RestoreWindowGeometry()
{
    if (!restoreGeometry(ProgramSettings().value(kGeometryKey).toByteArray()))
        FitToScreen();
}

// Once the lists have their columns.
void CMainDialog::RestoreSplitterAndColumns()
{
    QSettings settings = ProgramSettings();
    m_pSplitter->restoreState(settings.value(kSplitterKey).toByteArray());
    m_pNormalList->horizontalHeader()->restoreState(
        settings.value(kNormalColumnsKey).toByteArray());
    m_pTransientList->horizontalHeader()->restoreState(
        settings.value(kTransientColumnsKey).toByteArray());
}

void CMainDialog::SaveWindowState() const
{
    if (!m_bInitialised)
        return;
    QSettings settings = ProgramSettings();
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kSplitterKey, m_pSplitter->saveState());
    settings.setValue(kNormalColumnsKey, m_pNormalList->horizontalHeader()->saveState());
    settings.setValue(kTransientColumnsKey, m_pTransientList->horizontalHeader()->saveState());
}
