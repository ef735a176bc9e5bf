// The "Subcycle Transient" dialog: five numbers as text and the eight channel boxes of the
// burst. It only shows and takes back what its caller gives it; the Subcycle command turns
// the texts into numbers.
#pragma once

#include "app/dialog_template.h"
#include "waveform/waveform_definition.h"

#include <QDialog>
#include <QString>

#include <array>
#include <span>

class QCheckBox;
class QLineEdit;

class CSubcycleDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 134
    };
    // The five edits in the order of their identifiers 1213 ... 1217.
    enum Field : int
    {
        fieldFrequency = 0,
        fieldAmplitude,
        fieldDuration,
        fieldDelay,
        fieldDecay,
        kFieldCount
    };
    static constexpr int kFirstEditId = 1213;
    static constexpr int kFirstChannelBoxId = 1179; // V1; IN is 1186

    explicit CSubcycleDlg(QWidget* parent = nullptr);

    // The template of the dialog's controls, in creation and tab order.
    static std::span<const ControlSpec> ControlTable();

    void SetText(Field field, const QString& text) { m_strValue[field] = text; }
    const QString& Text(Field field) const { return m_strValue[field]; }
    void SetChannel(int channel, bool checked) { m_nChannel[channel] = checked ? 1 : 0; }
    bool Channel(int channel) const { return m_nChannel[channel] != 0; }

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

public slots:
    void accept() override;
    // Keeps the window's size and place for the next time it opens.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void ArrangeControls(CDialogControls& controls);
    void FitEditsToFont();
    void LoadControls();

    std::array<QString, kFieldCount> m_strValue;
    std::array<int, kChannelCount> m_nChannel{};
    std::array<QLineEdit*, kFieldCount> m_arEdits{};
    std::array<QCheckBox*, kChannelCount> m_arChannelBoxes{};
    bool m_bInitialised = false;
};
