#include "view/PictureFile.h"

#include "data/SafeFileWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <string_view>

bool PictureFile::SavePng(const QImage& image, const QString& path, std::string& error)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            error = writer.errorString().toStdString();
            return false;
        }
    }
    return SafeFileWriter::WriteFile(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}
