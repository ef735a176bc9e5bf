// "Fit Recording": a recorded waveform (COMTRADE .cfg/.cff or CSV, recordings/) fitted to what
// the generator plays. The operator opens the file, maps recorded channels to generator
// channels, chooses primary or secondary values, the scales, the cycle(s) and the line
// frequency (measured by default), and sees the recorded cycle and what the generator plays
// drawn over each other with the figures (rms error, residual, content above harmonic 64). A
// file that cannot be read is refused with its line and reason; OK hands back the fit's
// definition and is refused while there is none.
#pragma once

#include "app/value_dialog.h"
#include "recordings/recording_fit.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class CFitRecordingDlg;
}

class CFitRecordingDlg : public CValueDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 141
    };
    // The "Plays on" column of the channel list.
    static constexpr int kPlaysOnColumn = 2;
    // Asks for the recording's file; empty on Cancel. Tests replace it.
    using ChooseFileFn = std::function<QString(QWidget* parent)>;

    explicit CFitRecordingDlg(QWidget* parent = nullptr);
    ~CFitRecordingDlg() override;

    void SetChooseRecordingFn(ChooseFileFn fn) { m_fnChooseRecording = std::move(fn); }
    // Reads the file and lists its channels, each voltage and current mapped to the next free
    // generator channel of its kind; false, with the reason beside the file's name, when the
    // file is refused.
    bool OpenRecording(const QString& path);
    // The generator channel a recorded channel (row) plays on, or nothing.
    void MapChannel(int row, std::optional<int> channel);

    const RecordingFitParameters& Parameters() const { return m_params; }
    const RecordingFitResult& Result() const { return m_result; }
    // What is refused now, each "Caption: reason"; empty when OK takes the fit.
    QStringList Problems() const;
    // The definition OK hands back: the fitted channels, the others empty.
    const WaveformDefinition& Definition() const { return m_result.m_fit->m_definition; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;
    // Enter in the file's name opens it, as the operator who typed it means, instead of OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ConnectFields();
    void ChooseRecording();
    void ListChannels();
    QComboBox* PlaysOnBox(int row) const;
    void Refit();
    bool ReadFields(RecordingFitParameters& params);
    bool ReadScale(QLineEdit* edit, QLabel* problem, bool bVoltage, RecordingFitParameters& params);
    void SayFitProblem(const std::string& strProblem);
    void ShowFit();
    void ShowNoFit();

    std::unique_ptr<Ui::CFitRecordingDlg> m_pUi;
    std::optional<Recording> m_recording;
    RecordingFitParameters m_params;
    RecordingFitResult m_result;
    ChooseFileFn m_fnChooseRecording;
    bool m_bListing = false; // the channel list is being filled: no fit for each row
};
