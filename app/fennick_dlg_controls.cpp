// The controls of the main dialog, placed by its template in dialog units, left to right: the
// port, preset, transient, frequency and file controls; the normal and transient harmonic
// groups; the two phase angle groups; the graphs with the channel boxes; the status line
// across the bottom.
#include "app/dialog_template.h"
#include "app/fennick_dlg.h"
#include "app/graph_view.h"
#include "app/harmonic_list.h"
#include "app/measurements_link.h"
#include "app/mfc_list_ctrl_ex.h"
#include "app/port_combo_box.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kLeftX = 7; // the column of port, preset, transient and file controls
constexpr int kLeftWidth = 96;
constexpr int kListGroupX = 109; // the two harmonic groups
constexpr int kListGroupWidth = 400;
constexpr int kListGroupHeight = 178;
constexpr int kAngleGroupX = 515; // the two phase angle groups
constexpr int kAngleGroupWidth = 94;
constexpr int kGraphX = 615; // the two graphs and the channel boxes
constexpr int kGraphWidth = 209;
constexpr int kGraphHeight = 150;
constexpr int kButtonHeight = 14;
constexpr int kEditHeight = 12;
constexpr int kLabelHeight = 10;
// The "Verify after write" box below Write Waveforms moves the controls under it down.
constexpr int kBelowVerifyBox = 14;

const char* const kPresetCaptions[] = {"None", "1", "2", "3", "4", "5", "6", "7 - Inrush"};
const char* const kAngleLabels[] = {"V1N angle", "V12 angle", "V23 angle",
                                    "VI1 angle", "VI2 angle", "VI3 angle"};

} // namespace

QWidget* CFennickDlg::Control(int id) const
{
    return FindControl<QWidget>(this, id);
}

QPushButton* CFennickDlg::AddButton(int id, const char* caption, int x, int y, int width)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    PlaceControl(button, id, x, y, width, kButtonHeight);
    return button;
}

QLabel* CFennickDlg::AddLabel(int id, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, this);
    PlaceControl(label, id, x, y, width, kLabelHeight);
    return label;
}

QLineEdit* CFennickDlg::AddEdit(int id, int x, int y, int width)
{
    auto* edit = new QLineEdit(this);
    PlaceControl(edit, id, x, y, width, kEditHeight);
    return edit;
}

void CFennickDlg::AddGroup(int id, const QString& caption, int x, int y, int width, int height)
{
    auto* group = new QGroupBox(caption, this);
    PlaceControl(group, id, x, y, width, height);
    group->lower(); // a frame behind the controls it surrounds, as the template draws it
    if (id == IDC_TRANSIENT_GROUP)
        m_pTransientGroup = group;
}

void CFennickDlg::CreateControls()
{
    CreatePortAndPresetControls();
    CreateTransientAndFrequencyControls();
    CreateFileButtons();
    m_pMeasurements = new CMeasurementsLink(
        this,
        AddButton(CMeasurementsLink::kMeasurementsButtonId, "Measurements...", kLeftX, 343,
                  kLeftWidth),
        AddLabel(CMeasurementsLink::kClippingLabelId, {}, kGraphX, 355, kGraphWidth));
    CreateHarmonicGroup(7, false);
    CreateHarmonicGroup(190, true);
    CreateAngleGroup(7, false);
    CreateAngleGroup(172, true);
    AddButton(IDC_SUBCYCLE, "Subcycle", kAngleGroupX, 338, kAngleGroupWidth);
    CreateGraphsAndChannels();
    CreateHiddenButtons();
    CreateStatusLine();
    CreateAboutEntry();
}

void CFennickDlg::CreatePortAndPresetControls()
{
    AddLabel(0, QStringLiteral("Port"), kLeftX, 7, kLeftWidth);
    m_pPortCombo = new CPortComboBox(this);
    PlaceControl(m_pPortCombo, IDC_COMM_PORT, kLeftX, 17, kLeftWidth, kButtonHeight);
    AddButton(IDC_REFRESH, "Refresh", kLeftX, 34, kLeftWidth);

    AddGroup(0, QStringLiteral("Preset"), kLeftX, 52, kLeftWidth, 111);
    m_pPresetGroup = new QButtonGroup(this);
    for (int position = 0; position < kPresetCount; ++position) {
        auto* radio = new QRadioButton(QString::fromLatin1(kPresetCaptions[position]), this);
        const int id = position == 7 ? IDC_PRESET_7 : IDC_PRESET_NONE + position;
        PlaceControl(radio, id, kLeftX + 8, 64 + 12 * position, kLeftWidth - 12, kLabelHeight);
        m_pPresetGroup->addButton(radio, position);
    }
    AddButton(IDC_WRITE_WAVEFORMS, "Write Waveforms", kLeftX, 167, kLeftWidth);
    m_pVerifyBox = new QCheckBox(QStringLiteral("Verify after write"), this);
    PlaceControl(m_pVerifyBox, IDC_VERIFY_AFTER_WRITE, kLeftX, 184, kLeftWidth, kLabelHeight);
}

