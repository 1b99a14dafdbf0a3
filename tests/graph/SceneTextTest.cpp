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
    // drawn; "Y: name" is drawn from the letter's own place.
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
        const QImage refBoth = ReferenceText::Draw(kWidth, kHeight, {{pen, "Y: " + Q(row.title)}});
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

// The X axis's letter sits near the right edge: a name gets "X: " before it
// and is cut with an ellipsis where it would pass the edge, so the whole text
// (its pen's move, which holds its ink) stays inside the picture.
TEST_F(SceneTextTest, AxisNamesFollowTheLetterAndAreCutAtTheEdge)
{
    const QChar ellipsis(0x2026);
    // Right of the X axis's end (x = 320), around the letter at the bottom of
    // the box; nothing else is drawn there.
    const QRect beside(324, 195, kWidth - 324, 50);
    m_graph.SetAxisNames({"", "", ""});
    const QImage plain = Render();
    const QImage letter = ReferenceText::Ink(plain, plain.pixel(0, 0), beside);
    const QRect at = ReferenceText::Extent(letter);
    ASSERT_FALSE(at.isNull());
    // The letter's pen position, found as in the test above.
    const QPoint ref(100, 100);
    const QRect refAt = ReferenceText::Extent(ReferenceText::Draw(kWidth, kHeight, {{ref, "X"}}));
    ASSERT_EQ(at.size(), refAt.size());
    const QPoint pen = ref + (at.topLeft() - refAt.topLeft());
    const int room = kWidth - pen.x();
    ASSERT_GT(room, ReferenceText::Advance(QString("X: abc")));
    ASSERT_LT(room, 150);

    struct Row {
        const char* what;
        std::string name;
        bool cut;
    };
    const Row rows[] = {
        {"a short name, whole", "ab", false},
        {"a long name, cut", "temperature of the inlet", true},
        {"a long name of other scripts, cut by whole characters",
         "\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83\xCF\x83 "
         "\xD0\x94\xD0\x94\xD0\x94\xD0\x94\xD0\x94\xD0\x94",
         true},
        {"no name: the letter alone", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The text expected: the longest start of the name that fits with the
        // ellipsis, as the independent font measures it.
        QString expected = "X";
        if (!row.name.empty()) {
            const QString name = Q(row.name);
            expected = "X: " + name;
            if (ReferenceText::Advance(expected) > room) {
                const QList<uint> characters = name.toUcs4();
                QString start;
                for (const uint c : characters) {
                    const QString longer =
                        start + QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
                    if (ReferenceText::Advance("X: " + longer + ellipsis) > room)
                        break;
                    start = longer;
                }
                expected = "X: " + start + ellipsis;
            }
        }
        EXPECT_EQ(expected.endsWith(ellipsis), row.cut) << expected.toStdString();
        EXPECT_LE(ReferenceText::Advance(expected), room);

        m_graph.SetAxisNames({row.name, "", ""});
        const QImage named = Render();
        const QImage drawn = ReferenceText::Ink(named, named.pixel(0, 0), beside);
        const QImage reference = ReferenceText::Draw(kWidth, kHeight, {{pen, expected}});
        EXPECT_EQ(ReferenceText::Differing(drawn, reference, beside), 0) << expected.toStdString();
        // The gap after the letter: nothing drawn in the colon's and the
        // blank's columns but the colon itself.
        if (!row.name.empty()) {
            const QRect gap(pen.x() + ReferenceText::Advance("X:"), beside.top(), ReferenceText::Advance(" "),
                            beside.height());
            EXPECT_TRUE(ReferenceText::Extent(ReferenceText::Ink(named, named.pixel(0, 0), gap)).isNull());
        }
    }
}

TEST_F(SceneTextTest, ALongLegendTitleIsCutAtTheRightMargin)
{
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(kWidth, left, length);
    const int barTop =
        kHeight - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness);
    const QRect band(110, barTop - 45, kWidth - 110, 45);
    const int title = barTop - 4 - 16;
    const int room = kWidth - ScatterSceneRenderer::kLegendMargin - left;
    const QString name = "relative humidity of the air at noon";
    ASSERT_GT(ReferenceText::Advance(name), room);
    QString start;
    for (const QChar c : name) {
        if (ReferenceText::Advance(start + c + QChar(0x2026)) > room)
            break;
        start += c;
    }
    ColourLegend legend;
    legend.shown = true;
    legend.title = name.toStdString();
    m_graph.SetLegend(legend);
    const QImage picture = Render();
    const QImage ink =
        ReferenceText::Ink(picture, picture.pixel(0, 0), QRect(band.left(), band.top(), band.width(), 25));
    const QImage expected =
        ReferenceText::Draw(kWidth, kHeight, {{QPoint(left, title), start + QChar(0x2026)}});
    EXPECT_EQ(ReferenceText::Differing(ink, expected, QRect(band.left(), band.top(), band.width(), 25)), 0);
    // Nothing in the right margin.
    const QRect margin(kWidth - ScatterSceneRenderer::kLegendMargin, band.top(),
                       ScatterSceneRenderer::kLegendMargin, 25);
    EXPECT_TRUE(ReferenceText::Extent(ReferenceText::Ink(picture, picture.pixel(0, 0), margin)).isNull());
}

} // namespace
