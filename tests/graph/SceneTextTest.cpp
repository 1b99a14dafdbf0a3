// The column names and the legend's texts in the scene's picture, for any
// Unicode text: every character in its own glyph of the scene's font, as the
// same text drawn independently (ReferenceText) shows it.
#include "graph/CGLScatterGraph.h"
#include "graph/ScatterSceneRenderer.h"
#include "support/GuiTestEnvironment.h"
#include "support/ReferenceText.h"
#include "view/GlyphBitmaps.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class SceneTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReferenceText::Available());
        m_graph.resize(kWidth, kHeight);
        m_graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
        ASSERT_TRUE(m_graph.HasContext());
        ASSERT_EQ(m_graph.ClientSize(), QSize(kWidth, kHeight)) << "tests expect a device pixel ratio of 1";
        // Front view, orthographic, no points: only the box, its letters and the texts.
        m_graph.SetAngles(0.0f, 0.0f);
        m_graph.SetProjection(0);
    }

    // The picture with the names and legend set now, top-down.
    QImage Render()
    {
        std::vector<std::uint8_t> bytes(std::size_t(kWidth * kHeight * 3));
        m_graph.PaintNow();
        m_graph.CaptureFrame(bytes.data(), kWidth, kHeight);
        EXPECT_TRUE(m_graph.m_bFontsReady);
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = bytes.data() + (std::size_t(kHeight - 1 - y) * kWidth + x) * 3;
                image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        return image;
    }

    CGLScatterGraph m_graph;
};

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

struct TextRow {
    const char* name;
    std::string title;
    std::string maxText;
};

// UTF-8 texts: ASCII, Latin-1 letters (drawn from the lists), the last
// Latin-1 code (outside them), other scripts, and characters DejaVu lacks
// (CJK ideographs, Hangul), which show its replacement character.
const TextRow kTexts[] = {
    {"ASCII", "heat", "12.5"},
    {"Latin-1 letters", "L\xC3\xA4nge",
     "Temperatur \xC2\xB0"
     "C"},
    {"Greek and Cyrillic", "\xCF\x83 \xD0\x94\xD0\xB0\xD1\x82\xD0\xB0", "\xCE\xBB"},
    {"y with diaeresis, past the lists", "\xC3\xBF\xC3\xBF", "\xC3\xBF"},
    {"subscripts, arrows and an emoji", "x\xE2\x82\x81 \xE2\x86\x92 \xF0\x9F\x98\x80", "\xE2\x82\xAC"},
    {"characters the font lacks", "\xE6\xB8\xA9\xE5\xBA\xA6", "\xEA\xB0\x80"},
};

TEST_F(SceneTextTest, LegendTextsAreTheFontsGlyphsAtTheirPlaces)
{
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(kWidth, left, length);
    // The band above the bar that holds the legend's texts and nothing else
    // (the box's Y axis reaches down to x = 100, y = 240).
    const int barTop =
        kHeight - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness);
    const QRect band(110, barTop - 45, kWidth - 110, 45);
    const int labels = barTop - 4; // baselines, y downwards
    const int title = labels - 16;
    for (const TextRow& row : kTexts) {
        SCOPED_TRACE(row.name);
        ColourLegend legend;
        legend.shown = true;
        legend.maxText = row.maxText;
        legend.title = row.title;
        m_graph.SetLegend(legend);
        const QImage picture = Render();
        const QImage ink = ReferenceText::Ink(picture, picture.pixel(0, 0), band);

        // The largest value ends at the bar's right end: its width as the
        // renderer measures it is the one its glyphs take.
        const int maxWidth = ReferenceText::Advance(Q(row.maxText));
        EXPECT_EQ(int(GlyphBitmaps::TextWidth(row.maxText) + 0.5f), maxWidth);
        EXPECT_EQ(int(GlyphBitmaps::TextWidth(row.title) + 0.5f), ReferenceText::Advance(Q(row.title)));
        const QImage expected =
            ReferenceText::Draw(kWidth, kHeight,
                                {{QPoint(left, title), Q(row.title)},
                                 {QPoint(left + length - maxWidth, labels), Q(row.maxText)}});
        ASSERT_FALSE(ReferenceText::Extent(expected).isNull());
        EXPECT_EQ(ReferenceText::Differing(ink, expected, band), 0)
            << "drawn " << ReferenceText::Extent(ink).x() << "," << ReferenceText::Extent(ink).y() << " "
            << ReferenceText::Extent(ink).width() << "x" << ReferenceText::Extent(ink).height()
            << ", expected " << ReferenceText::Extent(expected).x() << ","
            << ReferenceText::Extent(expected).y() << " " << ReferenceText::Extent(expected).width() << "x"
            << ReferenceText::Extent(expected).height();
    }
}

