// Whether F4 is held down, for the main dialog's tick, which starts the hidden calibration
// action when the key is released. Qt has no query of a key's state, so this watches every
// key event of the application. A press counts as "down" until a tick has seen it, so that a
// quick tap between two ticks, or one made while the ticks are held up by a modal dialog, is
// not lost.
//
// A key held down on X11 arrives as release/press pairs, and Qt marks them as auto-repeats
// only when both were already queued together; with a 1 ms tick an unmarked release would
// start the read while the key is still down. So a release counts only once the repeat
// interval has passed without a press of F4 (a press with the release's own time stamp is
// a repeat however late it arrives).
#pragma once

#include <QObject>

#include <functional>

class CF4KeyWatch : public QObject
{
    Q_OBJECT

public:
    // Milliseconds of a steady clock; tests pass their own.
    using Clock = std::function<qint64()>;

    explicit CF4KeyWatch(QObject* parent = nullptr, Clock clock = {});
    ~CF4KeyWatch() override;

    // Down now, or pressed since the last call. Each call takes the pending press.
    bool TakeIsDown();
    // The press has been answered: it is dropped, and a release still being weighed counts as
    // made (a key still held counts again from its next repeat).
    void ForgetPress();

    // How long a release waits for the press that would make it a repeat.
    qint64 RepeatWindowMs() const { return m_nRepeatWindowMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnPress(quint64 nStamp);
    void OnRelease(quint64 nStamp);
    void SettleRelease();

    Clock m_clock;
    qint64 m_nRepeatWindowMs;
    bool m_bHeld = false;           // pressed and not (yet) known to be released
    bool m_bPressed = false;        // a press that no tick has seen yet
    bool m_bReleasePending = false; // released, unless a repeat's press follows
    qint64 m_nReleaseAt = 0;        // clock time of the pending release
    quint64 m_nReleaseStamp = 0;    // its event time stamp
};
