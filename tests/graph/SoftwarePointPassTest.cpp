// The points drawn on the processor against the same points drawn by the
// software OpenGL renderer (KORDANE_GL_POINTS=1), picture by picture.
#include "batch/OffscreenGL.h"
#include "graph/ScatterSceneRenderer.h"
#include "support/TestColumns.h"
#include "view/COpenGLWnd.h"
#include "view/GlyphBitmaps.h"

#include <QImage>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Scene {
    TestColumns points;
    std::vector<COLORREF> colours;
};

// Random points in the cube and on its faces, some outside the ranges or NaN,
// and pairs drawn one over the other in different colours: a pair at the same
// spot (the second loses the depth test) and pairs a little apart (the
// front one must win whatever the order).
Scene MakeScene(int count)
{
    Scene s;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> byte(0, 255);
    auto colour = [&] {
        return RGB(std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random)));
    };
    for (int i = 0; i < count; ++i) {
        PlotPoint p{unit(random), unit(random), unit(random)};
        switch (i % 10) {
        case 0:
            p.x = 0.0f;
            break; // on the faces of the range
        case 1:
            p.y = 1.0f;
            break;
        case 2:
            p.z = 1.5f;
            break; // outside the range: not drawn
        case 3:
            p.x = std::numeric_limits<float>::quiet_NaN();
            break;
        default:
            break;
        }
        s.points.push_back(p);
        s.colours.push_back(colour());
    }
    for (int i = 0; i < 40; ++i) {
        const PlotPoint p{unit(random), unit(random), unit(random)};
        s.points.push_back(p), s.colours.push_back(RGB(255, 0, 0));
        s.points.push_back(p), s.colours.push_back(RGB(0, 255, 0));
        s.points.push_back({p.x + 0.01f, p.y, p.z + 0.02f}), s.colours.push_back(RGB(0, 0, 255));
        s.points.push_back({p.x, p.y + 0.01f, p.z - 0.02f}), s.colours.push_back(RGB(255, 255, 255));
    }
    return s;
}

struct Case {
    float size;
    bool perspective;
    float zoom; // above 1 the cube reaches past the edges of the picture
};

// The scene drawn as the batch snapshot draws it, with the points drawn by
// OpenGL or not.
QImage Draw(const Scene& scene, const Case& c, bool glPoints, bool& software)
{
    if (glPoints)
        setenv("KORDANE_GL_POINTS", "1", 1);
    else
        unsetenv("KORDANE_GL_POINTS");
    OffscreenGL gl;
    std::string error;
    if (!gl.Create(kWidth, kHeight, error))
        return QImage();
    int fontBase = 1000;
    const bool fontsReady = GlyphBitmaps::BuildLists(fontBase);
    ScatterSceneRenderer renderer;
    renderer.Init(fontBase, fontsReady);
    software = renderer.SoftwarePoints();
    glClearColor(0.0f, 0.2f, 0.4f, 1.0f);
    COpenGLWnd::LoadProjection(c.perspective, double(kWidth) / double(kHeight));
    glMatrixMode(GL_PROJECTION);
    glScalef(c.zoom, c.zoom, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScatterScene s;
    s.m_points = scene.points;
    s.m_colours = scene.colours;
    s.m_fMinX = s.m_fMinY = s.m_fMinZ = 0.0f;
    s.m_fMaxX = s.m_fMaxY = s.m_fMaxZ = 1.0f;
    s.m_fPointSize = c.size;
    s.m_fAngleX = 20.0f;
    s.m_fAngleY = -35.0f;
    renderer.DrawScene(s);
    QImage picture = gl.Read();
    renderer.Release();
    unsetenv("KORDANE_GL_POINTS");
    return picture;
}

// Pixels whose colour differs by more than kLevels in some channel. Both
// draw the same fully covered discs in the exact colours (llvmpipe gives a
// smooth point's rim no partial coverage), so a pixel either matches or
// shows another point or the background. They part only where a pixel centre
// lies on a disc's rim to within the renderer's rounding (it snaps positions
// to a fixed grid): at most a pixel or two in these pictures, where a wrong
// rule (a disc a pixel too wide, the wrong order or depth rule, a point not
// clipped) changes hundreds.
constexpr int kLevels = 2;
constexpr double kMostDiffering = 0.0005; // of all pixels: 38 of 320 x 240

struct Difference {
    int differing = 0;
    int worst = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.worst = std::max(d.worst, most);
            if (most > kLevels)
                ++d.differing;
        }
    return d;
}

// Pixels not of the background: points (and the box) were drawn at all.
int Drawn(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != (qRgb(0, 51, 102) & 0xFFFFFFu);
    return n;
}

TEST(SoftwarePointPassTest, MatchesTheRendererOfOpenGL)
{
    const Scene scene = MakeScene(3000);
    const Case cases[] = {
        {1.0f, false, 1.0f}, {2.0f, false, 1.0f}, {5.0f, false, 1.0f}, {9.0f, false, 1.0f},
        {1.0f, true, 1.0f},  {2.0f, true, 1.0f},  {5.0f, true, 1.0f},  {9.0f, true, 1.0f},
        {5.0f, false, 1.8f}, {9.0f, true, 1.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.perspective ? " perspective" : " ortho")
                                        << " zoom " << c.zoom);
        bool software = true;
        const QImage reference = Draw(scene, c, true, software);
        ASSERT_FALSE(reference.isNull());
        ASSERT_FALSE(software);
        const QImage ours = Draw(scene, c, false, software);
        ASSERT_FALSE(ours.isNull());
        if (!software)
            GTEST_SKIP() << "the OpenGL renderer here is not a software one";
        ASSERT_EQ(ours.size(), reference.size());
        const Difference d = Compare(ours, reference);
        const int allowed = int(kMostDiffering * kWidth * kHeight);
        EXPECT_LE(d.differing, allowed) << "worst difference " << d.worst;
        EXPECT_GT(Drawn(ours), 2000);
    }
}

// The selection's feedback pass records the points through OpenGL: nothing
// may be drawn past it on the processor.
TEST(SoftwarePointPassTest, FeedbackPassStillRecordsThePoints)
{
    unsetenv("KORDANE_GL_POINTS");
    OffscreenGL gl;
    std::string error;
    ASSERT_TRUE(gl.Create(kWidth, kHeight, error)) << error;
    ScatterSceneRenderer renderer;
    renderer.Init(1000, false);
    if (!renderer.SoftwarePoints())
        GTEST_SKIP() << "the OpenGL renderer here is not a software one";
    const TestColumns points = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.8f, 0.7f}};
    const std::vector<COLORREF> colours(points.size(), RGB(255, 255, 255));
    ScatterScene s;
    s.m_points = points;
    s.m_colours = colours;
    s.m_fMaxX = s.m_fMaxY = s.m_fMaxZ = 1.0f;
    s.m_fPointSize = 5.0f;
    COpenGLWnd::LoadProjection(false, double(kWidth) / double(kHeight));
    std::vector<GLfloat> buffer(1000);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    renderer.DrawPoints(s);
    const GLint count = glRenderMode(GL_RENDER);
    int recorded = 0;
    for (GLint i = 0; i + 3 < count; i += 4)
        recorded += buffer[std::size_t(i)] == GLfloat(GL_POINT_TOKEN);
    EXPECT_EQ(recorded, 3);
    renderer.Release();
}

} // namespace
