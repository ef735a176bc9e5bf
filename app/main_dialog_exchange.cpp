// The main dialog's data exchange. Binding order: the port combo (nothing to move), the
// twelve angle edits, the four full-scale boxes, the status line, the frequency, the preset
// radios, the transient duration, the channel boxes, the lists (nothing to move). A store
// that meets a frequency or duration it cannot read stops there: what is bound after it
// keeps its old value.
#include "app/control_text.h"
#include "app/main_dialog.h"
#include "app/string_table.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const char* const kFullScaleVolts = "55";
const char* const kFullScaleAmps = "1000";

// Sets a control's text without the change counting as the operator's.
void SetEditText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// In the order of kAngleFields.
std::array<int, kAngleCount> CMainDialog::AngleEditIds()
{
    return {IDC_V1N_ANGLE,
            IDC_V12_ANGLE,
            IDC_V12_ANGLE + 1,
            IDC_V12_ANGLE + 2,
            IDC_V12_ANGLE + 3,
            IDC_V12_ANGLE + 4,
            IDC_TRANSIENT_V1N_ANGLE,
            IDC_TRANSIENT_V12_ANGLE,
            IDC_TRANSIENT_V12_ANGLE + 1,
            IDC_TRANSIENT_V12_ANGLE + 2,
            IDC_TRANSIENT_V12_ANGLE + 3,
            IDC_TRANSIENT_V12_ANGLE + 4};
}

void CMainDialog::LoadControls()
{
    const bool bWasExchanging = m_bExchanging;
    m_bExchanging = true;
    LoadAngles();
    for (QLineEdit* edit : m_arVoltsEdits)
        SetEditText(edit, QString::fromLatin1(kFullScaleVolts));
    for (QLineEdit* edit : m_arAmpsEdits)
        SetEditText(edit, QString::fromLatin1(kFullScaleAmps));
    m_pStatusLabel->setText(m_strStatus);
    SetEditText(m_pFrequencyEdit, FormatFrequency(m_def.m_fFrequency));
    LoadPreset();
    SetEditText(m_pCyclesEdit, FormatCycles(m_def.m_nTransientCycles));
    for (int c = 0; c < kChannelCount; ++c)
        m_arShowBoxes[c]->setChecked(m_show.m_bShowChannel[c] != 0);
    m_bExchanging = bWasExchanging;
}

void CMainDialog::LoadAngles()
{
    for (int i = 0; i < kAngleCount; ++i)
        SetEditText(m_arAngleEdits[i], FormatAngle(m_def.*kAngleFields[i]));
}

// -1 (or any value that is no position) leaves every radio clear.
void CMainDialog::LoadPreset()
{
    QAbstractButton* radio = m_pPresetGroup->button(m_def.m_nPreset);
    if (radio != nullptr) {
        radio->setChecked(true);
        return;
    }
    m_pPresetGroup->setExclusive(false);
    for (QAbstractButton* button : m_pPresetGroup->buttons())
        button->setChecked(false);
    m_pPresetGroup->setExclusive(true);
}

bool CMainDialog::StoreControls()
{
    const bool bWasExchanging = m_bExchanging;
    m_bExchanging = true;
    StoreAngles();
    // The full-scale boxes are read back by nobody; the status line belongs to the dialog.
    bool bStored = StoreFrequency();
    if (bStored) {
        StorePreset();
        bStored = StoreTransientCycles();
    }
    if (bStored)
        StoreShowFlags();
    m_bExchanging = bWasExchanging;
    return bStored;
}

void CMainDialog::StoreAngles()
{
    for (int i = 0; i < kAngleCount; ++i)
        m_def.*kAngleFields[i] = ReadAngle(m_arAngleEdits[i]->text());
}

bool CMainDialog::StoreFrequency()
{
    const auto frequency = ReadFrequency(m_pFrequencyEdit->text());
    if (!frequency)
        return FailExchange(m_pFrequencyEdit, Strings::kEnterNumber);
    m_def.m_fFrequency = *frequency;
    return true;
}

void CMainDialog::StorePreset()
{
    m_def.m_nPreset = m_pPresetGroup->checkedId(); // -1 when no radio is selected
}

bool CMainDialog::StoreTransientCycles()
{
    const auto cycles = ReadCycles(m_pCyclesEdit->text());
    if (!cycles)
        return FailExchange(m_pCyclesEdit, Strings::kEnterInteger);
    m_def.m_nTransientCycles = *cycles;
    return true;
}

void CMainDialog::StoreShowFlags()
{
    for (int c = 0; c < kChannelCount; ++c)
        m_show.m_bShowChannel[c] = m_arShowBoxes[c]->isChecked() ? 1 : 0;
}

bool CMainDialog::FailExchange(QLineEdit* edit, const char* szPrompt)
{
    m_prompts.fnMessageBox(this, QString::fromLatin1(szPrompt));
    edit->setFocus();
    edit->selectAll();
    return false;
}
