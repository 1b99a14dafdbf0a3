/*
 * Draws text with QPainter into masks of 0 and 1, makes the same kind of mask from a picture, and
 * compares or measures such masks. Advance and Draw split text through the same helper, so both
 * substitute missing characters alike and move the pen by the same amounts. The font is loaded on
 * first use and kept; Available() must be true before Advance or Draw is called, because they
 * dereference the font unchecked.
 */
#include "support/ReferenceText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <optional>

namespace {

// The scene's text: DejaVu Sans Bold, 13 pixels.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kPixelSize = 13;

// The lambda runs once, so a failed load is remembered as well and not tried again.
const std::optional<QFont>& Font()
{
    static const std::optional<QFont> font = []() -> std::optional<QFont> {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kFontFile));
        if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
            return std::nullopt;
        QFont f(QFontDatabase::applicationFontFamilies(id).front());
        f.setPixelSize(kPixelSize);
        f.setBold(true);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
        return f;
    }();
    return font;
}

// The characters of text one by one, each the font lacks as U+FFFD.
std::vector<QString> Characters(const QString& text)
{
    const QFontMetrics metrics(*Font());
    std::vector<QString> characters;
    // Going through UCS-4 keeps a surrogate pair together: U+1F600 is two QChars but one character
    // here.
    for (char32_t c : text.toUcs4()) {
        if (!metrics.inFontUcs4(uint(c)))
            c = U'\uFFFD';
        characters.push_back(QString::fromUcs4(&c, 1));
    }
    return characters;
}

} // namespace

bool ReferenceText::Available()
{
    return Font().has_value();
}

int ReferenceText::Advance(const QString& text)
{
    const QFontMetrics metrics(*Font());
    int advance = 0;
    for (const QString& c : Characters(text))
        advance += metrics.horizontalAdvance(c);
    return advance;
}

QImage ReferenceText::Draw(int width, int height, const std::vector<Placed>& texts)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        // The inner block destroys the painter, and so finishes the drawing, before the pixels are
        // read below.
        QPainter painter(&image);
        painter.setFont(*Font());
        painter.setPen(Qt::white);
        const QFontMetrics metrics(*Font());
        for (const Placed& placed : texts) {
            QPoint pen = placed.pen;
            for (const QString& c : Characters(placed.text)) {
                painter.drawText(pen, c);
                pen.rx() += metrics.horizontalAdvance(c);
            }
        }
    }
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(0);
    // Reduces the grey values to 0 or 1, so that masks can be compared byte for byte with those
    // from Ink.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.constScanLine(y)[x] >= 128)
                mask.scanLine(y)[x] = 1;
    return mask;
}

QImage ReferenceText::Ink(const QImage& picture, QRgb background, const QRect& area)
{
    QImage mask(picture.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    // Clipping to the picture keeps pixel() and scanLine() within bounds. An empty intersection
    // has its bottom above its top, so the loops do not run.
    const QRect inside = area & picture.rect();
    // The top byte, alpha, is left out: 0xFF102030 and 0x00102030 count as the same colour.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                mask.scanLine(y)[x] = 1;
    return mask;
}

int ReferenceText::Differing(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    // Pixels that lie outside either mask are not counted, so a difference in size does not show
    // in the result.
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += a.constScanLine(y)[x] != b.constScanLine(y)[x];
    return n;
}

QRect ReferenceText::Extent(const QImage& mask)
{
    // Starts as a null rectangle, which adds nothing to a union. Ink at (2, 3) and (5, 4) gives
    // left 2, top 3, width 4 and height 2.
    QRect extent;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.constScanLine(y)[x] != 0)
                extent |= QRect(x, y, 1, 1);
    return extent;
}
