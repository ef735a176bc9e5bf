// The controls of the main dialog, placed by its template in dialog units, left to right: the
// port, preset, transient, frequency and file controls; the normal and transient harmonic
// groups; the two phase angle groups; the graphs with the channel boxes; the status line
// across the bottom.
#include "app/dialog_template.h"
#include "app/graph_view.h"
#include "app/main_dialog.h"
#include "app/measurements_link.h"
#include "app/port_combo_box.h"
#include "app/preset_radio_keys.h"
#include "app/value_list.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace {

using K = ControlKind;

// Every x, y, width and height in kControls is built from these constants, so a column moves by
// changing one value here; the left column runs from 7 to 103, leaving 6 units before the harmonic
// groups at 109.
constexpr int kLeftX = 7; // the column of port, preset, transient and file controls
// The Copy, Paste and Reset row fills this width exactly: 31 from 7, 32 from 39 and 31 from 72 end
// at 103. Export and Import do too: 47 from 7 and 47 from 56.
constexpr int kLeftWidth = 96;
constexpr int kListGroupX = 109; // the two harmonic groups
// Each list sits one unit left of kListX, at 116, and is kListGroupWidth - 14 = 386 wide. It ends
// at 502, 7 units inside the group's right edge at 509.
constexpr int kListX = kListGroupX + 8;
constexpr int kListGroupWidth = 400;
// A list starts 28 below its group's top and is 178 - 34 = 144 high, so it ends 6 units above the
// group's bottom edge.
constexpr int kListGroupHeight = 178;
// Starts 6 units after the harmonic groups' right edge, 109 + 400 = 509.
constexpr int kAngleGroupX = 515; // the two phase angle groups
constexpr int kAngleX = kAngleGroupX + 6;
constexpr int kAngleGroupWidth = 94;
// The played-angle label in each row starts at kAngleX + 42 and is kAngleWidth - 42 = 40 wide. It
// ends at 603, 6 units inside the group's right edge at 609.
constexpr int kAngleWidth = kAngleGroupWidth - 12;
// Starts 6 units after the angle groups end at 609; the graphs end at 824, as the status line does
// (7 + 817).
constexpr int kGraphX = 615; // the two graphs and the channel boxes
constexpr int kGraphWidth = 209;
// With the graphs at y 11 and 170, the normal graph ends at 161 and the transient graph at 320,
// above the channel boxes at 340.
constexpr int kGraphHeight = 150;
constexpr int kButtonHeight = 14;
constexpr int kEditHeight = 12;
constexpr int kLabelHeight = 10;
// The "&Verify after write" box below Write Waveforms moves the controls under it down.
constexpr int kLow = 14;
// The normal harmonic group ends at 7 + 178 = 185 and the normal angle group at 7 + 160 = 167. The
// transient groups below therefore start 5 units lower, at 190 and 172.
constexpr int kNormalY = 7; // the normal harmonic and angle groups
// The transient harmonic group runs from 190 to 368, above the status line at 372.
constexpr int kTransientListY = 190;
// The transient angle group ends at 172 + 160 = 332, just above Subcycle at 338.
constexpr int kTransientAngleY = 172;

