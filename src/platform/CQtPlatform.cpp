#include "platform/CQtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>

#include <cstring>

namespace {

const QString kCaption = QStringLiteral("Kordane");

// "AVI Files (*.avi)|*.avi||" -> "AVI Files (*.avi)": Qt takes the pattern from the
// description's parentheses, so the description parts alone make its filter list.
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList described;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        described << parts[i];
    return described.join(QStringLiteral(";;"));
}

std::uint32_t ReadLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void PutLE32(QByteArray& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

QWidget* CQtPlatform::Owner()
{
    return QApplication::activeWindow();
}

MessageAnswer CQtPlatform::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(Owner());
    box.setWindowTitle(kCaption);
    box.setText(QString::fromUtf8(text));
    switch (icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

bool CQtPlatform::GetOpenFileName(std::string& path)
{
    const QString chosen = QFileDialog::getOpenFileName(Owner());
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

bool CQtPlatform::GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                                  std::string& path)
{
    QFileDialog dialog(Owner());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFilter(filter));
    QString suffix = QString::fromUtf8(defaultExtension);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

bool CQtPlatform::ChooseColour(COLORREF initial, COLORREF& chosen)
{
    const QColor colour =
        QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), Owner());
    if (!colour.isValid())
        return false;
    chosen = RGB(std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()));
    return true;
}

bool CQtPlatform::ChooseVideoCompressor(VideoCompressor& chosen)
{
    const QStringList names = {QStringLiteral("Full Frames (Uncompressed)"),
                               QStringLiteral("Run-length encoded 8-bit (RLE8)")};
    bool ok = false;
    const QString item = QInputDialog::getItem(Owner(), QStringLiteral("Video Compression"),
                                               QStringLiteral("Compressor:"), names, 0, false, &ok);
    if (!ok)
        return false;
    chosen = item == names[0] ? VideoCompressor::FullFrames : VideoCompressor::Rle8;
    return true;
}

ClipboardText CQtPlatform::GetClipboardText()
{
    ClipboardText result;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        result.status = ClipboardText::Status::CannotAttach;
        return result;
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr) {
        result.status = ClipboardText::Status::NoText;
        return result;
    }
    // What the owner offers: plain text (in whatever character set; Qt
    // decodes each of them), text only in another form
    // (HTML, rich text), or no text at all (a picture, a list of files).
    bool plainOffered = false;
    bool otherTextOffered = false;
    for (const QString& format : data->formats()) {
        if (format.startsWith(QLatin1String("text/plain")))
            plainOffered = true;
        else if (format.startsWith(QLatin1String("text/")) && format != QLatin1String("text/uri-list"))
            otherTextOffered = true;
    }
    if (!plainOffered) {
        result.status =
            otherTextOffered ? ClipboardText::Status::Unrecognised : ClipboardText::Status::NoText;
        return result;
    }
    // The offer is only a promise: the owner may not answer, or answer with
    // nothing. X11 cannot tell either from an offered empty text, so an
    // empty answer counts as not delivered.
    const QString text = data->text();
    if (text.isEmpty()) {
        result.status = ClipboardText::Status::GetFailed;
        return result;
    }
    result.status = ClipboardText::Status::Ok;
    result.text = text.toStdString();
    return result;
}

bool CQtPlatform::SetClipboardText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray::fromStdString(text));
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
    return true;
}

bool CQtPlatform::SetClipboardDib(const std::vector<std::uint8_t>& dib)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || dib.size() < 40)
        return false;
    const int width = int(ReadLE32(dib.data() + 4));
    const int height = int(ReadLE32(dib.data() + 8));

    // A BMP file is the 14-byte file header followed by the DIB block itself.
    QByteArray bmp;
    bmp.reserve(int(14 + dib.size()));
    bmp.append('B');
    bmp.append('M');
    PutLE32(bmp, std::uint32_t(14 + dib.size()));
    PutLE32(bmp, 0);
    PutLE32(bmp, 14 + 40);
    bmp.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"), bmp);
    if (width > 0 && height > 0 && dib.size() >= 40 + std::size_t(width) * std::size_t(height) * 3) {
        QImage image(width, height, QImage::Format_RGB888);
        const std::uint8_t* pixels = dib.data() + 40;
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* src = pixels + std::size_t(height - 1 - row) * std::size_t(width) * 3;
            std::uint8_t* dst = image.scanLine(row);
            for (int x = 0; x < width; ++x) {
                dst[3 * x + 0] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x + 0];
            }
        }
        data->setImageData(image);
    }
    clipboard->setMimeData(data);
    return true;
}
