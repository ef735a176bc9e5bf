#include "tools/command_output.h"

#include <QSaveFile>

#include <cstdio>

namespace {

bool WriteStream(std::FILE* stream, const QByteArray& data)
{
    const auto size = static_cast<std::size_t>(data.size());
    const bool written = std::fwrite(data.constData(), 1, size, stream) == size;
    return std::fflush(stream) == 0 && written;
}

} // namespace

void PrintOutput(const QString& text)
{
    WriteStream(stdout, text.toUtf8());
}

void PrintError(const QString& text)
{
    WriteStream(stderr, text.toUtf8());
}

bool WriteResult(const QString& path, const QByteArray& data, QString& error)
{
    if (path.isEmpty()) {
        if (WriteStream(stdout, data))
            return true;
        error = "cannot write to standard output";
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = QString("cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
