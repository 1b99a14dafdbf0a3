// The picture of the scatter graph under Xvfb: read back and compared with
// what the projection puts where.
#include "graph/CGLScatterGraph.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "support/GuiTestEnvironment.h"
#include "support/TestColumns.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr double kPi = 3.14159265358979323846;

// The built-in default points and their colours.
const PlotPoint kDefaultPoints[4] = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
COLORREF g_defaultColours[4] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};

struct Pixel {
    int r, g, b;
};

// A captured picture: bottom-up rows of blue, green, red.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    // (x, y) in window coordinates, y downwards from the top.
    Pixel At(int x, int y) const
    {
        const std::size_t row = std::size_t(height - 1 - y);
        const std::uint8_t* p = bytes.data() + (row * std::size_t(width) + std::size_t(x)) * 3;
        return Pixel{p[2], p[1], p[0]};
    }
};

bool Near(Pixel a, Pixel b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Pixel ToPixel(COLORREF c)
{
    return Pixel{GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Where the graph's projection puts a cube position, in window pixels (y down):
// the view turns about Y by angleY first, then about X by angleX, the eye sits
// 4 in front; orthographic -1..1 or perspective with a 25 degree field of view.
std::array<double, 2> Project(double x, double y, double z, double angleX, double angleY, bool perspective,
                              int width, int height)
{
    const double ay = angleY * kPi / 180.0, ax = angleX * kPi / 180.0;
    const double x1 = std::cos(ay) * x + std::sin(ay) * z;
    const double z1 = -std::sin(ay) * x + std::cos(ay) * z;
    const double y2 = std::cos(ax) * y - std::sin(ax) * z1;
    const double z2 = std::sin(ax) * y + std::cos(ax) * z1;
    double nx = x1, ny = y2;
    if (perspective) {
        const double f = 1.0 / std::tan(12.5 * kPi / 180.0);
        const double aspect = double(width) / double(height);
        const double w = -(z2 - 4.0);
        nx = f / aspect * x1 / w;
        ny = f * y2 / w;
    }
    return {(nx + 1.0) * 0.5 * width, height - (ny + 1.0) * 0.5 * height};
}

class ScatterSceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        GuiTestEnvironment::Platform().messages.clear();
        m_colours.assign(std::begin(g_defaultColours), std::end(g_defaultColours));
        m_points.assign(std::begin(kDefaultPoints), std::end(kDefaultPoints));
        m_graph.resize(kWidth, kHeight);
        m_graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
        ASSERT_TRUE(m_graph.HasContext());
        ASSERT_EQ(m_graph.ClientSize(), QSize(kWidth, kHeight)) << "tests expect a device pixel ratio of 1";
    }

    void UseDefaultData()
    {
        m_graph.SetPoints(m_points, m_colours);
        m_graph.AutoScale();
    }

    Picture Render()
    {
        Picture picture;
        picture.width = m_graph.ClientSize().width();
        picture.height = m_graph.ClientSize().height();
        picture.bytes.assign(std::size_t(picture.width * picture.height * 3), 0x55);
        m_graph.PaintNow();
        m_graph.CaptureFrame(picture.bytes.data(), picture.width, picture.height);
        return picture;
    }

    // True when a pixel of the colour lies within radius of the window position.
    static bool ColourNear(const Picture& picture, std::array<double, 2> at, Pixel colour, int radius = 2)
    {
        const int cx = int(std::floor(at[0])), cy = int(std::floor(at[1]));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                    Near(picture.At(x, y), colour, 40))
                    return true;
        return false;
    }

    TestColumns m_points;
    std::vector<COLORREF> m_colours;
    CGLScatterGraph m_graph;
};

TEST_F(ScatterSceneTest, BackgroundFillsTheCorners)
{
    UseDefaultData();
    m_graph.SetBackColour(RGB(0, 128, 255));
    const Picture picture = Render();
    for (const auto& [x, y] :
         {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
        const Pixel p = picture.At(x, y);
        EXPECT_EQ(p.r, 0);
        EXPECT_EQ(p.g, 128);
        EXPECT_EQ(p.b, 255);
    }
}

// The centre of the pixels of one colour, or nothing when none is drawn.
std::optional<std::array<double, 2>> Centroid(const Picture& picture, Pixel colour)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (Near(picture.At(x, y), colour, 60)) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n == 0)
        return std::nullopt;
    return std::array<double, 2>{sx / n, sy / n};
}

