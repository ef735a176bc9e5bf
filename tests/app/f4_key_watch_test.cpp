// F4 as the keyboard really delivers it: a clean tap, and a key held for two seconds as X11
// reports it, in release/press pairs that Qt often leaves without the auto-repeat flag. The
// watch runs on a virtual clock and is asked once a millisecond, as the dialog's tick asks it.
#include "app/f4_key_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class F4KeyWatchTest : public ::testing::Test
{
protected:
    void Key(QEvent::Type type, quint64 stamp, bool autoRepeat = false)
    {
        QKeyEvent event(type, Qt::Key_F4, Qt::NoModifier, QString(), autoRepeat);
        event.setTimestamp(stamp);
        QCoreApplication::sendEvent(&m_target, &event);
    }

    // Ticks once a millisecond up to the time given; counts the releases the dialog's tick
    // would act on (down at one tick, up at the next).
    void TickUntil(qint64 until)
    {
        while (m_now < until) {
            ++m_now;
            const bool down = m_watch.TakeIsDown();
            if (m_wasDown && !down)
                ++m_releases;
            m_wasDown = down;
        }
    }

    qint64 m_now = 1000;
    QWidget m_target;
    CF4KeyWatch m_watch{nullptr, [this] { return m_now; }};
    bool m_wasDown = false;
    int m_releases = 0;
};

TEST_F(F4KeyWatchTest, ATapCountsOnceAfterTheRepeatWindow)
{
    Key(QEvent::KeyPress, 5000);
    TickUntil(m_now + 80);
    Key(QEvent::KeyRelease, 5080);
    TickUntil(m_now + m_watch.RepeatWindowMs());
    EXPECT_EQ(m_releases, 0) << "a release followed by a press within the window is a repeat";
    TickUntil(m_now + 2);
    EXPECT_EQ(m_releases, 1);
    TickUntil(m_now + 500);
    EXPECT_EQ(m_releases, 1);
}

TEST_F(F4KeyWatchTest, ATapBetweenTwoTicksIsNotLost)
{
    Key(QEvent::KeyPress, 5000);
    Key(QEvent::KeyRelease, 5001);
    TickUntil(m_now + m_watch.RepeatWindowMs() + 5);
    EXPECT_EQ(m_releases, 1);
}

// X11's repeats of a held key: after the repeat delay a release and a press with the same time
// stamp, every repeat interval. The press reaches the program a few milliseconds after its
// release, so ticks run between them; or, while the ticks are held up, beyond the window but
// with the stamp of its release; or without a stamp, soon after; or flagged as a repeat when Qt
// saw both together.
TEST_F(F4KeyWatchTest, AKeyHeldForTwoSecondsCountsOnlyItsRealRelease)
{
    enum Delivery
    {
        PressSoonAfter,
        PressLateWithTheSameStamp,
        PressSoonWithoutStamps,
        FlaggedPair,
    };
    for (Delivery delivery :
         {PressSoonAfter, PressLateWithTheSameStamp, PressSoonWithoutStamps, FlaggedPair}) {
        SCOPED_TRACE(delivery);
        const bool stamped = delivery != PressSoonWithoutStamps;
        m_releases = 0;
        const qint64 start = m_now;
        Key(QEvent::KeyPress, stamped ? start : 0);
        TickUntil(start + 660);
        for (qint64 repeat = start + 660; repeat < start + 2000; repeat += 40) {
            const quint64 stamp = stamped ? static_cast<quint64>(repeat) : 0;
            const bool flagged = delivery == FlaggedPair;
            Key(QEvent::KeyRelease, stamp, flagged);
            if (delivery == PressLateWithTheSameStamp)
                m_now += m_watch.RepeatWindowMs() + 20; // the ticks were held up meanwhile
            else
                TickUntil(repeat + 3);
            Key(QEvent::KeyPress, stamp, flagged);
            TickUntil(std::max(m_now, repeat + 40));
        }
        EXPECT_EQ(m_releases, 0) << "still held";
        Key(QEvent::KeyRelease, stamped ? static_cast<quint64>(start + 2000) : 0);
        TickUntil(m_now + m_watch.RepeatWindowMs() + 2);
        EXPECT_EQ(m_releases, 1);
        TickUntil(m_now + 1000);
        EXPECT_EQ(m_releases, 1);
    }
}

TEST_F(F4KeyWatchTest, AnAnsweredPressIsForgottenAndAPendingReleaseTakenAsMade)
{
    Key(QEvent::KeyPress, 5000);
    Key(QEvent::KeyRelease, 5001);
    m_watch.ForgetPress();
    EXPECT_FALSE(m_watch.TakeIsDown());

    // Held on through the hand-back: it counts again from its next repeat.
    Key(QEvent::KeyPress, 6000);
    Key(QEvent::KeyRelease, 6040);
    m_watch.ForgetPress();
    Key(QEvent::KeyPress, 6080);
    EXPECT_TRUE(m_watch.TakeIsDown());
}

TEST_F(F4KeyWatchTest, OtherKeysAndLosingTheKeyboardCountAsTheyShould)
{
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_target, &other);
    EXPECT_FALSE(m_watch.TakeIsDown());

    Key(QEvent::KeyPress, 5000);
    EXPECT_TRUE(m_watch.TakeIsDown());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(m_watch.TakeIsDown()) << "a release in another program's window";
}

} // namespace
