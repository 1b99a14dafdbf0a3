#include "view/PictureFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

namespace {

bool Fail(std::string& error, const QString& reason)
{
    error = reason.toStdString();
    return false;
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
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly))
            return Fail(error, device.errorString());
        if (device.write(bytes) != bytes.size() || !device.flush())
            return Fail(error, device.errorString());
        device.close();
        if (device.error() != QFileDevice::NoError)
            return Fail(error, device.errorString());
        return true;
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
