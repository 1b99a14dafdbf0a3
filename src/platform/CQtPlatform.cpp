/*
 * Turns each platform request into a Qt dialog or clipboard call, and Qt's result back into the
 * interface's own types. The choice dialogs run to their end inside the call, over whichever
 * window is active, and write their output argument only when the user accepts. Text crosses as
 * UTF-8, while paths go through QFile's file name encoding. Only the progress dialog is kept
 * between calls: BeginProgress makes it, the calls that follow act on it and EndProgress destroys
 * it.
 */
#include "platform/CQtPlatform.h"

#include "data/BitmapInfoHeader.h"
#include "data/LittleEndianBytes.h"
#include "platform/DibImage.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Kordane");

// "AVI Files (*.avi)|*.avi||" -> "AVI Files (*.avi)": Qt takes the pattern from the
// description's parentheses, so the description parts alone make its filter list.
QString QtFilter(const std::string& filter)
{
    // Dropping empty parts removes the two closing bars, so the example splits into just two
    // parts, a description and its pattern.
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList described;
    // Takes parts 0, 2, 4 and so on; a last description without a pattern is left out. Two pairs
    // give "A (*.a);;B (*.b)", the form in which Qt expects several filters.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        described << parts[i];
    return described.join(QStringLiteral(";;"));
}

} // namespace

CQtPlatform::CQtPlatform() = default;

CQtPlatform::~CQtPlatform() = default;

QWidget* CQtPlatform::Owner()
{
    // Null when no window of the program is active; the dialog then opens without a parent.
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
        // Closing the box without pressing a button counts as No, since only Yes is tested for.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

bool CQtPlatform::GetOpenFileName(std::string& path)
{
    // An empty path decodes to an empty string, which leaves the starting folder to Qt. Cancel
    // comes back as an empty name, and path then keeps the caller's folder.
    const QString chosen = QFileDialog::getOpenFileName(Owner(), QString(), QFile::decodeName(path.c_str()));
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
    // ".avi" becomes "avi"; Qt puts the dot in itself when the typed name has no extension.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!path.empty())
        dialog.setDirectory(QFile::decodeName(path.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

bool CQtPlatform::ChooseColour(COLORREF initial, COLORREF& chosen)
{
    const QColor colour =
        QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), Owner());
    // Cancel is reported as an invalid colour, so black remains a choice like the others.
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
    // The false makes the list not editable, so the answer is one of the two names and comparing
    // it with the first is enough.
    const QString item = QInputDialog::getItem(Owner(), QStringLiteral("Video Compression"),
                                               QStringLiteral("Compressor:"), names, 0, false, &ok);
    if (!ok)
        return false;
    chosen = item == names[0] ? VideoCompressor::FullFrames : VideoCompressor::Rle8;
    return true;
}

bool CQtPlatform::ChooseFromList(const std::string& caption, const std::string& label,
                                 const std::vector<std::string>& entries, std::size_t& chosen)
{
    if (entries.empty())
        return false;
    QDialog dialog(Owner());
    dialog.setWindowTitle(QString::fromUtf8(caption));
    // The dialog owns its widgets, so they go with it on return, and the list can still be read
    // after exec.
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QString::fromUtf8(label), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("entries"));
    for (const std::string& entry : entries)
        list->addItem(QString::fromUtf8(entry));
    list->setCurrentRow(0);
    text->setBuddy(list);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The first click of the pair has already made the entry current, so accepting is all that is
    // left to do.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    list->setFocus();
    // The row is checked as well, because -1 for no current entry would turn into a huge index.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return false;
    chosen = std::size_t(list->currentRow());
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
    // Prefix tests also match names with parameters, such as "text/plain;charset=utf-8". A file
    // list is excluded so that it ends as NoText rather than Unrecognised.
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
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    // Offers the caller's bytes untouched under the UTF-8 name, and Qt's own text form for
    // programs that ask for plain text.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray::fromStdString(text));
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
    return true;
}

bool CQtPlatform::SetClipboardDib(const std::vector<std::uint8_t>& dib)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || dib.size() < BITMAPINFOHEADER::kSize)
        return false;
    const BITMAPINFOHEADER header = BITMAPINFOHEADER::Read(dib.data());
    const int width = header.biWidth;
    const int height = header.biHeight;

    // A BMP file is the 14-byte file header followed by the DIB block itself.
    constexpr std::uint32_t kFileHeaderSize = 14;
    LittleEndianBytes bmp;
    bmp.Reserve(kFileHeaderSize + dib.size());
    bmp.U8('B');
    bmp.U8('M');
    // A 4 by 2 picture has 24 bytes of pixels; with the 40-byte header the file is 14 + 40 + 24 =
    // 78 bytes and its pixels begin at 54.
    bmp.U32(std::uint32_t(kFileHeaderSize + dib.size()));
    bmp.U32(0);
    bmp.U32(kFileHeaderSize + BITMAPINFOHEADER::kSize); // where the pixels begin
    bmp.Raw(dib);

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"),
                  QByteArray(reinterpret_cast<const char*>(bmp.Data().data()), qsizetype(bmp.Size())));
    // The decoded image is added only when the block holds all its pixels, or reading them would
    // run past the end. The sum has no row padding because a width that is a multiple of 4 makes 3
    // * width one too. Casting before multiplying keeps the product out of int.
    if (width > 0 && height > 0 &&
        dib.size() >= BITMAPINFOHEADER::kSize + std::size_t(width) * std::size_t(height) * 3)
        data->setImageData(DibImage::FromBottomUpBgr(dib.data() + BITMAPINFOHEADER::kSize, width, height));
    clipboard->setMimeData(data);
    return true;
}

void CQtPlatform::BeginProgress(const std::string& caption, const std::string& label, int maximum)
{
    // Application-modal: the job runs on this thread and the rest of the
    // program must not take input meanwhile; only Cancel is offered.
    m_progress = std::make_unique<QProgressDialog>(QString::fromUtf8(label), QStringLiteral("Cancel"), 0,
                                                   maximum, Owner());
    m_progress->setWindowTitle(QString::fromUtf8(caption));
    m_progress->setWindowModality(Qt::ApplicationModal);
    // Qt would otherwise wait about four seconds before showing the window.
    m_progress->setMinimumDuration(0);
    // Reaching maximum would otherwise reset and hide the window while the job may still have work
    // to do; it stays until EndProgress.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
}

void CQtPlatform::SetProgressLabel(const std::string& label)
{
    if (m_progress)
        m_progress->setLabelText(QString::fromUtf8(label));
}

void CQtPlatform::SetProgress(int value)
{
    // Timers and repaints of the program can run inside setValue, so a job's shared data must be
    // consistent before each step.
    if (m_progress)
        m_progress->setValue(value); // a modal progress dialog handles pending events here
}

bool CQtPlatform::ProgressCancelled()
{
    return m_progress && m_progress->wasCanceled();
}

void CQtPlatform::EndProgress()
{
    m_progress.reset();
}
