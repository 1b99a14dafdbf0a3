// The OpenGL window: aspect, clear colour, glyph-list search, the context
// guard, and what happens without a context.
#include "support/GuiTestEnvironment.h"
#include "view/COpenGLWnd.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTest>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

class OpenGLWndTest : public testing::Test {
protected:
    void SetUp() override { GuiTestEnvironment::Platform().messages.clear(); }

    void Show(int width, int height)
    {
        m_wnd.resize(width, height);
        m_wnd.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_wnd));
        ASSERT_TRUE(m_wnd.HasContext());
    }

    COpenGLWnd m_wnd;
};

TEST_F(OpenGLWndTest, AspectFollowsTheFramebuffer)
{
    EXPECT_DOUBLE_EQ(m_wnd.m_dAspect, 1.0);
    Show(300, 150);
    EXPECT_EQ(m_wnd.ClientSize(), QSize(300, 150) * m_wnd.devicePixelRatio());
    EXPECT_DOUBLE_EQ(m_wnd.m_dAspect, 2.0);
    EXPECT_TRUE(GuiTestEnvironment::Platform().messages.empty());
}

TEST_F(OpenGLWndTest, SetBackColourSetsTheClearColour)
{
    Show(64, 64);
    m_wnd.SetBackColour(RGB(0, 128, 255));
    EXPECT_EQ(m_wnd.Scene().m_crBackground, RGB(0, 128, 255));
    const bool made = m_wnd.BeginGL();
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    m_wnd.EndGL(made);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_NEAR(clear[1], 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(clear[2], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
}

TEST_F(OpenGLWndTest, GuardMakesCurrentOnlyWhenNeeded)
{
    Show(64, 64);
    m_wnd.doneCurrent();
    const bool made = m_wnd.BeginGL();
    EXPECT_TRUE(made);
    EXPECT_EQ(QOpenGLContext::currentContext(), m_wnd.context());
    // Nested: already current, so the inner guard leaves it current.
    const bool inner = m_wnd.BeginGL();
    EXPECT_FALSE(inner);
    m_wnd.EndGL(inner);
    EXPECT_EQ(QOpenGLContext::currentContext(), m_wnd.context());
    m_wnd.EndGL(made);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST_F(OpenGLWndTest, GlyphListsSkipBlocksInUse)
{
    Show(64, 64);
    const bool made = m_wnd.BeginGL();
    // Lists at 1000 and 1300 already taken: the first block is at 1000, the
    // next at 1256 holds 1300, so the glyphs go to 1512.
    for (const GLuint name : {1000u, 1300u}) {
        glNewList(name, GL_COMPILE);
        glEndList();
    }
    m_wnd.m_nFontBase = 1000;
    m_wnd.BuildFontLists();
    EXPECT_EQ(m_wnd.m_nFontBase, 1512);
    EXPECT_TRUE(m_wnd.m_bFontsReady);
    EXPECT_TRUE(glIsList(1512 + 'X'));
    EXPECT_TRUE(glIsList(1512 + 254));
    EXPECT_FALSE(glIsList(1512 + 255));
    m_wnd.EndGL(made);
}

TEST_F(OpenGLWndTest, WithoutAContextNothingHappens)
{
    // Never shown: Qt has not made a context.
    ASSERT_FALSE(m_wnd.HasContext());
    EXPECT_FALSE(m_wnd.BeginGL());
    m_wnd.EndGL(false);
    m_wnd.SetBackColour(RGB(1, 2, 3));
    EXPECT_EQ(m_wnd.Scene().m_crBackground, RGB(1, 2, 3));
    m_wnd.SetProjection(1);
    EXPECT_TRUE(m_wnd.Scene().m_bPerspective);
    m_wnd.BuildFontLists();
    EXPECT_FALSE(m_wnd.m_bFontsReady);
    m_wnd.PaintNow();
    std::vector<std::uint8_t> pixels(8 * 8 * 3, 0x5A);
    m_wnd.CaptureFrame(pixels.data(), 8, 8);
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(8 * 8 * 3, 0x5A));
}

TEST_F(OpenGLWndTest, FailedContextIsReportedAndLeavesTheWindowWithoutPicture)
{
    // No driver offers OpenGL 9.9: either no context is made, or one without the
    // fixed-function pipeline (Mesa answers with a core profile).
    QSurfaceFormat format = m_wnd.format();
    format.setVersion(9, 9);
    m_wnd.setFormat(format);
    m_wnd.resize(64, 64);
    m_wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_wnd));
    QTest::qWait(20); // the message is shown once the failing event is over
    EXPECT_FALSE(m_wnd.HasContext());
    const std::vector<std::string> shown = GuiTestEnvironment::Platform().MessageTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0] == "ChoosePixelFormat failed" ||
                shown[0] == "SetPixelFormat failed (no OpenGL compatible video mode)")
        << shown[0];
    // Only the OK button, and no icon.
    EXPECT_EQ(GuiTestEnvironment::Platform().messages[0].icon, MessageIcon::None);
    EXPECT_EQ(GuiTestEnvironment::Platform().messages[0].buttons, MessageButtons::Ok);
    // Every GL path goes on without effect.
    m_wnd.PaintNow();
    m_wnd.SetProjection(1);
    std::vector<std::uint8_t> pixels(4 * 4 * 3, 7);
    m_wnd.CaptureFrame(pixels.data(), 4, 4);
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(4 * 4 * 3, 7));
    m_wnd.resize(80, 80);
    QTest::qWait(20);
    EXPECT_EQ(GuiTestEnvironment::Platform().messages.size(), 1u);
}