TEST_F(ScatterSceneTest, DefaultPointsAppearWhereTheProjectionPutsThem)
{
    UseDefaultData();
    for (const int perspective : {0, 1}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        m_graph.SetProjection(perspective);
        const Picture picture = Render();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            const PlotPoint& p = kDefaultPoints[i];
            // Ranges 0..1 on every axis: cube = value - 0.5, Z negated.
            const auto expected =
                Project(p.x - 0.5, p.y - 0.5, -(p.z - 0.5), 10.0, -15.0, perspective != 0, kWidth, kHeight);
            const auto found = Centroid(picture, ToPixel(g_defaultColours[i]));
            ASSERT_TRUE(found.has_value());
            EXPECT_NEAR((*found)[0], expected[0], 1.5);
            EXPECT_NEAR((*found)[1], expected[1], 1.5);
        }
    }
}

TEST_F(ScatterSceneTest, PointsOutsideATypedRangeAreNotDrawn)
{
    UseDefaultData();
    m_graph.SetScaling(0, AxisScaling::Fixed);
    m_graph.SetRange(0, 0.0f,
                     0.5f); // the yellow point (x = 1) is outside, the magenta one (x = 0.5) on the end
    m_graph.SetRange(1, 0.0f, 0.9999f); // and the cyan one (y = 1) outside Y
    const Picture picture = Render();
    EXPECT_FALSE(Centroid(picture, ToPixel(g_defaultColours[1])).has_value()) << "yellow";
    EXPECT_FALSE(Centroid(picture, ToPixel(g_defaultColours[2])).has_value()) << "cyan";
    EXPECT_TRUE(Centroid(picture, ToPixel(g_defaultColours[0])).has_value()) << "red";
    EXPECT_TRUE(Centroid(picture, ToPixel(g_defaultColours[3])).has_value()) << "magenta on the range end";
}

TEST_F(ScatterSceneTest, OrthographicStretchesAndPerspectiveKeepsProportions)
{
    // Two points on opposite corners of the front face, seen from the front.
    m_points = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    m_colours = {RGB(255, 0, 0), RGB(0, 255, 0)};
    UseDefaultData();
    for (int axis = 0; axis < 3; ++axis)
        m_graph.SetRange(axis, 0.0f, 1.0f);
    m_graph.SetAngles(0.0f, 0.0f);

    m_graph.SetProjection(0);
    Picture picture = Render();
    auto a = Centroid(picture, {255, 0, 0}), b = Centroid(picture, {0, 255, 0});
    ASSERT_TRUE(a && b);
    // The box -1..1 fills the window in both directions: 200 x 150 pixels here.
    EXPECT_NEAR((*b)[0] - (*a)[0], kWidth / 2.0, 1.5);
    EXPECT_NEAR((*a)[1] - (*b)[1], kHeight / 2.0, 1.5);

    m_graph.SetProjection(1);
    picture = Render();
    a = Centroid(picture, {255, 0, 0}), b = Centroid(picture, {0, 255, 0});
    ASSERT_TRUE(a && b);
    // A square face stays square, whatever the window's proportions.
    EXPECT_NEAR((*b)[0] - (*a)[0], (*a)[1] - (*b)[1], 1.5);
    EXPECT_LT((*b)[0] - (*a)[0], kWidth / 2.0);
}

TEST_F(ScatterSceneTest, ZeroSpanPutsPointsInTheMiddleOfTheAxis)
{
    m_points = {{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f}}; // X constant: autoscale gives 0.5..0.5
    m_colours = {RGB(255, 0, 0), RGB(0, 255, 0)};
    UseDefaultData();
    ASSERT_EQ(m_graph.Scene().m_fMinX, m_graph.Scene().m_fMaxX);
    m_graph.SetAngles(0.0f, 0.0f);
    const Picture picture = Render();
    for (const Pixel colour : {Pixel{255, 0, 0}, Pixel{0, 255, 0}}) {
        const auto found = Centroid(picture, colour);
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR((*found)[0], kWidth / 2.0, 1.5);
    }
}

TEST_F(ScatterSceneTest, MissingColourArrayDrawsNoPoints)
{
    UseDefaultData();
    m_graph.SetPoints(m_points, {}); // no colour for any point
    const Picture picture = Render();
    for (const COLORREF c : g_defaultColours)
        EXPECT_FALSE(Centroid(picture, ToPixel(c)).has_value());
}

