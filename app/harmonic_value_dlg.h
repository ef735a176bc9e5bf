// Edits one harmonic of all eight channels at once: an amplitude and a phase per channel,
// V1 to IN. The caller fills in the sixteen values and the two switches, runs the dialog
// and, on OK, takes the sixteen values back as read from the edits.
#pragma once

#include "app/value_dialog.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class CHarmonicValueDlg;
}

using ChannelValues = std::array<double, kChannelCount>;

class CHarmonicValueDlg : public CValueDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 130,
        IDC_AMPLITUDE_LABEL = 1202,
        IDC_AMPLITUDE_HINT = 1201,
        IDC_PHASE_LABEL = 1198,
        IDC_PHASE_HINT = 1199,
    };
    // Edit identifiers of channels V1 to IN.
    static constexpr std::array<int, kChannelCount> kAmplitudeEditIds{1189, 1004, 1005, 1006,
                                                                      1007, 1008, 1009, 1010};
    static constexpr std::array<int, kChannelCount> kPhaseEditIds{1190, 1191, 1192, 1193,
                                                                  1194, 1195, 1196, 1197};

    explicit CHarmonicValueDlg(QWidget* parent = nullptr);
    ~CHarmonicValueDlg() override;

    // Hides the phase label, its hint and the eight phase edits; they still take part in OK.
    void SetPhaseRowHidden(bool hidden) { m_bPhaseRowHidden = hidden; }
    // Labels the amplitudes as calibration scalers (unity 1.0) with three decimals.
    void SetScalerMode(bool scaler) { m_bScalerMode = scaler; }

    // The values the caller can keep; OK is refused, and the edit marked as it is typed, while
    // an edit holds no number or one outside them. Without a range any number passes.
    struct Range
    {
        double lowest;
        double highest;
        const char* unit; // "%", "°"
    };
    void SetAmplitudeRange(const Range& range) { m_amplitudeRange = range; }
    void SetPhaseRange(const Range& range) { m_phaseRange = range; }

    void SetValues(const ChannelValues& amplitudes, const ChannelValues& phases);
    const ChannelValues& Amplitudes() const { return m_fAmplitude; }
    const ChannelValues& Phases() const { return m_fPhase; }

public slots:
    void accept() override;

    // Why the edit's text would be refused; empty when it is taken.
    QString EditProblem(const QLineEdit* edit) const;

protected:
    void OnInitDialog() override;

private:
    void CheckEdits();

    bool m_bPhaseRowHidden = false;
    bool m_bScalerMode = false;
    std::optional<Range> m_amplitudeRange;
    std::optional<Range> m_phaseRange;
    std::unique_ptr<Ui::CHarmonicValueDlg> m_pUi;
    ChannelValues m_fAmplitude{};
    ChannelValues m_fPhase{};
    std::array<QString, kChannelCount> m_strAmplitude;
    std::array<QString, kChannelCount> m_strPhase;
    std::array<QLineEdit*, kChannelCount> m_arAmplitudeEdits{};
    std::array<QLineEdit*, kChannelCount> m_arPhaseEdits{};
};
