#include "view/PictureFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool Fail(std::string& error, const QString& reason)
{
    error = reason.toStdString();
    return false;
}

// Writes bytes to a device or pipe in place with the system's own calls, so
// that a failure (a full device, a pipe whose reader has gone) comes with the
// system's reason; QFile reports a broken pipe as "Unknown error".
bool WriteInPlace(const QString& path, const QByteArray& bytes, std::string& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    const char* data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int reason = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return Fail(error, QString::fromLocal8Bit(std::strerror(reason)));
        }
        data += written;
        left -= std::size_t(written);
    }
    if (::close(fd) != 0)
        return Fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

} // namespace

bool PictureFile::SavePng(const QImage& image, const QString& path, std::string& error)
{
    // Encoded in memory first: an encoder failure then never touches the file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return Fail(error, writer.errorString());
    }

    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A device cannot be replaced by a renamed file: write to it directly.
        return WriteInPlace(path, bytes, error);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(error, reason);
    }
    // Flushes, checks and renames; on a failure the temporary file is removed.
    if (!file.commit())
        return Fail(error, file.errorString());
    return true;
}