// A window that counts its scenes and can paint another window from inside its own.
class CCountingWnd : public COpenGLWnd {
public:
    void DrawScene() override
    {
        ++scenes;
        if (inner != nullptr) {
            QOpenGLContext* own = QOpenGLContext::currentContext();
            inner->PaintNow();
            keptContext = QOpenGLContext::currentContext() == own;
        }
    }
    int scenes = 0;
    bool keptContext = false;
    COpenGLWnd* inner = nullptr;
};

TEST_F(OpenGLWndTest, PaintCycleIsNotReentered)
{
    CCountingWnd outer, inner;
    for (CCountingWnd* wnd : {&outer, &inner}) {
        wnd->resize(32, 32);
        wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    }
    outer.inner = &inner;
    const int before = inner.scenes;
    outer.scenes = 0;
    outer.PaintNow();
    EXPECT_EQ(outer.scenes, 1);
    EXPECT_TRUE(outer.keptContext);
    // The inner paint arrived during a paint cycle: nothing drawn now ...
    EXPECT_EQ(inner.scenes, before);
    EXPECT_FALSE(COpenGLWnd::s_bPainting);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    // ... but it is not lost either: it comes again later.
    QTest::qWait(50);
    EXPECT_GT(inner.scenes, before);
}

TEST_F(OpenGLWndTest, CaptureReadsBottomUpBlueGreenRed)
{
    Show(20, 10); // a width that is no multiple of 4
    m_wnd.SetBackColour(RGB(10, 20, 30));
    m_wnd.PaintNow(); // the default scene: a tripod through the centre
    std::vector<std::uint8_t> pixels(18 * 10 * 3, 0);
    m_wnd.CaptureFrame(pixels.data(), 18, 10);
    // The bottom-left pixel is background, stored blue first.
    EXPECT_EQ(pixels[0], 30);
    EXPECT_EQ(pixels[1], 20);
    EXPECT_EQ(pixels[2], 10);
    // Rows are exactly 18 * 3 bytes: the top-right pixel closes the block.
    const std::size_t last = pixels.size() - 3;
    EXPECT_EQ(pixels[last], 30);
    EXPECT_EQ(pixels[last + 2], 10);
}

} // namespace
