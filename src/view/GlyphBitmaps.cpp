#include "view/GlyphBitmaps.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <GL/gl.h>

#include <cstring>

namespace {

// The stand-in for the classic bold system font: DejaVu Sans Bold at a pixel
// size that gives capitals about as tall as that font's.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr int kPixelSize = 13;
// Room on the left for glyphs that reach behind the pen position.
constexpr int kLeftMargin = 2;
// The glyph-list search gives up after this many blocks; a context never holds
// that many lists, so reaching it means glIsList misbehaves.
constexpr int kMaxFontBlocks = 4096;

bool IsControlCode(int code)
{
    return code < 32 || (code >= 127 && code < 160);
}

std::vector<GlyphBitmaps::Glyph> Rasterise()
{
    QString family;
    for (const char* file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            family = families.front();
            break;
        }
    }
    if (family.isEmpty())
        return {};

    QFont font(family);
    font.setPixelSize(kPixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const int descent = metrics.descent();
    const int height = ascent + descent;

    std::vector<GlyphBitmaps::Glyph> glyphs(GlyphBitmaps::kGlyphCount);
    bool anyInk = false;
    for (int code = 0; code < GlyphBitmaps::kGlyphCount; ++code) {
        GlyphBitmaps::Glyph& glyph = glyphs[std::size_t(code)];
        if (IsControlCode(code)) {
            // One blank pixel: some GL drivers refuse to compile an empty bitmap
            // into a list (Mesa reports it as out of memory).
            glyph.width = glyph.height = 1;
            glyph.bits.assign(1, 0);
            continue;
        }
        const QChar ch{char16_t(code)};
        const int advance = metrics.horizontalAdvance(ch);
        const int width = advance + 2 * kLeftMargin;

        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(0);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(kLeftMargin, ascent, QString(ch));
        }

        const int rowBytes = (width + 7) / 8;
        glyph.width = width;
        glyph.height = height;
        glyph.xOrigin = float(kLeftMargin);
        glyph.yOrigin = float(descent);
        glyph.advance = float(advance);
        glyph.bits.assign(std::size_t(rowBytes) * std::size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const uchar* line = image.constScanLine(height - 1 - y); // bottom row first
            std::uint8_t* out = glyph.bits.data() + std::size_t(y) * std::size_t(rowBytes);
            for (int x = 0; x < width; ++x) {
                if (line[x] >= 128) {
                    out[x / 8] |= std::uint8_t(0x80u >> (x % 8));
                    anyInk = true;
                }
            }
        }
    }
    if (!anyInk)
        return {};
    return glyphs;
}

} // namespace

const std::vector<GlyphBitmaps::Glyph>& GlyphBitmaps::Get()
{
    static const std::vector<Glyph> glyphs = Rasterise();
    return glyphs;
}

bool GlyphBitmaps::BuildLists(int& base)
{
    // Find 255 consecutive free list names, moving on in blocks of 256.
    for (int block = 0; block < kMaxFontBlocks; ++block) {
        bool free = true;
        for (int c = 0; c < kGlyphCount && free; ++c)
            free = glIsList(GLuint(base + c)) == GL_FALSE;
        if (free)
            break;
        base += 256;
    }

    const std::vector<Glyph>& glyphs = Get();
    if (glyphs.empty())
        return false;
    // Errors left over from earlier calls are not ours to report.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // glyph rows are packed to whole bytes
    for (int c = 0; c < kGlyphCount; ++c) {
        const Glyph& g = glyphs[std::size_t(c)];
        glNewList(GLuint(base + c), GL_COMPILE);
        glBitmap(g.width, g.height, g.xOrigin, g.yOrigin, g.advance, 0.0f, g.bits.data());
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return glGetError() == GL_NO_ERROR;
}

void GlyphBitmaps::DrawText(int base, bool ready, float x, float y, float z, const char* text)
{
    glRasterPos3f(x, y, z);
    if (!ready || text == nullptr)
        return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(GLuint(base));
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}