// The template of dialog 102 in creation order, which is also the tab order.
const ControlSpec kControls[] = {
    {0, K::kStatic, "Port", kLeftX, 7, kLeftWidth, kLabelHeight, kNoOption, "portLabel"},
    {CMainDialog::IDC_COMM_PORT, K::kComboBox, "", kLeftX, 17, kLeftWidth, kButtonHeight},
    {CMainDialog::IDC_REFRESH, K::kButton, "Re&fresh", kLeftX, 34, kLeftWidth, kButtonHeight},
    {0, K::kGroup, "Pr&eset", kLeftX, 52, kLeftWidth, 111, kNoOption, "presetGroup"},
    {1016, K::kRadio, "None", kLeftX + 8, 64, kLeftWidth - 12, kLabelHeight},
    {1017, K::kRadio, "1", kLeftX + 8, 76, kLeftWidth - 12, kLabelHeight},
    {1018, K::kRadio, "2", kLeftX + 8, 88, kLeftWidth - 12, kLabelHeight},
    {1019, K::kRadio, "3", kLeftX + 8, 100, kLeftWidth - 12, kLabelHeight},
    {1020, K::kRadio, "4", kLeftX + 8, 112, kLeftWidth - 12, kLabelHeight},
    {1021, K::kRadio, "5", kLeftX + 8, 124, kLeftWidth - 12, kLabelHeight},
    {1022, K::kRadio, "6", kLeftX + 8, 136, kLeftWidth - 12, kLabelHeight},
    {1167, K::kRadio, "7 - Inrush", kLeftX + 8, 148, kLeftWidth - 12, kLabelHeight},
    {CMainDialog::IDC_WRITE_WAVEFORMS, K::kButton, "&Write Waveforms", kLeftX, 167, kLeftWidth,
     kButtonHeight},
    {CMainDialog::IDC_VERIFY_AFTER_WRITE, K::kCheckBox, "&Verify after write", kLeftX, 184,
     kLeftWidth, kLabelHeight},

    {CMainDialog::IDC_TRANSIENT_GROUP, K::kGroup, "Transient", kLeftX, kLow + 185, kLeftWidth, 47},
    {CMainDialog::IDC_DURATION_LABEL, K::kStatic, "&Duration", kLeftX + 6, kLow + 199, 36,
     kLabelHeight},
    {CMainDialog::IDC_TRANSIENT_CYCLES, K::kEdit, "", kLeftX + 43, kLow + 198, 22, kEditHeight},
    {CMainDialog::IDC_CYCLES_LABEL, K::kStatic, "cycles", kLeftX + 67, kLow + 199, 27,
     kLabelHeight},
    {CMainDialog::IDC_TRIGGER, K::kButton, "Tri&gger", kLeftX + 6, kLow + 213, kLeftWidth - 12,
     kButtonHeight},
    {0, K::kGroup, "Fre&quency", kLeftX, kLow + 236, kLeftWidth, 33, kNoOption, "frequencyGroup"},
    {CMainDialog::IDC_FREQUENCY, K::kEdit, "", kLeftX + 6, kLow + 250, 40, kEditHeight},
    {0, K::kStatic, "Hz", kLeftX + 48, kLow + 251, 12, kLabelHeight, kNoOption, "hzLabel"},
    {CMainDialog::IDC_SET, K::kButton, "Se&t", kLeftX + 62, kLow + 249, 28, kButtonHeight},

    {CMainDialog::IDC_COPY, K::kButton, "&Copy", kLeftX, kLow + 275, 31, kButtonHeight},
    {CMainDialog::IDC_PASTE, K::kButton, "&Paste", kLeftX + 32, kLow + 275, 32, kButtonHeight},
    {CMainDialog::IDC_RESET, K::kButton, "&Reset", kLeftX + 65, kLow + 275, 31, kButtonHeight},
    {CMainDialog::IDC_EXPORT, K::kButton, "E&xport >>", kLeftX, kLow + 293, 47, kButtonHeight},
    {CMainDialog::IDC_IMPORT, K::kButton, "<< &Import", kLeftX + 49, kLow + 293, 47, kButtonHeight},
    {CMainDialog::IDC_SAVE, K::kButton, "&Save", kLeftX, kLow + 311, 47, kButtonHeight},
    {CMainDialog::IDC_LOAD, K::kButton, "&Load", kLeftX + 49, kLow + 311, 47, kButtonHeight},
    // Opens a menu of the files loaded or saved last; choosing one loads it as Load does.
    {CMainDialog::IDC_RECENT_FILES, K::kButton, "Recent files", kLeftX, 329, kLeftWidth,
     kButtonHeight},
    // The Measurements window and the clipping label only show: usable while anything runs.
    {CMeasurementsLink::kMeasurementsButtonId, K::kButton, "&Measurements...", kLeftX, 343,
     kLeftWidth, kButtonHeight},
    {CMeasurementsLink::kClippingLabelId, K::kStatic, "", kGraphX, 355, kGraphWidth, kLabelHeight},
    // Waveforms made for the editor: a named test shape, or a recorded cycle fitted.
    {CMainDialog::IDC_NEW_FROM_SHAPE, K::kButton, "New from shape...", kLeftX, 357, kLeftWidth,
     kButtonHeight},
    {CMainDialog::IDC_FIT_RECORDING, K::kButton, "Fit recording...", kLeftX, 371, kLeftWidth,
     kButtonHeight},

    {0, K::kGroup, "N&ormal Waveform Amplitude and Phase (relative to fundamental)", kListGroupX,
     kNormalY, kListGroupWidth, kListGroupHeight, kNoOption, "normalGroup"},
    {0, K::kStatic, "Full scale", kListX, kNormalY + 14, 36, kLabelHeight, kNoOption,
     "normalFullScale"},
    {CMainDialog::IDC_NORMAL_VOLTS, K::kReadOnlyEdit, "", kListX + 38, kNormalY + 13, 24,
     kEditHeight},
    {0, K::kStatic, "V rms", kListX + 65, kNormalY + 14, 24, kLabelHeight, kNoOption,
     "normalVoltsUnit"},
    {CMainDialog::IDC_NORMAL_AMPS, K::kReadOnlyEdit, "", kListX + 92, kNormalY + 13, 28,
     kEditHeight},
    {0, K::kStatic, "A rms", kListX + 123, kNormalY + 14, 24, kLabelHeight, kNoOption,
     "normalAmpsUnit"},
    {CMainDialog::IDC_NORMAL_LIST, K::kList, "", kListX - 1, kNormalY + 28, kListGroupWidth - 14,
     kListGroupHeight - 34},
    {0, K::kGroup, "Transient Waveform Amplit&ude and Phase (relative to fundamental)", kListGroupX,
     kTransientListY, kListGroupWidth, kListGroupHeight, kNoOption, "transientListGroup"},
    {0, K::kStatic, "Full scale", kListX, kTransientListY + 14, 36, kLabelHeight, kNoOption,
     "transientFullScale"},
    {CMainDialog::IDC_TRANSIENT_VOLTS, K::kReadOnlyEdit, "", kListX + 38, kTransientListY + 13, 24,
     kEditHeight},
    {0, K::kStatic, "V rms", kListX + 65, kTransientListY + 14, 24, kLabelHeight, kNoOption,
     "transientVoltsUnit"},
    {CMainDialog::IDC_TRANSIENT_AMPS, K::kReadOnlyEdit, "", kListX + 92, kTransientListY + 13, 28,
     kEditHeight},
    {0, K::kStatic, "A rms", kListX + 123, kTransientListY + 14, 24, kLabelHeight, kNoOption,
     "transientAmpsUnit"},
    {CMainDialog::IDC_TRANSIENT_LIST, K::kList, "", kListX - 1, kTransientListY + 28,
     kListGroupWidth - 14, kListGroupHeight - 34},

    // Each angle row: its label, and 10 units below it the edit with, beside it, the angle the
    // generator plays when that differs from the one typed.
    {0, K::kGroup, "P&hase Angles", kAngleGroupX, kNormalY, kAngleGroupWidth, 160, kNoOption,
     "anglesGroup"},
    {0, K::kStatic, "V1N angle", kAngleX, kNormalY + 12, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelV1N"},
    {CMainDialog::IDC_V1N_ANGLE, K::kEdit, "", kAngleX, kNormalY + 22, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 22, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedV1N"},
    {0, K::kStatic, "V12 angle", kAngleX, kNormalY + 36, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelV12"},
    {1023, K::kEdit, "", kAngleX, kNormalY + 46, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 46, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedV12"},
    {0, K::kStatic, "V23 angle", kAngleX, kNormalY + 60, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelV23"},
    {1024, K::kEdit, "", kAngleX, kNormalY + 70, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 70, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedV23"},
    {0, K::kStatic, "VI1 angle", kAngleX, kNormalY + 84, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelVI1"},
    {1025, K::kEdit, "", kAngleX, kNormalY + 94, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 94, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedVI1"},
    {0, K::kStatic, "VI2 angle", kAngleX, kNormalY + 108, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelVI2"},
    {1026, K::kEdit, "", kAngleX, kNormalY + 118, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 118, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedVI2"},
    {0, K::kStatic, "VI3 angle", kAngleX, kNormalY + 132, kAngleWidth, kLabelHeight, kNoOption,
     "normalLabelVI3"},
    {1027, K::kEdit, "", kAngleX, kNormalY + 142, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kNormalY + 142, kAngleWidth - 42, kEditHeight, kNoOption,
     "playedVI3"},
    {0, K::kGroup, "Tra&nsient Phase Angles", kAngleGroupX, kTransientAngleY, kAngleGroupWidth, 160,
     kNoOption, "transientAnglesGroup"},
    {0, K::kStatic, "V1N angle", kAngleX, kTransientAngleY + 12, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelV1N"},
    {CMainDialog::IDC_TRANSIENT_V1N_ANGLE, K::kEdit, "", kAngleX, kTransientAngleY + 22, 40,
     kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 22, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientV1N"},
    {0, K::kStatic, "V12 angle", kAngleX, kTransientAngleY + 36, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelV12"},
    {1028, K::kEdit, "", kAngleX, kTransientAngleY + 46, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 46, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientV12"},
    {0, K::kStatic, "V23 angle", kAngleX, kTransientAngleY + 60, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelV23"},
    {1029, K::kEdit, "", kAngleX, kTransientAngleY + 70, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 70, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientV23"},
    {0, K::kStatic, "VI1 angle", kAngleX, kTransientAngleY + 84, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelVI1"},
    {1030, K::kEdit, "", kAngleX, kTransientAngleY + 94, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 94, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientVI1"},
    {0, K::kStatic, "VI2 angle", kAngleX, kTransientAngleY + 108, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelVI2"},
    {1031, K::kEdit, "", kAngleX, kTransientAngleY + 118, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 118, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientVI2"},
    {0, K::kStatic, "VI3 angle", kAngleX, kTransientAngleY + 132, kAngleWidth, kLabelHeight,
     kNoOption, "transientLabelVI3"},
    {1032, K::kEdit, "", kAngleX, kTransientAngleY + 142, 40, kEditHeight},
    {0, K::kStatic, "", kAngleX + 42, kTransientAngleY + 142, kAngleWidth - 42, kEditHeight,
     kNoOption, "playedTransientVI3"},
    {CMainDialog::IDC_SUBCYCLE, K::kButton, "Su&bcycle", kAngleGroupX, 338, kAngleGroupWidth,
     kButtonHeight},

    {CMainDialog::IDC_NORMAL_GRAPH, K::kGraph, "", kGraphX, 11, kGraphWidth, kGraphHeight},
    {CMainDialog::IDC_TRANSIENT_GRAPH, K::kGraph, "", kGraphX, 170, kGraphWidth, kGraphHeight},
    // The channel boxes only choose what the graphs draw: usable while anything runs.
    {1179, K::kCheckBox, "V1", kGraphX, 340, 26, kLabelHeight},
    {1180, K::kCheckBox, "V2", kGraphX + 26, 340, 26, kLabelHeight},
    {1181, K::kCheckBox, "V3", kGraphX + 52, 340, 26, kLabelHeight},
    {1182, K::kCheckBox, "VN", kGraphX + 78, 340, 26, kLabelHeight},
    {1183, K::kCheckBox, "I1", kGraphX + 104, 340, 26, kLabelHeight},
    {1184, K::kCheckBox, "I2", kGraphX + 130, 340, 26, kLabelHeight},
    {1185, K::kCheckBox, "I3", kGraphX + 156, 340, 26, kLabelHeight},
    {1186, K::kCheckBox, "IN", kGraphX + 182, 340, 26, kLabelHeight},

    // Three buttons that the operator never sees: the default button that Enter activates,
    // its twin for the transient angles, and the calibration action that F4 stands in for.
    {CMainDialog::IDC_MAKE_WAVEFORM, K::kButton, "Make Waveform", kAngleGroupX, 150, 50,
     kButtonHeight, kDefaultButton | kHidden},
    {CMainDialog::IDC_MAKE_TRANSIENT_WAVEFORM, K::kButton, "Make Waveform", kAngleGroupX, 315, 50,
     kButtonHeight, kHidden},
    {CMainDialog::IDC_CALIBRATE, K::kButton, "Calibrate", kLeftX, 345, kLeftWidth, kButtonHeight,
     kHidden},

    {CMainDialog::IDC_STATUS, K::kStatusLine, "", kLeftX, 372, 817, 11},
    // Over the right end of the status line while a transfer runs; the text stays left.
    {0, K::kProgress, "", 712, 373, 111, 9, kHidden, "progress"},
    // Qt offers no system menu on every platform, and a context menu is found only by those
    // who look for it: a button under the angle groups opens the About box everywhere. The box
    // only reads, so nothing disables it, also while a transfer runs.
    {0, K::kButton, "&About Quarvex...", kAngleGroupX, 355, kAngleGroupWidth, kButtonHeight,
     kNoOption, "about"},
    // Shows or hides the operation log panel above the status line; it only shows.
    // The plan window runs its plan on this window's generator; beside the status line, it stays
    // in view and usable while the plan runs.
    {CMainDialog::IDC_TEST_PLAN, K::kButton, "Test plan...", kAngleGroupX - 66, 386, 64,
     kButtonHeight},
    {CMainDialog::IDC_OPERATION_LOG, K::kButton, "Operation histor&y", kAngleGroupX, 386,
     kAngleGroupWidth, kButtonHeight},
};

// These must be the radio ids of kControls in the same order: position 0 is None and position 7 is
// "7 - Inrush". BindControls fills m_arPresetRadios from them, and the button group reuses the
// positions as its ids. Positions 1 to 6 therefore equal the preset numbers, which SetToolTips
// relies on.
constexpr int kPresetIds[CMainDialog::kPresetCount] = {1016, 1017, 1018, 1019,
                                                       1020, 1021, 1022, 1167};

// The factory handed to CreateTableControls. The port entry is made as a CPortComboBox but
// returned as a plain QComboBox, owned by parent through Qt's parent-child ownership.
QComboBox* MakePortComboBox(QWidget* parent)
{
    return new CPortComboBox(parent);
}

} // namespace

// A view over the same static array CreateControls builds from, so both always agree; the span
// copies no entries.
std::span<const ControlSpec> CMainDialog::ControlTable()
{
    return kControls;
}

// The order is needed: BindControls fills the pointers that the measurements link, the preset
// group and CreateAboutEntry use. Building the group before the radios are bound would add null
// buttons.
void CMainDialog::CreateControls()
{
    m_controls = CreateTableControls(this, kControls, &MakePortComboBox);
    BindControls();
    m_controls.RequireWhole();
    // The button and label are looked up by the ids CMeasurementsLink itself defines, the same
    // ones its table entries use.
    m_pMeasurements = new CMeasurementsLink(
        this, m_controls.Get<QPushButton>(CMeasurementsLink::kMeasurementsButtonId),
        m_controls.Get<QLabel>(CMeasurementsLink::kClippingLabelId));
    // Readings are saved where the operator keeps files, through the prompts tests replace.
    m_pMeasurements->SetSaveHooks(
        [this](QWidget* parent) {
            // The readings prompt uses the readings dialog's filter, csv as default suffix and the
            // folder of the last file used. Its answer passes through NoteChosenFile before it
            // returns to the link.
            FileDialogRequest request;
            request.m_strFilter = QString::fromLatin1(CMeasurementsDlg::kReadingsFilter);
            request.m_strDefaultSuffix = QStringLiteral("csv");
            request.m_strFolder = LastFileFolder();
            return NoteChosenFile(m_prompts.fnSaveFile(parent, request));
        },
        [this](QWidget* parent, const QString& text) { m_prompts.fnMessageBox(parent, text); });
    // The button group's ids are positions 0 to 7, not control ids, so idClicked reports a
    // position that OnPresetClicked can use as an index.
    m_pPresetGroup = new QButtonGroup(this);
    for (int position = 0; position < kPresetCount; ++position)
        m_pPresetGroup->addButton(m_arPresetRadios[position], position);
    // Needs m_pAboutButton, which BindControls set from the "about" entry.
    CreateAboutEntry();
}

// The controls the code reads, fills or switches; the rest are reached through the table.
void CMainDialog::BindControls()
{
    // Each lookup below goes through the table by control id, or by object name for entries whose
    // id is 0.
    CDialogControls& c = m_controls;
    m_pPortCombo = c.Get<QComboBox>(IDC_COMM_PORT);
    for (int position = 0; position < kPresetCount; ++position)
        m_arPresetRadios[position] = c.Get<QRadioButton>(kPresetIds[position]);
    m_pVerifyBox = c.Get<QCheckBox>(IDC_VERIFY_AFTER_WRITE);
    m_pTransientGroup = c.Get<QGroupBox>(IDC_TRANSIENT_GROUP);
    m_pCyclesEdit = c.Get<QLineEdit>(IDC_TRANSIENT_CYCLES);
    m_pFrequencyEdit = c.Get<QLineEdit>(IDC_FREQUENCY);
    m_pMakeWaveformButton = c.Get<QPushButton>(IDC_MAKE_WAVEFORM);
    // Index 0 is the normal waveform and index 1 the transient one, as SetToolTips assumes.
    m_arVoltsEdits = {c.Get<QLineEdit>(IDC_NORMAL_VOLTS), c.Get<QLineEdit>(IDC_TRANSIENT_VOLTS)};
    m_arAmpsEdits = {c.Get<QLineEdit>(IDC_NORMAL_AMPS), c.Get<QLineEdit>(IDC_TRANSIENT_AMPS)};
    // SetToolTips treats the first half of these edits as normal angles and the second half as
    // transient ones, so AngleEditIds must keep that order.
    const auto angleIds = AngleEditIds();
    for (int i = 0; i < kAngleCount; ++i)
        m_arAngleEdits[i] = c.Get<QLineEdit>(angleIds[i]);
    BindPlayedAngleLabels();
    m_pNormalList = c.Get<CValueList>(IDC_NORMAL_LIST);
    m_pTransientList = c.Get<CValueList>(IDC_TRANSIENT_LIST);
    m_pNormalView = c.Get<CGraphView>(IDC_NORMAL_GRAPH);
    m_pTransientView = c.Get<CGraphView>(IDC_TRANSIENT_GRAPH);
    for (int channel = 0; channel < kChannelCount; ++channel)
        m_arShowBoxes[channel] = c.Get<QCheckBox>(IDC_SHOW_V1 + channel);
    m_pStatusLabel = c.Get<QLabel>(IDC_STATUS);
    // The progress bar and the About button have id 0, so they are found by the object names their
    // table entries give.
    m_pProgress = c.Get<QProgressBar>("progress");
    m_pAboutButton = c.Get<QPushButton>("about");
}

// The About entry is also on the window's context menu everywhere, and on Windows on the
// system menu itself (OnInitDialog).
void CMainDialog::CreateAboutEntry()
{
    // The button, the context-menu action and the system menu all go to
    // OnSysCommand(kAboutCommand), so the About box has a single handler.
    connect(m_pAboutButton, &QPushButton::clicked, this, [this] { OnSysCommand(kAboutCommand); });
    auto* about = new QAction(QStringLiteral("&About Quarvex..."), this);
    about->setObjectName(ControlName(kAboutCommand));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(about);
    // With Qt::ActionsContextMenu, a right click on the dialog lists the actions added to it, here
    // the About action.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CMainDialog::ConnectControls()
{
    // activated fires only when the operator picks an entry. currentIndexChanged below also fires
    // when code changes the index, so the link's port follows every change.
    connect(m_pPortCombo, &QComboBox::activated, this, &CMainDialog::OnPortActivated);
    // The sequencer opens the port shown whenever an operation needs one.
    connect(m_pPortCombo, &QComboBox::currentIndexChanged, this,
            [this] { m_link.SetPort(ChosenPort()); });
    // Maps each button id to the slot its click calls. clicked(bool) may connect to these
    // argument-less members because Qt drops the surplus argument.
    const struct
    {
        int id;
        void (CMainDialog::*handler)();
    } clicks[] = {
        {IDC_WRITE_WAVEFORMS, &CMainDialog::OnWriteWaveforms},
        {IDC_TRIGGER, &CMainDialog::OnTrigger},
        {IDC_SET, &CMainDialog::OnSet},
        {IDC_SAVE, &CMainDialog::OnSave},
        {IDC_LOAD, &CMainDialog::OnLoad},
        {IDC_MAKE_WAVEFORM, &CMainDialog::OnRereadAndRedraw},
        {IDC_MAKE_TRANSIENT_WAVEFORM, &CMainDialog::OnRereadAndRedraw},
        {IDC_CALIBRATE, &CMainDialog::OnCalibrate},
        {IDC_REFRESH, &CMainDialog::OnRefresh},
        {IDC_SUBCYCLE, &CMainDialog::OnSubcycle},
        {IDC_NEW_FROM_SHAPE, &CMainDialog::OnNewFromShape},
        {IDC_FIT_RECORDING, &CMainDialog::OnFitRecording},
        {IDC_EXPORT, &CMainDialog::OnExport},
        {IDC_IMPORT, &CMainDialog::OnImport},
        {IDC_COPY, &CMainDialog::OnCopy},
        {IDC_PASTE, &CMainDialog::OnPaste},
        {IDC_RESET, &CMainDialog::OnReset},
        {IDC_TEST_PLAN, &CMainDialog::OnTestPlan},
    };
    // Each id must name a QPushButton entry in kControls.
    for (const auto& click : clicks)
        connect(m_controls.Get<QPushButton>(click.id), &QPushButton::clicked, this, click.handler);
    // Runs after this batch of lookups, as CreateControls and CreateShortcuts do after theirs.
    m_controls.RequireWhole();
    connect(m_pVerifyBox, &QCheckBox::toggled, this, &CMainDialog::OnVerifyAfterWriteToggled);
    // idClicked passes the position given in CreateControls, 0 for None up to 7 for inrush.
    connect(m_pPresetGroup, &QButtonGroup::idClicked, this, &CMainDialog::OnPresetClicked);
    new CPresetRadioKeys({m_arPresetRadios.begin(), m_arPresetRadios.end()}, this);
    // clicked, unlike toggled, is not emitted when code calls setChecked, so restoring the boxes
    // from code does not redraw.
    for (QCheckBox* box : m_arShowBoxes)
        connect(box, &QCheckBox::clicked, this, &CMainDialog::OnRereadAndRedraw);
    // The flag tells OnHarmonicDoubleClick which list was clicked: false for normal, true for
    // transient.
    connect(m_pNormalList, &CValueList::RowDoubleClicked, this,
            [this](int row) { OnHarmonicDoubleClick(false, row); });
    connect(m_pTransientList, &CValueList::RowDoubleClicked, this,
            [this](int row) { OnHarmonicDoubleClick(true, row); });
    // The angle edits and the two voltage boxes; the load and store guard keeps their own
    // changes from setting off a recompute.
    for (QLineEdit* edit : m_arVoltsEdits)
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::OnAngleTextChanged);
    // textChanged also fires on setText from code, which is why the guard named above is needed.
    for (QLineEdit* edit : m_arAngleEdits)
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::OnAngleTextChanged);
    // Shortcuts and tooltips look controls up through m_controls and the bound pointers, so they
    // come after BindControls.
    CreateShortcuts();
    ConnectFieldChecks();
    SetToolTips();
}

// What each control does, with its units and sign convention, where the mouse rests on it.
void CMainDialog::SetToolTips()
{
    // %1 is what the angle is measured against and %2 what it delays; the sample step text is
    // appended after both. For the first edit the tooltip begins "V1 against the cycle's start in
    // degrees of the fundamental".
    const QString angle =
        QStringLiteral("%1 in degrees of the fundamental, whole degrees. A positive angle delays "
                       "%2 (it comes later in time). The generator plays whole sample steps of ") +
        SampleStepText() + QStringLiteral("\u00B0.");
    // Each string literal becomes a QString here; every id must exist in the table, or the Get
    // below has no widget to set.
    const struct
    {
        int id;
        QString tip;
    } tips[] = {
        {IDC_REFRESH, "Closes the port and lists the serial ports again."},
        {IDC_PRESET_NONE, "Selects no preset on the generator: its outputs play nothing."},
        {IDC_PRESET_7, "Reads preset 7, the inrush sequence, from the generator and selects it."},
        {IDC_WRITE_WAVEFORMS, "Writes the definition and its samples into the selected preset "
                              "(Ctrl+Enter)."},
        {IDC_VERIFY_AFTER_WRITE, "After each Write Waveforms, reads the preset back and lists "
                                 "every field that differs."},
        {IDC_TRANSIENT_CYCLES, "Length of the transient in cycles of the fundamental, a whole "
                               "number 0 to 65535."},
        {IDC_TRIGGER, "Plays the transient once for the duration given."},
        {IDC_FREQUENCY, "Fundamental frequency in Hz, 0 to 511.99 in steps of 1/128 Hz."},
        {IDC_SET, "Sets the generator's fundamental frequency to the value in the box."},
        {IDC_COPY, "Copies the whole definition (Ctrl+C outside a text box)."},
        {IDC_PASTE, "Replaces the definition with the one copied (Ctrl+V outside a text box)."},
        {IDC_RESET, "Replaces the definition with the default three-phase waveform."},
        {IDC_EXPORT, "Reads presets 1 to 7 from the generator into one export file (.inx)."},
        {IDC_IMPORT, "Writes presets 1 to 7 of an export file (.inx) into the generator."},
        {IDC_SAVE, "Saves the definition to a waveform definition file (.ini); Ctrl+S saves to "
                   "the same file again, Ctrl+Shift+S asks for a name."},
        {IDC_LOAD, "Loads a waveform definition file (.ini) into the editor (Ctrl+O)."},
        {IDC_TEST_PLAN,
         "Opens a test plan (.toml), shows its steps and schedule and runs it on the "
         "generator, with a record of what each step played."},
        {CMeasurementsLink::kMeasurementsButtonId,
         "Shows what a meter under test should read for each cycle: rms, peak, THD, power."},
        {IDC_NORMAL_LIST, "The normal waveform's harmonics: amplitude in percent of full scale / "
                          "phase in degrees of the fundamental (a positive phase delays). Enter, "
                          "F2 or a double click edits a row."},
        {IDC_TRANSIENT_LIST, "The transient waveform's harmonics: amplitude in percent of full "
                             "scale / phase in degrees of the fundamental (a positive phase "
                             "delays). Enter, F2 or a double click edits a row."},
        {IDC_NORMAL_GRAPH, "One cycle of the normal waveform as the generator plays it (for the "
                           "inrush preset its whole sequence)."},
        {IDC_TRANSIENT_GRAPH, "The transient waveform as the generator plays it (for the inrush "
                              "preset the cycles after the normal ones)."},
        {IDC_SUBCYCLE, "Edits the subcycle burst of the transient waveform."},
        {IDC_NEW_FROM_SHAPE, "Puts a named test waveform (phase-fired, burst, EN 50160, ...) on "
                             "chosen channels of the normal waveform, with how close the "
                             "generator comes to it."},
        {IDC_FIT_RECORDING, "Fits a cycle of a recorded waveform (COMTRADE or CSV) to what the "
                            "generator plays and puts it into the normal waveform."},
    };
    // QWidget is enough here because only setToolTip is called.
    for (const auto& tip : tips)
        m_controls.Get<QWidget>(tip.id)->setToolTip(tip.tip);
    // Only presets 1 to 6 share this text; None and inrush, positions 0 and 7, get their own
    // tooltips from the table.
    for (int preset = 1; preset <= 6; ++preset)
        m_arPresetRadios[preset]->setToolTip(
            QStringLiteral("Reads preset %1 from the generator into the editor and selects it.")
                .arg(preset));
    // One row per angle of a half: column 0 is what the angle is measured against, column 1 the
    // channels it delays.
    const char* const places[kAngleCount / 2][2] = {
        {"V1 against the cycle's start", "V1 and every channel after it"},
        {"V2 against V1", "V2, V3 and their currents"},
        {"V3 against V2", "V3 and I3"},
        {"I1 against V1", "I1"},
        {"I2 against V2", "I2"},
        {"I3 against V3", "I3"}};
    for (int i = 0; i < kAngleCount; ++i) {
        // Both halves reuse the same rows. With six rows, i = 7 takes row 1, "V2 against V1", and
        // gets the "Transient: " prefix because 7 is at least 6.
        const auto& place = places[i % (kAngleCount / 2)];
        m_arAngleEdits[i]->setToolTip(
            (i >= kAngleCount / 2 ? QStringLiteral("Transient: ") : QString()) +
            angle.arg(QString::fromLatin1(place[0]), QString::fromLatin1(place[1])));
    }
    // Index c follows the box order bound in BindControls, so kChannelNames must list the channels
    // in that same order.
    for (int c = 0; c < kChannelCount; ++c)
        m_arShowBoxes[c]->setToolTip(
            QStringLiteral("Draws %1 in both graphs.").arg(QString::fromLatin1(kChannelNames[c])));
    m_pAboutButton->setToolTip(QStringLiteral("The program's and the generator's versions."));
    m_arVoltsEdits[0]->setToolTip(QStringLiteral("Full-scale voltage, V rms."));
    // The transient boxes reuse the normal boxes' text, so both stay the same when one is edited.
    m_arVoltsEdits[1]->setToolTip(m_arVoltsEdits[0]->toolTip());
    m_arAmpsEdits[0]->setToolTip(QStringLiteral("Full-scale current, A rms."));
    m_arAmpsEdits[1]->setToolTip(m_arAmpsEdits[0]->toolTip());
}

// The keys of the commands an operator repeats all day. Each presses its button, so the
// enabling rules hold for the key as for the mouse; Ctrl+S saves to the definition's own file
// once it has one, and Ctrl+Shift+S always asks, as the button does. Copy and Paste of the
// definition take Ctrl+C and Ctrl+V only where no text field claims them first.
void CMainDialog::CreateShortcuts()
{
    // Maps each key sequence to the button it clicks.
    const struct
    {
        QKeySequence keys;
        int id;
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), IDC_SAVE},
        {QKeySequence::Open, IDC_LOAD},
        {QKeySequence::Copy, IDC_COPY},
        {QKeySequence::Paste, IDC_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), IDC_WRITE_WAVEFORMS},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), IDC_WRITE_WAVEFORMS},
    };
    for (const auto& shortcut : shortcuts) {
        QPushButton* button = m_controls.Get<QPushButton>(shortcut.id);
        auto* key = new QShortcut(shortcut.keys, this);
        // QPushButton::click does nothing while the button is disabled, so a key cannot start what
        // the button could not.
        connect(key, &QShortcut::activated, button, &QPushButton::click);
    }
    m_controls.RequireWhole();
    // Unlike the keys above, Ctrl+S calls OnSaveToCurrentFile directly instead of clicking Save,
    // since the Save button always asks for a name.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &CMainDialog::OnSaveToCurrentFile);
    // Makes the "&Duration" label's Alt+D move focus to the cycles edit, since a static label
    // cannot take focus itself.
    m_controls.Get<QLabel>(IDC_DURATION_LABEL)->setBuddy(m_pCyclesEdit);
}
