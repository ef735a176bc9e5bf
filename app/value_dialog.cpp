#include "app/value_dialog.h"

#include "app/form_controls.h"
#include "app/window_geometry.h"

#include <QEvent>
#include <QLineEdit>

CValueDialog::CValueDialog(QWidget* parent, const char* szGeometryKey)
    : QDialog(parent), m_szGeometryKey(szGeometryKey)
{
}

// As compact as the contents allow (an edit's own hint is many characters wider than the
// numbers it holds), and no smaller than the form.
QSize CValueDialog::sizeHint() const
{
    return minimumSizeHint().expandedTo(m_formSize);
}

void CValueDialog::FitEditTo(QLineEdit* edit, const QString& sample)
{
    m_arFittedEdits.emplace_back(edit, sample);
    edit->setMinimumWidth(EditWidthFor(*edit, sample));
}

void CValueDialog::FitEditsToFont()
{
    for (const auto& [edit, sample] : m_arFittedEdits)
        edit->setMinimumWidth(EditWidthFor(*edit, sample));
}

void CValueDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitEditsToFont();
    QDialog::changeEvent(event);
}

void CValueDialog::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
        FitEditsToFont();
        RestoreWindowGeometry(*this, m_szGeometryKey);
    }
    QDialog::setVisible(visible);
}

void CValueDialog::done(int result)
{
    if (m_bInitialised) // a dialog never shown has no place of its own to keep
        SaveWindowGeometry(*this, m_szGeometryKey);
    QDialog::done(result);
}
