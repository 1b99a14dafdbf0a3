#include "view/GlyphBitmaps.h"

#include "data/ColumnNames.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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
// How far a glyph rasterised on demand may reach from its pen position.
constexpr int kMaxReach = 4 * kPixelSize;
// The glyph-list search gives up after this many blocks; a context never holds
// that many lists, so reaching it means glIsList misbehaves.
constexpr int kMaxFontBlocks = 4096;

bool IsControlCode(char32_t code)
{
    return code < 32 || (code >= 127 && code < 160);
}

// The font every glyph is drawn in, loaded once; nullopt when none could be.
// Font merging is off: a character the font lacks must not come from another
// font (in another style and size) but be caught and replaced.
const std::optional<QFont>& TextFont()
{
    static const std::optional<QFont> font = []() -> std::optional<QFont> {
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
            return std::nullopt;
        QFont f(family);
        f.setPixelSize(kPixelSize);
        f.setBold(true);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
        return f;
    }();
    return font;
}

// One character's glyph: text (one character) painted at the pen position
// (left, ascent) of a width x (ascent + descent) image, every pixel at least
// half lit set.
GlyphBitmaps::Glyph Paint(const QFont& font, const QString& text, int left, int width, int ascent,
                          int descent, float advance)
{
    const int height = ascent + descent;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(left, ascent, text);
    }

    GlyphBitmaps::Glyph glyph;
    const int rowBytes = (width + 7) / 8;
    glyph.width = width;
    glyph.height = height;
    glyph.xOrigin = float(left);
    glyph.yOrigin = float(descent);
    glyph.advance = advance;
    glyph.bits.assign(std::size_t(rowBytes) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(height - 1 - y); // bottom row first
        std::uint8_t* out = glyph.bits.data() + std::size_t(y) * std::size_t(rowBytes);
        for (int x = 0; x < width; ++x)
            if (line[x] >= 128)
                out[x / 8] |= std::uint8_t(0x80u >> (x % 8));
    }
    return glyph;
}

bool HasInk(const GlyphBitmaps::Glyph& glyph)
{
    return std::any_of(glyph.bits.begin(), glyph.bits.end(), [](std::uint8_t b) { return b != 0; });
}

// One blank pixel that does not move the pen: some GL drivers refuse to
// compile an empty bitmap into a list (Mesa reports it as out of memory).
GlyphBitmaps::Glyph Blank()
{
    GlyphBitmaps::Glyph glyph;
    glyph.width = glyph.height = 1;
    glyph.bits.assign(1, 0);
    return glyph;
}

std::vector<GlyphBitmaps::Glyph> Rasterise()
{
    const std::optional<QFont>& font = TextFont();
    if (!font)
        return {};
    const QFontMetrics metrics(*font);
    const int ascent = metrics.ascent();
    const int descent = metrics.descent();

    std::vector<GlyphBitmaps::Glyph> glyphs(GlyphBitmaps::kGlyphCount);
    bool anyInk = false;
    for (int code = 0; code < GlyphBitmaps::kGlyphCount; ++code) {
        if (IsControlCode(char32_t(code))) {
            glyphs[std::size_t(code)] = Blank();
            continue;
        }
        const QChar ch{char16_t(code)};
        const int advance = metrics.horizontalAdvance(ch);
        glyphs[std::size_t(code)] = Paint(*font, QString(ch), kLeftMargin, advance + 2 * kLeftMargin, ascent,
                                          descent, float(advance));
        anyInk = anyInk || HasInk(glyphs[std::size_t(code)]);
    }
    if (!anyInk)
        return {};
    return glyphs;
}

