#include "app/harmonic_units.h"

#include "qtshared/program_settings.h"

#include <QSettings>

#include <cmath>

namespace {

const char* const kUnitKey = "Units/Harmonics";
const char* const kUnitNames[] = {"percentOfFullScale", "percentOfFundamental", "rms"};

bool IsVoltage(int channel)
{
    return channel < chI1;
}

} // namespace

double HarmonicUnits::FullScaleRms(int channel) const
{
    return (IsVoltage(channel) ? kFullScaleVolts : kFullScaleAmps) *
           gain[static_cast<std::size_t>(channel)];
}

std::optional<double> HarmonicUnits::Shown(ConstHarmonicTable table, int channel, int row) const
{
    const double stored = table.m_fScale[channel][row];
    switch (unit) {
    case HarmonicUnit::percentOfFullScale:
        return stored;
    case HarmonicUnit::percentOfFundamental: {
        if (row == 0)
            return stored;
        const double fundamental = table.m_fScale[channel][0];
        if (fundamental == 0.0)
            return std::nullopt;
        return stored / fundamental * 100.0;
    }
    case HarmonicUnit::rms:
        return stored / 100.0 * FullScaleRms(channel);
    }
    return stored;
}

std::optional<double> HarmonicUnits::Stored(double shown, ConstHarmonicTable table, int channel,
                                            int row, QString& problem) const
{
    double stored = shown;
    switch (unit) {
    case HarmonicUnit::percentOfFullScale:
        break;
    case HarmonicUnit::percentOfFundamental:
        if (row != 0) {
            const double fundamental = table.m_fScale[channel][0];
            if (fundamental == 0.0) {
                problem = QStringLiteral("The fundamental is 0 %: a harmonic in percent of it "
                                         "cannot be kept. Enter the fundamental first.");
                return std::nullopt;
            }
            stored = shown * fundamental / 100.0;
        }
        break;
    case HarmonicUnit::rms:
        if (FullScaleRms(channel) <= 0.0) {
            problem = QStringLiteral("The channel's amplifier gain is 0 in the settings.");
            return std::nullopt;
        }
        stored = shown / FullScaleRms(channel) * 100.0;
        break;
    }
    if (!std::isfinite(stored) || stored < 0.0 || stored > 100.0) {
        problem = unit == HarmonicUnit::rms
                      ? QStringLiteral("The amplitude must be 0 to %1 %2 rms, the channel's full "
                                       "scale.")
                            .arg(FullScaleRms(channel))
                            .arg(QChar(IsVoltage(channel) ? u'V' : u'A'))
                      : QStringLiteral("The amplitude must be 0 to 100 % of full scale.");
        return std::nullopt;
    }
    return stored;
}

QString HarmonicUnits::Suffix(int channel, int row) const
{
    switch (unit) {
    case HarmonicUnit::percentOfFullScale:
        return QStringLiteral("%");
    case HarmonicUnit::percentOfFundamental:
        return row == 0 ? QStringLiteral("%") : QStringLiteral("% f");
    case HarmonicUnit::rms:
        return IsVoltage(channel) ? QStringLiteral("V") : QStringLiteral("A");
    }
    return {};
}

int HarmonicUnits::Decimals() const
{
    return unit == HarmonicUnit::rms ? 2 : 1;
}

QString HarmonicUnits::Name() const
{
    switch (unit) {
    case HarmonicUnit::percentOfFullScale:
        return QStringLiteral("percent of full scale");
    case HarmonicUnit::percentOfFundamental:
        return QStringLiteral("percent of the fundamental");
    case HarmonicUnit::rms:
        return QStringLiteral("V and A rms");
    }
    return {};
}

HarmonicUnits HarmonicUnits::FromSettings()
{
    HarmonicUnits units;
    const QSettings settings = ProgramSettings();
    const QString name = settings.value(kUnitKey).toString();
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(kUnitNames[i]))
            units.unit = static_cast<HarmonicUnit>(i);
    for (int c = 0; c < kChannelCount; ++c) {
        bool ok = false;
        const double gain =
            settings.value(QStringLiteral("Units/Gain%1").arg(kChannelNames[c])).toDouble(&ok);
        if (ok && std::isfinite(gain) && gain > 0.0)
            units.gain[static_cast<std::size_t>(c)] = gain;
    }
    return units;
}

void HarmonicUnits::Save() const
{
    ProgramSettings().setValue(kUnitKey, QString::fromLatin1(kUnitNames[static_cast<int>(unit)]));
}
