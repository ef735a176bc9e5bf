// The main dialog: the one window the operator works in. It holds the controls for the port,
// the preset, the transient, the frequency, the normal and transient waveform definitions,
// the files and the graphs; owns the definition, the calibration, the copy buffer, the Modbus
// master with its port and the two graph views; and hosts the operation sequencer, which its
// 1 ms tick and the arrival of reply bytes drive.
#pragma once

#include "app/autosave.h"
#include "app/dialog_template.h"
#include "app/enabling_rules.h"
#include "app/harmonic_units.h"
#include "app/operation_log.h"
#include "app/operator_prompts.h"
#include "device/generator_session.h"
#include "device/operation_sequencer.h"
#include "device/sequencer_host.h"
#include "files/copy_buffer.h"
#include "files/export_file.h"
#include "files/line_list.h"
#include "link/modbus_master.h"
#include "link/port_discovery.h"
#include "waveform/angle_fields.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"
#include "waveform/waveform_synthesizer.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class CF4KeyWatch;
class CHarmonicCellEditing;
class CLineList;
class CGraphView;
class CMeasurementsLink;
class CPlanWindow;
class CPhasorPane;
class COperationLogPanel;
class CValueList;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QUndoStack;

// How the dialog finds its ports.
struct MainDialogOptions
{
    // Where attached adapters and plain ports come from; null: this computer's.
    CAdapterSource* pAdapterSource = nullptr;
    // Offered besides what the system lists (the in-process virtual generator).
    DiscoveryExtras extras;
    // A port given by the operator on the command line: offered, preselected and taken for
    // the generator's port, so that the start-up read runs on it. Invalid: none.
    PortId preselectedPort;
    // Where the operation log is kept; empty: COperationLog::DefaultPath(). The autosaved
    // definition is kept beside it.
    QString operationLogPath;
};

