/*
 * Encodes the image to PNG bytes in a memory buffer, then hands them to SafeFileWriter in one
 * call; both stages report through the caller's error string.
 */
#include "view/PictureFile.h"

#include "data/SafeFileWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <new>
#include <string_view>

bool PictureFile::SavePng(const QImage& image, const QString& path, std::string& error)
{
    QByteArray bytes;
    try {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            error = writer.errorString().toStdString();
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The encoded bytes (and Qt's own buffers) grow until memory runs out;
        // the file is not touched.
        error = kNoMemory;
        return false;
    }
    // encodeName gives the path in the system's own file name encoding. The view carries an
    // explicit length because PNG data contains zero bytes.
    return SafeFileWriter::WriteFile(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}