// A character outside the lists, in an image large enough for all its ink
// (glyphs of other scripts may reach further than the Latin ones), though
// never larger than a few em whatever the font says.
GlyphBitmaps::Glyph RasteriseOne(const QFont& font, char32_t code)
{
    const QFontMetrics metrics(font);
    if (IsControlCode(code))
        return Blank();
    if (!metrics.inFontUcs4(uint(code)))
        code = metrics.inFontUcs4(0xFFFDu) ? U'\uFFFD' : U'?';
    const QString text = QString::fromUcs4(&code, 1);
    // Measured as the lists' glyphs are: alone, not as shaped text (which
    // would give a soft hyphen no width, for one).
    const int advance =
        text.size() == 1 ? metrics.horizontalAdvance(text.front()) : metrics.horizontalAdvance(text);
    // The ink's box around the pen position (y downwards), with a pixel to
    // spare on every side for the rounding of hinted outlines.
    QRectF ink;
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> indexes = raw.glyphIndexesForString(text);
    if (raw.isValid() && indexes.size() == 1)
        ink = raw.boundingRect(indexes.front());
    const auto clamp = [](qreal v) { return v > 0 ? int(std::ceil(std::min(v, qreal(kMaxReach)))) : 0; };
    const int left = std::max(kLeftMargin, 1 + clamp(-ink.left()));
    const int right = std::max(advance + kLeftMargin, 1 + clamp(ink.right()));
    const int ascent = std::max(metrics.ascent(), 1 + clamp(-ink.top()));
    const int descent = std::max(metrics.descent(), 1 + clamp(ink.bottom()));
    return Paint(font, text, left, left + right, ascent, descent, float(advance));
}

struct GlyphCache {
    std::mutex mutex;
    std::unordered_map<char32_t, std::shared_ptr<const GlyphBitmaps::Glyph>> glyphs;
};

GlyphCache& Cache()
{
    static GlyphCache cache;
    return cache;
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

std::shared_ptr<const GlyphBitmaps::Glyph> GlyphBitmaps::Lookup(char32_t code)
{
    const std::optional<QFont>& font = TextFont();
    if (!font)
        return nullptr;
    GlyphCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    const auto found = cache.glyphs.find(code);
    if (found != cache.glyphs.end())
        return found->second;
    if (cache.glyphs.size() >= kMaxCachedGlyphs)
        cache.glyphs.clear(); // glyphs still held elsewhere stay alive with their holders
    auto glyph = std::make_shared<const Glyph>(RasteriseOne(*font, code));
    cache.glyphs.emplace(code, glyph);
    return glyph;
}

float GlyphBitmaps::TextWidth(std::string_view text)
{
    const std::vector<Glyph>& glyphs = Get();
    if (glyphs.empty())
        return 0.0f;
    float width = 0.0f;
    for (const char32_t c : ColumnNames::Characters(text)) {
        if (c < char32_t(kGlyphCount)) {
            width += glyphs[c].advance;
        } else if (const std::shared_ptr<const Glyph> glyph = Lookup(c)) {
            width += glyph->advance;
        }
    }
    return width;
}

std::string GlyphBitmaps::Elide(std::string_view text, float width)
{
    if (TextWidth(text) <= width)
        return std::string(text);
    static constexpr std::string_view kEllipsis = "\u2026";
    const float room = width - TextWidth(kEllipsis);
    if (room < 0.0f)
        return std::string();
    // Whole characters: a cut falls only before a byte that starts one.
    float used = 0.0f;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (std::uint8_t(text[next]) & 0xC0u) == 0x80u)
            ++next;
        used += TextWidth(text.substr(end, next - end));
        if (used > room)
            break;
        end = next;
    }
    return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

void GlyphBitmaps::DrawText(int base, bool ready, float x, float y, float z, std::string_view text)
{
    glRasterPos3f(x, y, z);
    if (!ready || text.empty())
        return;
    const std::u32string characters = ColumnNames::Characters(text);
    glPushAttrib(GL_LIST_BIT);
    glListBase(GLuint(base));
    // Latin-1 characters go to the lists in runs; a character outside them is
    // drawn with its own bitmap, from client memory in the glyph's packing.
    std::string run;
    bool unpackSet = false;
    const auto flush = [&run] {
        if (!run.empty())
            glCallLists(GLsizei(run.size()), GL_UNSIGNED_BYTE, run.data());
        run.clear();
    };
    for (const char32_t c : characters) {
        if (c < char32_t(kGlyphCount)) {
            run += char(c);
            continue;
        }
        flush();
        const std::shared_ptr<const Glyph> glyph = Lookup(c);
        if (!glyph)
            continue;
        if (!unpackSet) {
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
            glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
            unpackSet = true;
        }
        glBitmap(glyph->width, glyph->height, glyph->xOrigin, glyph->yOrigin, glyph->advance, 0.0f,
                 glyph->bits.data());
    }
    flush();
    if (unpackSet)
        glPopClientAttrib();
    glPopAttrib();
}
