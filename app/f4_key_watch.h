// Whether F4 is held down, for the main dialog's tick, which starts the hidden calibration
// action when the key is released. Qt has no query of a key's state, so this watches every
// key event of the application (auto-repeats ignored): a press counts as "down" until a
// tick has seen it, so that a quick tap between two ticks, or one made while the ticks are
// held up by a modal dialog, is not lost.
#pragma once

#include <QObject>

class CF4KeyWatch : public QObject
{
    Q_OBJECT

public:
    explicit CF4KeyWatch(QObject* parent = nullptr);
    ~CF4KeyWatch() override;

    // Down now, or pressed since the last call. Each call takes the pending press.
    bool TakeIsDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_bHeld = false;    // pressed and not yet released
    bool m_bPressed = false; // a press that no tick has seen yet
};
