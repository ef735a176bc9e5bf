#include "tools/command_output.h"

#include "files/atomic_file.h"
#include "files/file_handle.h"
#include "qtshared/native_path.h"
#include "tools/exit_codes.h"
#include "tools/interrupt_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <system_error>

namespace {

// The reason of the last failed write of a stream.
int g_nStreamError = 0;

bool WriteStream(std::FILE* stream, const QByteArray& data)
{
    const auto size = static_cast<std::size_t>(data.size());
    errno = 0;
    const bool written = std::fwrite(data.constData(), 1, size, stream) == size;
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed)
        return true;
    g_nStreamError = errno;
    return false;
}

QString StandardOutputProblem()
{
    QString strText = "cannot write to standard output";
    if (g_nStreamError != 0)
        strText += ": " + QString::fromLocal8Bit(std::strerror(g_nStreamError));
    return strText;
}

} // namespace

bool PrintOutput(const QString& text)
{
    return WriteStream(stdout, text.toUtf8());
}

int PrintResultBytes(const QString& strCommand, const QByteArray& bytes, int nExit)
{
    if (WriteStream(stdout, bytes))
        return nExit;
    PrintError(
        (strCommand.isEmpty() ? QString("quarvexctl: ") : "quarvexctl " + strCommand + ": ") +
        StandardOutputProblem() + "\n");
    return kExitFailure;
}

int PrintResult(const QString& strCommand, const QString& text, int nExit)
{
    return PrintResultBytes(strCommand, text.toUtf8(), nExit);
}

void PrintError(const QString& text)
{
    WriteStream(stderr, text.toUtf8());
}

bool IsStandardOutput(const QString& path)
{
    return path.isEmpty() || path == "-" || path == "/dev/stdout";
}

bool WriteResult(const QString& path, const QByteArray& data, QString& error)
{
    if (CInterruptGuard::Requested()) {
        error = "interrupted";
        return false;
    }
    if (IsStandardOutput(path)) {
        if (WriteStream(stdout, data))
            return true;
        error = StandardOutputProblem();
        return false;
    }
    CAtomicFile file;
    if (!file.Create(NativePath(path))) {
        error = QString("cannot write '%1': %2").arg(path, FileResultMessage(frCannotCreate));
        return false;
    }
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const bool bWritten = file.Write(std::span(pBytes, static_cast<std::size_t>(data.size())));
    // A signal while the data was written leaves nothing under the file's name.
    if (CInterruptGuard::Requested()) {
        file.Abandon();
        error = "interrupted";
        return false;
    }
    if (!bWritten || !file.Commit()) {
        error = QString("cannot write '%1': %2").arg(path, FileResultMessage(file.Failure()));
        return false;
    }
    return true;
}

QString InputFileProblem(const QString& path)
{
    errno = 0;
    if (OpenFileToRead(NativePath(path)))
        return {};
    return CannotReadText(path, errno);
}

QString CannotReadText(const QString& path, int nError)
{
    std::error_code ec;
    if (std::filesystem::is_directory(NativePath(path), ec))
        nError = EISDIR; // refused before the system was asked
    return QString("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(nError)));
}
