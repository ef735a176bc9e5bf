#include "app/operation_log.h"

#include "qtshared/program_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kFileName = "operations.log";
const char* const kWriteAction = "Write waveforms";
const char* const kImportAction = "Import";

QString Escaped(const QString& field)
{
    QString text;
    text.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\':
            text += QStringLiteral("\\\\");
            break;
        case u'\t':
            text += QStringLiteral("\\t");
            break;
        case u'\n':
            text += QStringLiteral("\\n");
            break;
        case u'\r':
            text += QStringLiteral("\\r");
            break;
        default:
            text += c;
        }
    }
    return text;
}

QString Unescaped(const QString& field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const QChar next = field[++i];
        text += next == u't'   ? QChar(u'\t')
                : next == u'n' ? QChar(u'\n')
                : next == u'r' ? QChar(u'\r')
                               : next;
    }
    return text;
}

} // namespace

COperationLog::COperationLog(QString path) : m_strPath(std::move(path)) {}

QString COperationLog::DefaultPath()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt 6.4 names no state folder; the XDG rule is short enough to follow here.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + u'/' + SettingsOrganisation() + u'/' + SettingsApplication() + u'/' +
           QString::fromLatin1(kFileName);
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/' +
           QString::fromLatin1(kFileName);
#endif
}

QString COperationLog::OutcomeName(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::done:
        return QStringLiteral("done");
    case OutcomeKind::verified:
        return QStringLiteral("verified");
    case OutcomeKind::readBackDiffers:
        return QStringLiteral("read back differs");
    case OutcomeKind::notVerified:
        return QStringLiteral("not verified");
    case OutcomeKind::crcError:
        return QStringLiteral("CRC error");
    case OutcomeKind::requestFailed:
        return QStringLiteral("request failed");
    case OutcomeKind::exceptionReply:
        return QStringLiteral("refused");
    case OutcomeKind::connectionLost:
        return QStringLiteral("connection lost");
    case OutcomeKind::portUnavailable:
        return QStringLiteral("port unavailable");
    case OutcomeKind::portInUse:
        return QStringLiteral("port in use");
    case OutcomeKind::noTimer:
        return QStringLiteral("no timer");
    case OutcomeKind::noPresetChosen:
        return QStringLiteral("no preset chosen");
    case OutcomeKind::valuesRefused:
        return QStringLiteral("values refused");
    case OutcomeKind::fileError:
        return QStringLiteral("file error");
    case OutcomeKind::outputFailed:
        return QStringLiteral("output failed");
    }
    return QStringLiteral("unknown");
}

QString COperationLog::VerifiedText(const OperationRecord& record)
{
    const bool writes = record.m_strAction == QLatin1String(kWriteAction) ||
                        record.m_strAction == QLatin1String(kImportAction);
    if (!writes)
        return {};
    return record.m_outcome.m_kind == OutcomeKind::verified ? QStringLiteral("yes")
                                                            : QStringLiteral("no");
}

QString COperationLog::Line(const OperationRecord& record)
{
    const QDateTime stamped = record.m_time.toOffsetFromUtc(record.m_time.offsetFromUtc());
    // Done carries no message: the outcome column says it.
    const bool failed = record.m_outcome.m_kind != OutcomeKind::done &&
                        record.m_outcome.m_kind != OutcomeKind::verified;
    const QStringList fields = {stamped.toString(Qt::ISODateWithMs),
                                record.m_strAction,
                                record.m_strPort,
                                record.m_strPreset,
                                record.m_strFile,
                                OutcomeName(record.m_outcome.m_kind),
                                VerifiedText(record),
                                failed ? QString::fromStdString(record.m_outcome.m_strText)
                                       : QString()};
    QStringList escaped;
    for (const QString& field : fields)
        escaped << Escaped(field);
    return escaped.join(u'\t');
}

QStringList COperationLog::Fields(const QString& line)
{
    QStringList fields;
    for (const QString& field : line.split(u'\t'))
        fields << Unescaped(field);
    return fields;
}

void COperationLog::RotateIfFull()
{
    const QFileInfo info(m_strPath);
    if (!info.exists() || info.size() < kRotateBytes)
        return;
    const QString older = m_strPath + QStringLiteral(".1");
    QFile::remove(older);
    QFile::rename(m_strPath, older);
}

bool COperationLog::Append(const OperationRecord& record)
{
    if (!QDir().mkpath(QFileInfo(m_strPath).absolutePath())) {
        m_strError = QStringLiteral("the folder %1 cannot be made")
                         .arg(QDir::toNativeSeparators(QFileInfo(m_strPath).absolutePath()));
        return false;
    }
    RotateIfFull();
    QFile file(m_strPath);
    const QByteArray line = (Line(record) + u'\n').toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush()) {
        m_strError = file.errorString();
        return false;
    }
    m_strError.clear();
    return true;
}

QStringList COperationLog::Tail(int nLines) const
{
    QFile file(m_strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the end of the file is read: it may be a megabyte, and the window waits for this.
    // Lines longer than the guess widen the window until it holds enough of them.
    for (qint64 window = static_cast<qint64>(nLines) * kTailBytesPerLine;; window *= 4) {
        const bool partial = file.size() > window;
        file.seek(partial ? file.size() - window : 0);
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (partial && !lines.isEmpty())
            lines.removeFirst(); // begun in the middle
        if (partial && lines.size() < nLines)
            continue;
        if (lines.size() > nLines)
            lines = lines.mid(lines.size() - nLines);
        return lines;
    }
}