TEST_F(ScatterSceneTest, RecolouredPointsShowAfterPointsChanged)
{
    UseDefaultData();
    Render();
    m_colours[3] = RGB(0, 0, 255);
    m_graph.PointsChanged();
    const Picture picture = Render();
    EXPECT_FALSE(Centroid(picture, ToPixel(g_defaultColours[3])).has_value());
    EXPECT_TRUE(Centroid(picture, {0, 0, 255}).has_value());
    // The draw order lists every drawn point once.
    std::vector<std::int32_t> order = m_graph.DrawOrder();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// Front view, orthographic, no data: the box edges land on known rows and columns.
class BoxPictureTest : public ScatterSceneTest {
protected:
    Picture RenderFront()
    {
        m_graph.SetAngles(0.0f, 0.0f);
        m_graph.SetProjection(0);
        return Render();
    }
    static constexpr Pixel kGrey{178, 178, 178};
};

TEST_F(BoxPictureTest, AxisLinesAreSolidGreyAndBackEdgesDotted)
{
    const Picture picture = RenderFront();
    // The X axis along the bottom of the front face (cube y = -0.5): row 225.
    int solid = 0;
    for (int x = 90; x < 310; ++x)
        for (int y = 223; y <= 226; ++y)
            if (Near(picture.At(x, y), kGrey, 8)) {
                ++solid;
                break;
            }
    EXPECT_EQ(solid, 220);
    // The top edge of the front face (cube y = 0.5, row 75) is dotted: grey and
    // background alternate along it.
    int grey = 0, background = 0;
    for (int x = 110; x < 290; ++x) {
        bool any = false;
        for (int y = 73; y <= 76; ++y)
            any = any || Near(picture.At(x, y), kGrey, 8);
        (any ? grey : background) += 1;
    }
    EXPECT_GT(grey, 40);
    EXPECT_GT(background, 40);
}

TEST_F(BoxPictureTest, AxisLettersAreDrawnAtTheirPositions)
{
    const Picture picture = RenderFront();
    EXPECT_TRUE(m_graph.m_bFontsReady);
    // "X" starts at cube (0.63, -0.5): window (326, 225), drawn up and to the right;
    // "Y" at (-0.5, 0.63): window (100, 55.5).
    auto greyIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += Near(picture.At(x, y), kGrey, 8) ? 1 : 0;
        return n;
    };
    EXPECT_GT(greyIn(325, 210, 340, 224), 8) << "X";
    EXPECT_GT(greyIn(99, 40, 114, 54), 8) << "Y";
    // Nothing grey right of the X axis's end apart from the letter.
    EXPECT_EQ(greyIn(345, 200, 399, 240), 0);
}

TEST_F(BoxPictureTest, BoxIsRebuiltWhenTheContextIsRecreated)
{
    RenderFront();
    QWidget holder;
    holder.resize(kWidth, kHeight);
    m_graph.setParent(&holder);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    m_graph.show();
    QApplication::processEvents();
    ASSERT_TRUE(m_graph.HasContext());
    const Picture picture = RenderFront();
    EXPECT_TRUE(Near(picture.At(200, 225), kGrey, 8) || Near(picture.At(200, 224), kGrey, 8));
    EXPECT_TRUE(m_graph.m_bFontsReady);
    // A re-created context is no failed set-up.
    EXPECT_TRUE(GuiTestEnvironment::Platform().messages.empty());
    m_graph.setParent(nullptr);
}

// Qt ends a GL window's context only after the window's own destructors have
// run: by then nothing may be left connected from the context's end to the
// window (a call-back would touch members whose life is over).
TEST(ScatterGraphEnd, NothingOfTheGraphListensToTheEndOfItsContext)
{
    const struct {
        const char* name;
        bool selectable;
    } cases[] = {{"scatter graph", false}, {"selectable graph", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGLScatterGraph> graph;
        if (c.selectable)
            graph = std::make_unique<CGLSelectableScatterGraph>();
        else
            graph = std::make_unique<CGLScatterGraph>();
        graph->resize(200, 150);
        graph->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
        ASSERT_TRUE(graph->HasContext());
        QOpenGLContext* context = graph->context();
        const QObject* window = graph.get();
        bool ended = false;
        bool stillListening = false;
        QObject::connect(
            context, &QOpenGLContext::aboutToBeDestroyed, context,
            [&] {
                ended = true;
                stillListening =
                    QObject::disconnect(context, &QOpenGLContext::aboutToBeDestroyed, window, nullptr);
            },
            Qt::DirectConnection);
        graph.reset();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(stillListening);
    }
}

} // namespace
