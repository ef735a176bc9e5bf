// The "Subcycle Transient" dialog: five numbers as text and the eight channel boxes of the
// burst. It only shows and takes back what its caller gives it; the Subcycle command turns
// the texts into numbers.
#pragma once

#include "app/value_dialog.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class CSubcycleDlg;
}

class CSubcycleDlg : public CValueDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 134
    };
    // The five edits, numbered 1213 ... 1217 in the form; the channel boxes are 1179 ... 1186.
    enum Field : int
    {
        fieldFrequency = 0,
        fieldAmplitude,
        fieldDuration,
        fieldDelay,
        fieldDecay,
        kFieldCount
    };

    explicit CSubcycleDlg(QWidget* parent = nullptr);
    ~CSubcycleDlg() override;

    void SetText(Field field, const QString& text) { m_strValue[field] = text; }
    const QString& Text(Field field) const { return m_strValue[field]; }
    void SetChannel(int channel, bool checked) { m_nChannel[channel] = checked ? 1 : 0; }
    bool Channel(int channel) const { return m_nChannel[channel] != 0; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::array<QString, kFieldCount> m_strValue;
    std::array<int, kChannelCount> m_nChannel{};
    std::unique_ptr<Ui::CSubcycleDlg> m_pUi;
    std::array<QLineEdit*, kFieldCount> m_arEdits{};
    std::array<QCheckBox*, kChannelCount> m_arChannelBoxes{};
};