// The mask of Latin-1 text drawn from the lists' glyphs as glBitmap places
// them, the baseline's left end at pen (y downwards).
QImage FromLists(int width, int height, QPoint pen, const std::string& latin1)
{
    const std::vector<GlyphBitmaps::Glyph>& glyphs = GlyphBitmaps::Get();
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(0);
    for (const char c : latin1) {
        const GlyphBitmaps::Glyph& g = glyphs[std::uint8_t(c)];
        const int rowBytes = (g.width + 7) / 8;
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
                const int x = pen.x() - int(g.xOrigin) + i, y = pen.y() + int(g.yOrigin) - 1 - j;
                if ((g.bits[std::size_t(j * rowBytes + i / 8)] & (0x80u >> (i % 8))) &&
                    mask.rect().contains(x, y))
                    mask.scanLine(y)[x] = 1;
            }
        pen.rx() += int(g.advance);
    }
    return mask;
}

TEST_F(SceneTextTest, LatinOneNamesAreTheirCharactersNotTheirUtf8Bytes)
{
    // "Länge" drawn byte by byte would be six glyphs ("LÃ¤nge"), wider than five.
    const std::string name = "L\xC3\xA4nge";
    const std::vector<GlyphBitmaps::Glyph>& glyphs = GlyphBitmaps::Get();
    ASSERT_FALSE(glyphs.empty());
    float five = 0.0f;
    for (const int c : {int('L'), 0xE4, int('n'), int('g'), int('e')})
        five += glyphs[std::size_t(c)].advance;
    EXPECT_EQ(GlyphBitmaps::TextWidth(name), five);

    // Drawn as the lists draw the decoded characters.
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(kWidth, left, length);
    const int barTop =
        kHeight - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness);
    const QRect band(110, barTop - 45, kWidth - 110, 45); // above the bar, beside the box
    ColourLegend legend;
    legend.shown = true;
    legend.title = name;
    m_graph.SetLegend(legend);
    const QImage picture = Render();
    const QImage drawn = ReferenceText::Ink(picture, picture.pixel(0, 0), band);
    const QPoint pen(left, barTop - 4 - 16);
    EXPECT_EQ(ReferenceText::Differing(drawn, FromLists(kWidth, kHeight, pen, "L\xE4nge"), band), 0);
    EXPECT_GT(ReferenceText::Differing(drawn, FromLists(kWidth, kHeight, pen, name), band), 20);
}

TEST_F(SceneTextTest, AxisNamesAreTheFontsGlyphsBesideTheirLetters)
{
    // The Y axis's letter and name sit above the box, where nothing else is
    // drawn; the letter "Y" is drawn at the same raster position as "  name".
    const QRect above(95, 20, kWidth - 95, 39);
    for (const TextRow& row : kTexts) {
        SCOPED_TRACE(row.name);
        m_graph.SetAxisNames({"", "", ""});
        const QImage plain = Render();
        m_graph.SetAxisNames({"", row.title, ""});
        const QImage named = Render();
        const QImage letter = ReferenceText::Ink(plain, plain.pixel(0, 0), above);
        const QImage both = ReferenceText::Ink(named, named.pixel(0, 0), above);

        // The same drawn independently at some pen position; then moved so
        // that the letters meet.
        const QPoint pen(100, 100);
        const QImage refLetter = ReferenceText::Draw(kWidth, kHeight, {{pen, "Y"}});
        const QImage refBoth = ReferenceText::Draw(kWidth, kHeight, {{pen, "Y"}, {pen, "  " + Q(row.title)}});
        const QRect at = ReferenceText::Extent(letter);
        ASSERT_FALSE(at.isNull());
        ASSERT_EQ(at.size(), ReferenceText::Extent(refLetter).size());
        const QPoint shift = at.topLeft() - ReferenceText::Extent(refLetter).topLeft();
        int differing = 0, ink = 0;
        for (int y = above.top(); y <= above.bottom(); ++y)
            for (int x = above.left(); x <= above.right(); ++x) {
                const QPoint r(x - shift.x(), y - shift.y());
                const bool expected = refBoth.rect().contains(r) && refBoth.constScanLine(r.y())[r.x()] != 0;
                const bool drawn = both.constScanLine(y)[x] != 0;
                differing += expected != drawn;
                ink += drawn;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(ink, ReferenceText::Extent(letter).width()) << "a name beside the letter";
    }
}

} // namespace
