// Beside each angle, the angle the generator plays: every channel's delay is a whole number of
// the 128 sample steps of a cycle, so a typed angle is played to the step below it (120
// degrees as 118.125). The label shows only where the two differ.
#include "app/main_dialog.h"
#include "app/number_text_qt.h"
#include "waveform/sample_angle.h"

#include <QLabel>

#include <cmath>

namespace {

// The channel each angle places and the channel it is counted from (-1: the cycle's start),
// in the order of the angle edits.
struct AnglePair
{
    int channel;
    int reference;
};
constexpr AnglePair kAnglePairs[kAngleCount / 2] = {{chV1, -1},   {chV2, chV1}, {chV3, chV2},
                                                    {chI1, chV1}, {chI2, chV2}, {chI3, chV3}};

const char* const kPlayedLabelNames[kAngleCount] = {
    "playedV1N",          "playedV12",          "playedV23",          "playedVI1",
    "playedVI2",          "playedVI3",          "playedTransientV1N", "playedTransientV12",
    "playedTransientV23", "playedTransientVI1", "playedTransientVI2", "playedTransientVI3"};

// The played angle as near the typed one as a whole number of turns allows, so that -10
// shows as -11.25 rather than 348.75.
double NearestTurn(double played, double typed)
{
    return played + 360.0 * std::round((typed - played) / 360.0);
}

} // namespace

void CMainDialog::BindPlayedAngleLabels()
{
    for (int i = 0; i < kAngleCount; ++i)
        m_arPlayedLabels[i] = m_controls.Get<QLabel>(kPlayedLabelNames[i]);
}

double CMainDialog::PlayedAngle(int index) const
{
    const bool transient = index >= kAngleCount / 2;
    const AnglePair pair = kAnglePairs[index % (kAngleCount / 2)];
    const auto shift = [&](int channel) {
        return channel < 0 ? std::int64_t{0} : SampleShift(m_def, channel, transient, 0.0);
    };
    const std::int64_t steps = (shift(pair.channel) - shift(pair.reference)) % kSamplesPerCycle;
    return NearestTurn(static_cast<double>(steps) * kSampleStepDegrees, m_def.*kAngleFields[index]);
}

QString CMainDialog::SampleStepText()
{
    return FixedText(kSampleStepDegrees, 4);
}

void CMainDialog::ShowPlayedAngles()
{
    for (int i = 0; i < kAngleCount; ++i) {
        const double typed = m_def.*kAngleFields[i];
        const double played = PlayedAngle(i);
        QLabel* label = m_arPlayedLabels[i];
        // A refused angle is never sent, so nothing of it is played.
        const bool differs = std::isfinite(typed) && played != typed && AngleProblem(i).isEmpty();
        label->setText(differs ? QStringLiteral("plays %1\u00B0").arg(FixedText(played, 3))
                               : QString());
        label->setToolTip(
            differs ? QStringLiteral("The generator delays each channel by whole "
                                     "sample steps of %1\u00B0, so %2\u00B0 "
                                     "is played as %3\u00B0.")
                          .arg(SampleStepText(), FixedText(typed, 3), FixedText(played, 3))
                    : QString());
    }
}
