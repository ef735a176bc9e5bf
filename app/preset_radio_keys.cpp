/*
 * Filters key presses on preset radios: the arrows move the focus to the next enabled, visible
 * radio without clicking, Enter and Return click the focused radio, and any other key passes
 * through.
 */
#include "app/preset_radio_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

CPresetRadioKeys::CPresetRadioKeys(QList<QAbstractButton*> radios, QObject* parent)
    : QObject(parent), m_radios(std::move(radios))
{
    for (QAbstractButton* radio : m_radios)
        radio->installEventFilter(this);
}

bool CPresetRadioKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* radio = qobject_cast<QAbstractButton*>(watched);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Any modifier but the keypad one lets the key through, so keypad arrows and keypad Enter
    // still count.
    if (radio == nullptr || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        MoveFocus(radio, -1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
        MoveFocus(radio, +1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The dialog would take Enter for its default button; on a preset it chooses it.
        if (radio->isEnabled())
            radio->click();
        return true;
    default:
        return false;
    }
}

void CPresetRadioKeys::MoveFocus(QAbstractButton* from, int direction) const
{
    // Skips disabled or hidden radios and stops at either end, leaving the focus where it was;
    // from index 2 going -1 it tries 1, then 0.
    for (qsizetype i = m_radios.indexOf(from) + direction; i >= 0 && i < m_radios.size();
         i += direction) {
        if (m_radios[i]->isEnabled() && m_radios[i]->isVisible()) {
            m_radios[i]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