class CMainDialog : public QDialog, public CSequencerHost
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 102,
        IDC_COMM_PORT = 1011,
        IDC_WRITE_WAVEFORMS = 1012,
        IDC_STATUS = 1013,
        IDC_REFRESH = 1014,
        IDC_PRESET_NONE = 1016, // 1017 ... 1022 the presets 1 to 6
        IDC_PRESET_1 = 1017,
        IDC_PRESET_7 = 1167,
        IDC_V12_ANGLE = 1023, // V23, VI1, VI2, VI3 follow
        IDC_TRANSIENT_V12_ANGLE = 1028,
        IDC_FREQUENCY = 1166,
        IDC_TRANSIENT_CYCLES = 1168,
        IDC_TRIGGER = 1169,
        IDC_SET = 1170,
        IDC_SAVE = 1171,
        IDC_LOAD = 1172,
        IDC_V1N_ANGLE = 1173,
        IDC_TRANSIENT_V1N_ANGLE = 1174,
        IDC_NORMAL_GRAPH = 1175,
        IDC_MAKE_WAVEFORM = 1176,
        IDC_TRANSIENT_GRAPH = 1177,
        IDC_MAKE_TRANSIENT_WAVEFORM = 1178,
        IDC_SHOW_V1 = 1179, // 1179 ... 1186 the channels V1 to IN
        IDC_NORMAL_LIST = 1187,
        IDC_TRANSIENT_LIST = 1188,
        IDC_NORMAL_VOLTS = 1189,
        IDC_TRANSIENT_VOLTS = 1190,
        IDC_CALIBRATE = 1191,
        IDC_SUBCYCLE = 1192,
        IDC_EXPORT = 1193,
        IDC_IMPORT = 1194,
        IDC_NORMAL_AMPS = 1195,
        IDC_TRANSIENT_AMPS = 1196,
        IDC_COPY = 1197,
        IDC_PASTE = 1198,
        IDC_RESET = 1199,
        IDC_TRANSIENT_GROUP = 1210,
        IDC_DURATION_LABEL = 1211,
        IDC_CYCLES_LABEL = 1212,
        IDC_VERIFY_AFTER_WRITE = 1213,
        IDC_RECENT_FILES = 1252,
        IDC_OPERATION_LOG = 1253,
        IDC_TEST_PLAN = 1254,
        IDC_NEW_FROM_SHAPE = 1255,
        IDC_FIT_RECORDING = 1256
    };
    static constexpr int kTickMs = 1;
    static constexpr int kAboutCommand = 16; // the About entry's command identifier
    static constexpr int kPresetCount = 8;   // the radios "None", "1" ... "6", "7 - Inrush"

    explicit CMainDialog(MainDialogOptions options = {}, QWidget* parent = nullptr);

    // The template of the dialog's controls, in creation and tab order.
    static std::span<const ControlSpec> ControlTable();
    ~CMainDialog() override;

    // Message boxes, file dialogs and the calibration dialog; tests replace them.
    void SetPrompts(OperatorPrompts prompts) { m_prompts = std::move(prompts); }

    // The sequencer's host: a busy status disables the operator controls, an idle one and
    // every outcome enable them by the dialog's rules; an alert is a message box. What an
    // action read goes into the editor and its views when its outcome arrives.
    void ShowStatus(const StatusLine& status) override;
    // Both harmonic lists show the definition's tables again.
    void FillHarmonicList();
    // The port the combo box shows; an invalid PortId when none is.
    PortId ChosenPort() const;
    // The graph views (and what follows them) made again from the definition and calibration.
    void RecomputeWaveforms();
    void ShowProgress(int nPagesDone, int nPagesTotal) override;
    void OperationEnded(const Outcome& outcome) override;
    // An export's definitions written into the file chosen for it; its failure as the outcome.
    Outcome WithExportWritten(const Outcome& outcome);

    // Every operator control disabled; and enabled by the rules of the idle dialog (disabled
    // again while the sequencer is busy).
    void DisableAllControls();
    void EnableControls();
    void SetAsideFocus();
    void GiveBackFocus();
    // A message with an OK button.
    void MessageBox(const std::string& strText);

    // Whether F4 is down now, or has been pressed since the last call (a tap between two
    // calls counts once).
    bool IsF4Down() const;

    // The chosen port made the open one; false, with no port open, when it cannot be opened.
    bool EnsurePortOpen() { return m_session.Link().EnsureOpen(); }

    // The dialog data exchange: members shown in the controls, and controls read back into
    // the members in the binding order. A store stops at text that is not a number where
    // one is needed, tells the operator, puts the focus there and returns false.
    void LoadControls();
    bool StoreControls();
    // For Save and Copy, which keep what the editor holds: first refuses, as a store does, an
    // edit whose text is no number at all, which a store would read as whatever its leading
    // digits are (an angle "abc" as 0).
    bool StoreWholeControls();

    // A command from the system menu or the window's context menu: identifier 16 (whatever
    // its low four bits) opens the About box.
    void OnSysCommand(int nId);

    const WaveformDefinition& Definition() const { return m_def; }
    // The generator's calibration, which the session keeps (device/generator_session.h).
    const CalibrationTable& Calibration() const { return m_session.Calibration().Table(); }
    const ChannelShowFlags& ShowFlags() const { return m_show; }
    const COperationSequencer& Sequencer() const { return m_sequencer; }
    const CModBusMaster& Modbus() const { return m_session.Master(); }
    const QString& Status() const { return m_strStatus; }
    bool GeneratorFound() const { return m_bGeneratorFound; }
    bool TickRunning() const { return m_tickTimer.isActive(); }
    // A test plan runs from the plan window: the window's own device actions are refused.
    bool PlanRuns() const;
    // The plan window once "Test plan..." has made it; none before.
    CPlanWindow* PlanWindow() const { return m_pPlanWindow; }
    // The definition holds edits that neither a file nor the generator holds.
    bool IsDefinitionModified() const;
    bool CanUndo() const;
    // The file the definition was last saved to or loaded from; empty: none.
    const QString& DefinitionFile() const { return m_strDefinitionFile; }
    // The log of operations, its panel (hidden until Ctrl+L or its button shows it) and the
    // panel's table, newest row last.
    const COperationLog& OperationLog() const { return m_log; }
    COperationLogPanel* OperationLogPanel() const { return m_pLogPanel; }
    // The "Recent files" button's menu, filled each time it opens.
    QMenu* RecentFilesMenu() const { return m_pRecentMenu; }
    // Loads a recent file as Load does; a file that is gone is offered for removal instead.
    void OpenRecentFile(const QString& path);

    void setVisible(bool visible) override;
    void done(int result) override;
    // Escape and the close box: asks first when edits would be lost.
    void reject() override;

