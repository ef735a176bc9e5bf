// Drives a modal dialog that the code under test opens and runs with exec(): while the
// driver lives, the action gets the first modal dialog that opens and must end its run
// (accept or reject it). A dialog the action leaves open is rejected and fails the test,
// so no test waits forever in a modal loop.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

class QTimer;

class CModalDriver
{
public:
    explicit CModalDriver(std::function<void(QWidget* dialog)> action);
    ~CModalDriver();
    CModalDriver(const CModalDriver&) = delete;
    CModalDriver& operator=(const CModalDriver&) = delete;

    // True once the action has run on a dialog.
    bool Ran() const { return m_bRan; }

private:
    void Poll();

    std::function<void(QWidget*)> m_action;
    QTimer* m_pTimer;
    bool m_bRan = false;
};
