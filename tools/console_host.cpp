#include "tools/console_host.h"

#include "device/operation_texts.h"
#include "device/transfer_request.h"
#include "files/file_result.h"
#include "tools/command_output.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define QUARVEX_ISATTY _isatty
#define QUARVEX_FILENO _fileno
#else
#include <unistd.h>
#define QUARVEX_ISATTY isatty
#define QUARVEX_FILENO fileno
#endif

CConsoleHost::CConsoleHost(QString strCommand) : m_strCommand(std::move(strCommand)) {}

void CConsoleHost::MessageBox(const std::string& strText)
{
    PrintError(QString::fromStdString(strText));
}

void CConsoleHost::OperationEnded(const Outcome& outcome)
{
    if (TellsInMessage(outcome.m_kind))
        MessageBox(outcome.m_strText);
    if (!outcome.m_differences.empty())
        MessageBox(OperationTexts::ReadBackDifferencesMessage(outcome.m_differences));
    if (outcome.m_pRead && outcome.m_pRead->m_target == ReadTarget::calibration)
        m_bCalibrationRead = true;
    m_outcome = outcome;
}

void CConsoleHost::PrintError(const QString& strText)
{
    EndProgress();
    ::PrintError("quarvexctl " + m_strCommand + ": " + strText + "\n");
}

void CConsoleHost::SetProgressShown(bool bShown)
{
    m_bProgressShown = bShown && QUARVEX_ISATTY(QUARVEX_FILENO(stderr));
}

void CConsoleHost::ShowStatus(const StatusLine& status)
{
    if (status.m_kind == StatusKind::alert) {
        MessageBox(status.m_strText);
        return;
    }
    QString strHead = QString::fromStdString(status.m_strText);
    while (strHead.endsWith('.'))
        strHead.chop(1);
    if (strHead != m_strStatusHead) {
        m_strStatusHead = strHead;
        m_nPagesDone = m_nPagesTotal = 0;
    }
    DrawProgress();
}

void CConsoleHost::ShowProgress(int nPagesDone, int nPagesTotal)
{
    m_nPagesDone = nPagesDone;
    m_nPagesTotal = nPagesTotal;
    DrawProgress();
}

void CConsoleHost::DrawProgress()
{
    if (!m_bProgressShown || m_strStatusHead == OperationTexts::kDone)
        return;
    QString strLine = m_strStatusHead;
    if (m_nPagesTotal > 0)
        strLine += QString(": page %1 of %2").arg(m_nPagesDone).arg(m_nPagesTotal);
    if (m_bProgressDrawn && strLine == m_strDrawn)
        return;
    m_strDrawn = strLine;
    // Spaces wipe what a longer line before left on the terminal.
    const int nLength = static_cast<int>(strLine.size());
    ::PrintError("\r" + strLine + QString(std::max(0, m_nDrawnLength - nLength), ' '));
    m_nDrawnLength = nLength;
    m_bProgressDrawn = true;
}

void CConsoleHost::EndProgress()
{
    if (!m_bProgressDrawn)
        return;
    ::PrintError("\n");
    m_bProgressDrawn = false;
    m_nDrawnLength = 0;
    m_strDrawn.clear();
}