signals:
    // The status line now reads this text.
    void StatusChanged(const QString& strStatus);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private slots:
    void OnTimer();
    void OnBytesArrived();
    void OnPortActivated(int index);
    void OnRefresh();
    void OnWriteWaveforms();
    void OnTrigger();
    void OnSet();
    void OnSave();
    void OnLoad();
    void OnPresetClicked(int position);
    void OnRereadAndRedraw();
    void OnAngleTextChanged();
    void OnFieldTextChanged();
    void OnCalibrate();
    void OnSubcycle();
    void OnNewFromShape();
    void OnFitRecording();
    // "Test plan...": the plan window, made at the first click and kept.
    void OnTestPlan();
    void OnExport();
    void OnImport();
    void OnCopy();
    void OnPaste();
    void OnReset();
    void OnVerifyAfterWriteToggled(bool bChecked);
    void OnUndo();
    void OnRedo();
    void OnSaveToCurrentFile();
    void OnAutosaveTimer();

private:
    // The reactions to an outcome: the calibration read for editing, the fields a read-back
    // found different.
    void OpenCalibrationDialog();
    void TakeFromGenerator(const Outcome& outcome);
    void ShowReadBackDifferences(const std::vector<FieldDifference>& differences);

    // Controls (main_dialog_controls.cpp).
    void CreateControls();
    void BindControls();
    void CreateAboutEntry();
    void ConnectControls();
    void CreateShortcuts();
    void SetToolTips();

    // The window's arrangement (main_dialog_layout.cpp).
    void ArrangeControls();
    QLayout* LeftColumn();
    QWidget* ListGroup(const char* group, const char* prefix, int index);
    QWidget* AngleGroup(const char* group, int first);
    QWidget* ListsPane();
    QWidget* AnglesPane();
    QWidget* GraphsPane();
    QLabel* LabelBefore(const QWidget* control) const;
    void RestoreTabOrder();
    void FitToScreen();
    void RestoreWindowGeometry();
    void RestoreSplitterAndColumns();
    void SaveWindowState() const;

    // The angles the generator plays (main_dialog_played_angles.cpp).
    void BindPlayedAngleLabels();
    double PlayedAngle(int index) const;
    void ShowPlayedAngles();
    static QString SampleStepText(); // "2.8125", the degrees of one sample step

    // The edits checked as they are typed (main_dialog_checks.cpp).
    void ConnectFieldChecks();
    void CheckFields();
    void StoreTypedFields();
    QLabel* CreateRefusalLabel();
    void ShowRefusal(const QStringList& refused);
    // Every edit's problem, named: "Frequency: Enter a number.".
    QStringList FieldProblems() const;
    QString AngleProblem(int index) const;
    QString FrequencyProblem() const;
    QString CyclesProblem() const;

    // The definition's history (main_dialog_history.cpp).
    void CreateHistory();
    void NoteDefinitionState();
    int TypingKey() const;
    void RestoreDefinition(const WaveformDefinition& def);
    void UpdateTitle();
    void NoteDefinitionFile(const QString& path);
    // True when nothing would be lost, or the operator agrees to lose it.
    void NoteDefinitionFromGenerator();
    bool ConfirmReplacingEdits();
    // Autosave (main_dialog_history.cpp).
    void StartAutosave();
    void OfferRestore();

    // Initialisation, the port list, the tick (main_dialog.cpp).
    void OnInitDialog();
    void FillPortCombo();
    void OfferRememberedPort(const PortId& remembered);
    void StartTickTimer();
    void LoadVerifyAfterWrite();
    void CleanUp();
    void OpenAboutBox();
    // The table of enabling rules (enabling_rules.h): its controls found once, and each set
    // by its rule; bBusy while an operation runs.
    void BindEnablingRules();
    void ApplyEnablingRules(bool bBusy);
    void SetStatusText(const QString& strStatus);

    // Data exchange (main_dialog_exchange.cpp).
    static std::array<int, kAngleCount> AngleEditIds();
    void LoadAngles();
    void LoadPreset();
    void StoreAngles();
    bool StoreFrequency();
    void StorePreset();
    bool StoreTransientCycles();
    void StoreShowFlags();
    bool FailExchange(QLineEdit* edit, const char* szPrompt);

    // Command helpers (main_dialog_commands.cpp).
    void RereadAndRedraw();
    void ShowDefinitionChanged();
    // A definition a dialog made becomes the editor's, as one edit; the preset stays chosen.
    void TakeMadeDefinition(const WaveformDefinition& def);
    enum class SaveName
    {
        ask,        // the Save button and Ctrl+Shift+S
        currentFile // Ctrl+S: the definition's own file, asked for only the first time
    };
    void SaveDefinition(SaveName name);
    FileDialogRequest DefinitionFileRequest(const char* szExtension) const;
    QString LastFileFolder() const;
    static QString NoteChosenFile(const QString& path);
    void OfferGraphSaving();
    void OnHarmonicDoubleClick(bool transient, int row);
    void CreateCellEditing();
    void RefreshHarmonicLists();
    QComboBox* CreateUnitChoice();
    bool ReadImportFile(const QString& path, CLineList& lines);
    bool RefuseExportFile(const CLineList& lines, const QString& path);
    void LoadDefinitionFrom(const QString& path);
    void ShowUnreadableFileTexts(CLineList fileTexts);
    QString LoadedValuesRefused() const;

    // The operation log and its panel (main_dialog_log.cpp).
    QWidget* CreateLogPanel();
    void ShowLogPanel(bool bShow);
    // The operator action about to start, for its line in the log; while another one runs (F4
    // waits for it) it is the next one.
    void NoteAction(const char* szAction, const QString& file = QString());
    void LogOutcome(const Outcome& outcome);
    // A request of the test plan that runs: the editor's preset and file are not what it sent.
    void LogPlanRequest(const Outcome& outcome);
    void LogFileOperation(const char* szAction, const QString& path, const Outcome& outcome);
    void AddToLog(const OperationRecord& record);
    QString PresetText() const;
    // The status line of a failure: the system's text, then the port and what went wrong.
    QString FailureStatus(const Outcome& outcome) const;

    // The recent files (main_dialog_log.cpp).
    void CreateRecentFilesMenu();
    void FillRecentFilesMenu();

    MainDialogOptions m_options;
    OperatorPrompts m_prompts;

    WaveformDefinition m_def;
    ChannelShowFlags m_show;
    CopyBuffer m_copyBuffer;
    CWaveformSynthesizer m_synthesizer;
    // The generator on the port chosen in the combo box: the link, the calibration, the pump.
    CGeneratorSession m_session;
    CDeviceLink& m_link = m_session.Link();
    COperationSequencer& m_sequencer = m_session.Sequencer();
    std::unique_ptr<CExportFile> m_pExportFile; // of the export under way
    QTimer m_tickTimer;
    CF4KeyWatch* m_pF4Watch = nullptr;
    bool m_bF4Down = false; // a tick has seen F4 down, and not yet its release
    PortList m_portList;
    QString m_strStatus;
    // Whether an operator action is under way, which shows its progress, or has ended with its
    // outcome, which leaves no bar behind (the calibration dialog then opens on the table just
    // read). Set by the sequencer's calls, never worked out from the status text.
    enum class ActionState
    {
        idle,
        running,
        ended
    };
    ActionState m_actionState = ActionState::idle;
    QPointer<QWidget> m_pFocusBeforeAction; // the control that had the focus, while it is disabled
    bool m_bGeneratorFound = false;
    bool m_bInitialised = false;
    bool m_bFramed = false;     // its frame was known once and kept on the screen
    bool m_bExchanging = false; // a load or store is under way: text changes are its own

    QTimer m_autosaveTimer;
    WaveformDefinition m_autosavedState; // as the autosave last wrote it
    bool m_bRestorePending = false;      // offered once the start-up read has ended

    QUndoStack* m_pUndoStack = nullptr;
    WaveformDefinition m_lastState;  // the definition as the history's last step left it
    WaveformDefinition m_savedState; // as last saved, loaded or read from the generator
    QString m_strDefinitionFile;
    bool m_bRestoring = false;           // an undo or redo shows its state: no new step
    bool m_bTakingFromGenerator = false; // a definition read from the generator goes in

    // The controls, made from the table at construction; the members below are never null.
    CDialogControls m_controls;
    std::vector<std::pair<QWidget*, EnablingRule>> m_arRuledControls;
    EnablingState m_fieldsState; // what the edits hold, as CheckFields last found it
    QComboBox* m_pPortCombo = nullptr;
    std::array<QRadioButton*, kPresetCount> m_arPresetRadios{};
    QButtonGroup* m_pPresetGroup = nullptr;
    QCheckBox* m_pVerifyBox = nullptr;
    QGroupBox* m_pTransientGroup = nullptr;
    QLineEdit* m_pCyclesEdit = nullptr;
    QLineEdit* m_pFrequencyEdit = nullptr;
    QPushButton* m_pMakeWaveformButton = nullptr; // hidden; Enter presses it
    QPushButton* m_pAboutButton = nullptr;
    std::array<QLineEdit*, 2> m_arVoltsEdits{}; // normal, transient
    std::array<QLineEdit*, 2> m_arAmpsEdits{};
    std::array<QLineEdit*, kAngleCount> m_arAngleEdits{}; // in the order of kAngleFields
    std::array<QLabel*, kAngleCount> m_arPlayedLabels{};  // the same order
    CValueList* m_pNormalList = nullptr;
    CValueList* m_pTransientList = nullptr;
    std::array<CHarmonicCellEditing*, 2> m_arCellEditing{}; // normal, transient
    HarmonicUnits m_units;                                  // what the lists show amplitudes in
    CGraphView* m_pNormalView = nullptr;
    CGraphView* m_pTransientView = nullptr;
    std::array<QCheckBox*, kChannelCount> m_arShowBoxes{};
    QLabel* m_pStatusLabel = nullptr;
    QLabel* m_pRefusalLabel = nullptr; // why a command is refused, beside the status
    QSplitter* m_pSplitter = nullptr;  // lists, angles and graphs side by side
    QProgressBar* m_pProgress = nullptr;
    CMeasurementsLink* m_pMeasurements = nullptr; // its button, window and clipping label
    CPlanWindow* m_pPlanWindow = nullptr;         // made by "Test plan..."
    CPhasorPane* m_pPhasorPane = nullptr;         // beside the graphs

    COperationLog m_log;
    CAutosave m_autosave; // beside the log
    COperationLogPanel* m_pLogPanel = nullptr;
    QPushButton* m_pLogButton = nullptr;
    QAction* m_pLogAction = nullptr;
    QMenu* m_pRecentMenu = nullptr;
    QString m_strAction; // the operator action under way, for the log
    QString m_strActionFile;
    QString m_strNextAction; // F4 pressed while another action ran: the read that follows it
};