void CFennickDlg::CreateTransientAndFrequencyControls()
{
    constexpr int y = kBelowVerifyBox;
    AddGroup(IDC_TRANSIENT_GROUP, QStringLiteral("Transient"), kLeftX, y + 185, kLeftWidth, 47);
    AddLabel(IDC_DURATION_LABEL, QStringLiteral("Duration"), kLeftX + 6, y + 199, 36);
    AddEdit(IDC_TRANSIENT_CYCLES, kLeftX + 43, y + 198, 22);
    AddLabel(IDC_CYCLES_LABEL, QStringLiteral("cycles"), kLeftX + 67, y + 199, 27);
    AddButton(IDC_TRIGGER, "Trigger", kLeftX + 6, y + 213, kLeftWidth - 12);

    AddGroup(0, QStringLiteral("Frequency"), kLeftX, y + 236, kLeftWidth, 33);
    AddEdit(IDC_FREQUENCY, kLeftX + 6, y + 250, 40);
    AddLabel(0, QStringLiteral("Hz"), kLeftX + 48, y + 251, 12);
    AddButton(IDC_SET, "Set", kLeftX + 62, y + 249, 28);
}

void CFennickDlg::CreateFileButtons()
{
    constexpr int y = kBelowVerifyBox;
    AddButton(IDC_COPY, "Copy", kLeftX, y + 275, 31);
    AddButton(IDC_PASTE, "Paste", kLeftX + 32, y + 275, 32);
    AddButton(IDC_RESET, "Reset", kLeftX + 65, y + 275, 31);
    AddButton(IDC_EXPORT, "Export >>", kLeftX, y + 293, 47);
    AddButton(IDC_IMPORT, "<< Import", kLeftX + 49, y + 293, 47);
    AddButton(IDC_SAVE, "Save", kLeftX, y + 311, 47);
    AddButton(IDC_LOAD, "Load", kLeftX + 49, y + 311, 47);
}

void CFennickDlg::CreateHarmonicGroup(int y, bool transient)
{
    AddGroup(
        0,
        transient
            ? QStringLiteral("Transient Waveform Amplitude and Phase (relative to fundamental)")
            : QStringLiteral("Normal Waveform Amplitude and Phase (relative to fundamental)"),
        kListGroupX, y, kListGroupWidth, kListGroupHeight);
    const int x = kListGroupX + 8;
    AddLabel(0, QStringLiteral("Full scale"), x, y + 14, 36);
    QLineEdit* volts =
        AddEdit(transient ? IDC_TRANSIENT_VOLTS : IDC_NORMAL_VOLTS, x + 38, y + 13, 24);
    AddLabel(0, QStringLiteral("V rms"), x + 65, y + 14, 24);
    QLineEdit* amps = AddEdit(transient ? IDC_TRANSIENT_AMPS : IDC_NORMAL_AMPS, x + 92, y + 13, 28);
    AddLabel(0, QStringLiteral("A rms"), x + 123, y + 14, 24);
    for (QLineEdit* edit : {volts, amps}) {
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFocusPolicy(Qt::NoFocus); // fixed texts: nothing to type or select
    }
    auto* list = new CMFCListCtrlEx(this);
    PlaceControl(list, transient ? IDC_TRANSIENT_LIST : IDC_NORMAL_LIST, x - 1, y + 28,
                 kListGroupWidth - 14, kListGroupHeight - 34);
    (transient ? m_pTransientList : m_pNormalList) = list;
}

void CFennickDlg::CreateAngleGroup(int y, bool transient)
{
    AddGroup(0,
             transient ? QStringLiteral("Transient Phase Angles") : QStringLiteral("Phase Angles"),
             kAngleGroupX, y, kAngleGroupWidth, 160);
    const int firstId = transient ? IDC_TRANSIENT_V12_ANGLE : IDC_V12_ANGLE;
    for (int row = 0; row < 6; ++row) {
        const int id =
            row == 0 ? (transient ? IDC_TRANSIENT_V1N_ANGLE : IDC_V1N_ANGLE) : firstId + row - 1;
        const int rowY = y + 12 + 24 * row;
        AddLabel(0, QString::fromLatin1(kAngleLabels[row]), kAngleGroupX + 6, rowY,
                 kAngleGroupWidth - 12);
        AddEdit(id, kAngleGroupX + 6, rowY + 10, 40);
    }
}

void CFennickDlg::CreateGraphsAndChannels()
{
    m_pNormalView = new CGraphView(this);
    m_pNormalView->setObjectName(ControlName(IDC_NORMAL_GRAPH));
    m_pNormalView->AttachToFrame(DialogUnitRect(kGraphX, 11, kGraphWidth, kGraphHeight));
    m_pTransientView = new CGraphView(this);
    m_pTransientView->setObjectName(ControlName(IDC_TRANSIENT_GRAPH));
    m_pTransientView->AttachToFrame(DialogUnitRect(kGraphX, 170, kGraphWidth, kGraphHeight));
    for (int c = 0; c < kChannelCount; ++c) {
        auto* box = new QCheckBox(QString::fromLatin1(kChannelNames[c]), this);
        PlaceControl(box, IDC_SHOW_V1 + c, kGraphX + 26 * c, 340, 26, kLabelHeight);
        m_arShowBoxes[c] = box;
    }
}

