// The keys of the preset radios. Qt's radios in a group take an arrow key as a click on the next
// radio, and each preset click reads that preset from the generator: moving from preset 2 to 4
// read 3 and 4. Here the arrows only move the focus among the radios; Space or Enter chooses
// the focused one.
#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;

class CPresetRadioKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the radios' keys, in their order on the screen; the object's parent owns it.
    CPresetRadioKeys(QList<QAbstractButton*> radios, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The focus on the next enabled radio in the direction (+1 or -1), stopping at either end.
    void MoveFocus(QAbstractButton* from, int direction) const;

    QList<QAbstractButton*> m_radios;
};
