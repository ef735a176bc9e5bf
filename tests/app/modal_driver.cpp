/*
 * Runs an action on the first visible modal dialog. A one-millisecond timer polls for the active
 * modal widget, stops when it finds one, sets Ran and calls the action. Deleting the timer ends
 * the polling.
 */
#include "modal_driver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void RejectIfStillOpen(QPointer<QWidget> dialog)
{
    // Checked on the next loop turn, after the action's own effects. A dialog still shown fails
    // the test and is ended.
    QTimer::singleShot(0, qApp, [dialog] {
        if (dialog.isNull() || !dialog->isVisible())
            return;
        ADD_FAILURE() << "the modal dialog was left open";
        if (auto* box = qobject_cast<QDialog*>(dialog.data()))
            box->reject();
        else
            dialog->close();
    });
}

} // namespace

CModalDriver::CModalDriver(std::function<void(QWidget*)> action)
    : m_action(std::move(action)), m_pTimer(new QTimer)
{
    m_pTimer->setInterval(1);
    QObject::connect(m_pTimer, &QTimer::timeout, [this] { Poll(); });
    m_pTimer->start();
}

CModalDriver::~CModalDriver()
{
    delete m_pTimer;
}

void CModalDriver::Poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible())
        return;
    m_pTimer->stop();
    m_bRan = true;
    m_action(dialog);
    RejectIfStillOpen(dialog);
}