// Three buttons of the template that the operator never sees: the default button that Enter
// activates, its twin for the transient angles, and the calibration action that F4 stands in
// for.
void CFennickDlg::CreateHiddenButtons()
{
    QPushButton* make = AddButton(IDC_MAKE_WAVEFORM, "Make Waveform", kAngleGroupX, 150, 50);
    make->setDefault(true);
    AddButton(IDC_MAKE_TRANSIENT_WAVEFORM, "Make Waveform", kAngleGroupX, 315, 50);
    AddButton(IDC_CALIBRATE, "Calibrate", kLeftX, 345, kLeftWidth);
    for (int id : {IDC_MAKE_WAVEFORM, IDC_MAKE_TRANSIENT_WAVEFORM, IDC_CALIBRATE})
        Control(id)->hide();
}

void CFennickDlg::CreateStatusLine()
{
    m_pStatusLabel = new QLabel(this);
    PlaceControl(m_pStatusLabel, IDC_STATUS, kLeftX, 372, 817, 11);
    m_pStatusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pProgress = new QProgressBar(this);
    // Over the right end of the status line while a transfer runs; the text stays left.
    PlaceControl(m_pProgress, 0, 712, 373, 111, 9);
    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setTextVisible(false);
    m_pProgress->hide();
}

// Qt offers no system menu on every platform, and a context menu is found only by those who
// look for it: a button under the angle groups opens the box on every platform. The entry is
// also on the window's context menu everywhere, and on Windows on the system menu itself
// (OnInitDialog). Nothing disables it: the box only reads, also while a transfer runs.
void CFennickDlg::CreateAboutEntry()
{
    QPushButton* button = AddButton(0, "About Quarvex...", kAngleGroupX, 355, kAngleGroupWidth);
    button->setObjectName(QStringLiteral("about"));
    connect(button, &QPushButton::clicked, this, [this] { OnSysCommand(kAboutCommand); });
    auto* about = new QAction(QStringLiteral("&About Quarvex..."), this);
    about->setObjectName(ControlName(kAboutCommand));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CFennickDlg::ConnectControls()
{
    connect(m_pPortCombo, &QComboBox::activated, this, &CFennickDlg::OnPortActivated);
    const struct
    {
        int id;
        void (CFennickDlg::*handler)();
    } clicks[] = {
        {IDC_WRITE_WAVEFORMS, &CFennickDlg::OnWriteWaveforms},
        {IDC_TRIGGER, &CFennickDlg::OnTrigger},
        {IDC_SET, &CFennickDlg::OnSet},
        {IDC_SAVE, &CFennickDlg::OnSave},
        {IDC_LOAD, &CFennickDlg::OnLoad},
        {IDC_MAKE_WAVEFORM, &CFennickDlg::OnRereadAndRedraw},
        {IDC_MAKE_TRANSIENT_WAVEFORM, &CFennickDlg::OnRereadAndRedraw},
        {IDC_CALIBRATE, &CFennickDlg::OnCalibrate},
        {IDC_REFRESH, &CFennickDlg::OnRefresh},
        {IDC_SUBCYCLE, &CFennickDlg::OnSubcycle},
        {IDC_EXPORT, &CFennickDlg::OnExport},
        {IDC_IMPORT, &CFennickDlg::OnImport},
        {IDC_COPY, &CFennickDlg::OnCopy},
        {IDC_PASTE, &CFennickDlg::OnPaste},
        {IDC_RESET, &CFennickDlg::OnReset},
    };
    for (const auto& click : clicks)
        connect(FindControl<QPushButton>(this, click.id), &QPushButton::clicked, this,
                click.handler);
    connect(m_pVerifyBox, &QCheckBox::toggled, this, &CFennickDlg::OnVerifyAfterWriteToggled);
    connect(m_pPresetGroup, &QButtonGroup::idClicked, this, &CFennickDlg::OnPresetClicked);
    for (QCheckBox* box : m_arShowBoxes)
        connect(box, &QCheckBox::clicked, this, &CFennickDlg::OnRereadAndRedraw);
    connect(m_pNormalList, &CMFCListCtrlEx::RowDoubleClicked, this,
            [this](int row) { OnHarmonicDoubleClick(false, row); });
    connect(m_pTransientList, &CMFCListCtrlEx::RowDoubleClicked, this,
            [this](int row) { OnHarmonicDoubleClick(true, row); });
    // The angle edits and the two voltage boxes; the load and store guard keeps their own
    // changes from setting off a recompute.
    std::vector<int> textIds{IDC_NORMAL_VOLTS, IDC_TRANSIENT_VOLTS};
    for (int id : AngleEditIds())
        textIds.push_back(id);
    for (int id : textIds)
        connect(FindControl<QLineEdit>(this, id), &QLineEdit::textChanged, this,
                &CFennickDlg::OnAngleTextChanged);
}
