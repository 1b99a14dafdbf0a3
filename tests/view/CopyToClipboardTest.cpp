// Copy: the picture reaches the clipboard as a 24-bit DIB of the rendered scene.
#include "graph/CGLScatterGraph.h"
#include "support/GuiTestEnvironment.h"

#include <QTest>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

class CopyToClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        GuiTestEnvironment::Platform().clipboardDibOut.reset();
        GuiTestEnvironment::Platform().messages.clear();
    }

    const std::vector<std::uint8_t>& Copied()
    {
        static const std::vector<std::uint8_t> none;
        const auto& out = GuiTestEnvironment::Platform().clipboardDibOut;
        return out ? *out : none;
    }

    CGLScatterGraph m_graph;
};

TEST_F(CopyToClipboardTest, HeaderAndPixelsOfTheRenderedPicture)
{
    m_graph.resize(403, 300);
    m_graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
    // 403 x 300 at one device pixel per widget pixel; the framebuffer decides.
    const QSize client = m_graph.ClientSize();
    const std::uint32_t w = std::uint32_t(client.width() / 4 * 4), h = std::uint32_t(client.height());
    m_graph.SetBackColour(RGB(0, 128, 255));
    m_graph.PaintNow();

    // Change the clear colour behind the window's back: a copy that read the
    // last painted picture would still show the old background.
    const bool made = m_graph.BeginGL();
    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_graph.EndGL(made);

    m_graph.CopyToClipboard();
    const std::vector<std::uint8_t>& dib = Copied();
    if (m_graph.devicePixelRatioF() == 1.0) {
        EXPECT_EQ(w, 400u);
    }
    ASSERT_EQ(dib.size(), 40u + w * h * 3u);
    EXPECT_EQ(Le32(dib, 0), 40u);
    EXPECT_EQ(Le32(dib, 4), w);
    EXPECT_EQ(Le32(dib, 8), h);
    EXPECT_EQ(Le16(dib, 12), 1);
    EXPECT_EQ(Le16(dib, 14), 24);
    EXPECT_EQ(Le32(dib, 16), 0u);
    EXPECT_EQ(Le32(dib, 20), w * h * 3u);
    // The bottom-left pixel, blue first: the freshly rendered background.
    EXPECT_EQ(dib[40], 0);
    EXPECT_EQ(dib[41], 255);
    EXPECT_EQ(dib[42], 255);
}

TEST_F(CopyToClipboardTest, NarrowWindowGivesAnEmptyBitmap)
{
    m_graph.resize(40, 100);
    m_graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
    // 3 device pixels wide (1 widget pixel on a high-density screen).
    m_graph.resize(m_graph.devicePixelRatioF() >= 2.0 ? 1 : 3, 100);
    QTest::qWait(20);
    ASSERT_LT(m_graph.ClientSize().width(), 4);
    m_graph.CopyToClipboard();
    const std::vector<std::uint8_t>& dib = Copied();
    ASSERT_EQ(dib.size(), 40u);
    EXPECT_EQ(Le32(dib, 4), 0u);
    EXPECT_EQ(Le32(dib, 20), 0u);
}

TEST_F(CopyToClipboardTest, WithoutAContextThePixelsAreZero)
{
    m_graph.resize(8, 4); // never shown: no context
    ASSERT_FALSE(m_graph.HasContext());
    m_graph.CopyToClipboard();
    const std::vector<std::uint8_t>& dib = Copied();
    ASSERT_EQ(dib.size(), 40u + 8u * 4u * 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 40, dib.end()),
              std::vector<std::uint8_t>(8 * 4 * 3, 0));
}

} // namespace
