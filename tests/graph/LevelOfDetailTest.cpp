// The level of detail of the scatter graph under Xvfb: a table whose picture
// exceeds the frame budget (made tiny here, so that a small table exceeds it)
// shows a part while the view moves and every point once it rests, each step
// of the finished picture shown on the way; a lasso lies over the kept picture.
#include "graph/CGLSelectableScatterGraph.h"
#include "support/GuiTestEnvironment.h"
#include "support/LevelOfDetailProbe.h"
#include "support/TestColumns.h"

#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kPoints = 60000;
using Detail = CGLScatterGraph::Detail;

struct Picture {
    std::vector<std::uint8_t> bytes; // bottom-up rows of blue, green, red

    bool operator==(const Picture& other) const { return bytes == other.bytes; }
    // Pixels that are not the black background.
    int Lit() const
    {
        int lit = 0;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
            lit += (bytes[i] | bytes[i + 1] | bytes[i + 2]) != 0 ? 1 : 0;
        return lit;
    }
    // Pixels whose blue byte is the strongest by a margin.
    int Bluish() const
    {
        int n = 0;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
            n += bytes[i] > bytes[i + 1] + 60 && bytes[i] > bytes[i + 2] + 60 ? 1 : 0;
        return n;
    }
};

class LevelOfDetailTest : public testing::Test {
protected:
    void SetUp() override
    {
        GuiTestEnvironment::Platform().messages.clear();
        // Random points in the unit cube, red and green, and a first quarter
        // blue outside the X range (just beyond the box's right edge) or
        // with a NaN coordinate: neither may ever show.
        std::mt19937 random(12);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kPoints; ++i) {
            PlotPoint p{unit(random), unit(random), unit(random)};
            COLORREF c = i % 2 ? RGB(255, 40, 40) : RGB(40, 255, 40);
            if (i % 4 == 0) {
                c = RGB(0, 0, 255);
                if (i % 8 == 0)
                    p.x = 1.15f;
                else
                    p.y = NAN;
            }
            m_points.push_back(p);
            m_colours.push_back(c);
        }
        // Long enough that a paint after a turn still finds the view moving.
        m_probe.SetRestDelay(400);
        QObject::connect(&m_graph, &QOpenGLWidget::frameSwapped, [this] { ++m_frames; });
        m_probe.SetFrameBudget(0.001); // every table above kAlwaysWhole exceeds it
        m_graph.resize(kWidth, kHeight);
        m_graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
        ASSERT_TRUE(m_graph.HasContext());
        m_graph.SetPoints(m_points, m_colours);
        for (int axis = 0; axis < 3; ++axis) {
            m_graph.SetScaling(axis, AxisScaling::Fixed);
            m_graph.SetRange(axis, 0.0f, 1.0f);
        }
        // The paints that showing the window asked for come first, so that
        // the repaints below are the ones measured.
        m_graph.PaintNow();
        QTest::qWait(50);
    }

    void Turn(float angleX, float angleY) { m_graph.SetAngles(angleX, angleY); }
    // A paint as the event loop makes it (not PaintNow), and what it drew.
    Picture PaintOnScreen()
    {
        const int before = m_frames;
        m_graph.update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_frames > before; }, 10000));
        return Capture();
    }
    Picture PaintWhole()
    {
        m_graph.PaintNow();
        return Capture();
    }
    Picture Capture()
    {
        Picture picture;
        picture.bytes.assign(std::size_t(kWidth) * kHeight * 3, 0x55);
        m_graph.CaptureFrame(picture.bytes.data(), kWidth, kHeight);
        return picture;
    }
    bool WaitComplete()
    {
        return QTest::qWaitFor([this] { return m_probe.PictureComplete(); }, 60000);
    }

    TestColumns m_points;
    std::vector<COLORREF> m_colours;
    int m_frames = 0;
    CGLSelectableScatterGraph m_graph;
    LevelOfDetailProbe m_probe{m_graph};
};

TEST_F(LevelOfDetailTest, MovingViewShowsAPartAndTheRestingViewEveryPointInSteps)
{
    Turn(20.0f, 30.0f);
    const Picture whole = PaintWhole();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Whole);
    ASSERT_EQ(m_probe.LastPaintPoints(), std::size_t(kPoints));

    // The view turns: a part, far fewer dots than the whole picture.
    Turn(25.0f, 30.0f);
    PaintOnScreen();
    Turn(20.0f, 30.0f);
    const Picture part = PaintOnScreen();
    EXPECT_EQ(m_probe.LastDetail(), Detail::Part);
    EXPECT_GE(m_probe.LastPaintPoints(), std::size_t(500));
    EXPECT_LE(m_probe.LastPaintPoints(), std::size_t(3000));
    EXPECT_GT(part.Lit(), 0);
    EXPECT_LT(part.Lit(), whole.Lit() / 4);

    // At rest the picture grows in shown steps and ends as the whole one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_probe.LastDetail() == Detail::Step; }, 10000));
    const Picture step = Capture();
    EXPECT_LT(step.Lit(), whole.Lit());
    ASSERT_TRUE(WaitComplete());
    EXPECT_TRUE(Capture() == whole) << "the finished picture differs from the one drawn at once";
}

TEST_F(LevelOfDetailTest, AStoppedSpinShowsEveryPointWithoutWaitingToRest)
{
    // A drag's pauses wait out the rest delay before every point is drawn; a
    // spin that is stopped has no more turns to come. With a delay long
    // enough to tell the two apart, the steps start at once.
    m_probe.SetRestDelay(10000);
    Turn(20.0f, 30.0f);
    m_graph.SetRotationMode(RotationMode::AutoY);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_probe.LastDetail() == Detail::Part; }, 10000));
    const QTime stopped = QTime::currentTime();
    m_graph.SetRotationMode(RotationMode::None);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_probe.LastDetail() != Detail::Part; }, 20000));
    EXPECT_LT(stopped.msecsTo(QTime::currentTime()), 5000);
    EXPECT_NE(m_probe.LastDetail(), Detail::Kept);
    ASSERT_TRUE(WaitComplete());
    EXPECT_TRUE(Capture() == PaintWhole()) << "the finished picture differs from the one drawn at once";
}

// The density view under the same rules: while the view moves a part is
// counted, each of its points standing for the points it was chosen among,
// so its pixels keep the brightness of the whole picture instead of showing
// one point each; at rest the steps are counted on and the picture mapped
// again at each, ending as the whole picture drawn at once.
TEST_F(LevelOfDetailTest, TheDensityViewKeepsItsBrightnessWhileMovingAndEndsAsTheWholePicture)
{
    // The mean of the strongest channel over the pixels the points lit (not
    // the background, not the grey box).
    const auto brightness = [](const Picture& picture) {
        double sum = 0;
        int lit = 0;
        for (std::size_t i = 0; i + 2 < picture.bytes.size(); i += 3) {
            const std::uint8_t b = picture.bytes[i], g = picture.bytes[i + 1], r = picture.bytes[i + 2];
            if ((r | g | b) == 0 || (r == g && g == b))
                continue;
            sum += std::max({r, g, b});
            ++lit;
        }
        return lit == 0 ? 0.0 : sum / lit;
    };
    m_graph.SetDensity(true);
    Turn(20.0f, 30.0f);
    const Picture whole = PaintWhole();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Whole);

    Turn(25.0f, 30.0f);
    PaintOnScreen();
    Turn(20.0f, 30.0f);
    const Picture part = PaintOnScreen();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Part);
    EXPECT_LT(part.Lit(), whole.Lit());
    EXPECT_GT(brightness(part), 0.8 * brightness(whole))
        << "part " << brightness(part) << ", whole " << brightness(whole);

    ASSERT_TRUE(QTest::qWaitFor([this] { return m_probe.LastDetail() == Detail::Step; }, 10000));
    ASSERT_TRUE(WaitComplete());
    EXPECT_TRUE(Capture() == whole) << "the finished density picture differs from the one drawn at once";
}

TEST_F(LevelOfDetailTest, PartIsTheSameFromFrameToFrame)
{
    Turn(5.0f, 5.0f);
    PaintOnScreen();
    Turn(10.0f, -40.0f);
    const Picture first = PaintOnScreen();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Part);
    Turn(11.0f, -40.0f);
    PaintOnScreen();
    Turn(10.0f, -40.0f);
    const Picture second = PaintOnScreen();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Part);
    EXPECT_TRUE(first == second) << "the part flickers";
}

TEST_F(LevelOfDetailTest, PointsOutsideTheRangesOrNotANumberNeverShow)
{
    // Front view: the blue points beyond X would lie right of the box.
    Turn(0.0f, 0.0f);
    EXPECT_EQ(PaintWhole().Bluish(), 0);
    Turn(0.0f, 1.0f);
    PaintOnScreen();
    Turn(0.0f, 0.0f);
    const Picture part = PaintOnScreen();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Part);
    EXPECT_EQ(part.Bluish(), 0);
    // The same table with the X range widened shows them, part and whole.
    m_graph.SetRangeEnd(0, true, 1.2f);
    EXPECT_GT(PaintWhole().Bluish(), 0);
    Turn(0.0f, 1.0f);
    PaintOnScreen();
    Turn(0.0f, 0.0f);
    EXPECT_GT(PaintOnScreen().Bluish(), 0);
}

TEST_F(LevelOfDetailTest, ColourChangeShowsInThePart)
{
    Turn(0.0f, 1.0f);
    PaintOnScreen();
    for (COLORREF& c : m_colours)
        if (c != RGB(0, 0, 255))
            c = RGB(0, 0, 255);
    m_graph.SetRangeEnd(0, true, 1.0f);
    m_graph.PointsChanged();
    Turn(0.0f, 0.0f);
    const Picture part = PaintOnScreen();
    ASSERT_EQ(m_probe.LastDetail(), Detail::Part);
    EXPECT_GT(part.Bluish(), 100);
}

TEST_F(LevelOfDetailTest, LassoLiesOverTheKeptPicture)
{
    Turn(15.0f, -25.0f);
    PaintOnScreen();
    ASSERT_TRUE(WaitComplete());
    const Picture finished = Capture();

    m_graph.StartSelection();
    m_graph.OnLButtonDown(QPoint(100, 100));
    m_graph.OnMouseMove(QPoint(300, 100));
    m_graph.OnMouseMove(QPoint(300, 200));
    const Picture lasso = PaintOnScreen();
    EXPECT_EQ(m_probe.LastDetail(), Detail::Kept);
    EXPECT_EQ(m_probe.LastPaintPoints(), 0u);
    // Away from the lasso's lines the picture is the finished one; on its
    // first edge (row 100 from the top) it is white.
    int same = 0, differ = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = (std::size_t(row) * kWidth + std::size_t(x)) * 3;
            const int y = kHeight - 1 - row;
            const bool nearLasso = (std::abs(y - 100) <= 2 && x >= 98 && x <= 302) ||
                                   (std::abs(x - 300) <= 2 && y >= 98 && y <= 202) ||
                                   std::abs((y - 100) * 200 - (x - 100) * 100) <= 3 * 224;
            if (nearLasso)
                continue;
            const bool equal = lasso.bytes[at] == finished.bytes[at] &&
                               lasso.bytes[at + 1] == finished.bytes[at + 1] &&
                               lasso.bytes[at + 2] == finished.bytes[at + 2];
            (equal ? same : differ)++;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(same, kWidth * kHeight / 2);
    bool white = false;
    for (int y = 99; y <= 101; ++y) {
        const std::size_t at = (std::size_t(kHeight - 1 - y) * kWidth + 200) * 3;
        white = white || (lasso.bytes[at] == 255 && lasso.bytes[at + 1] == 255 && lasso.bytes[at + 2] == 255);
    }
    EXPECT_TRUE(white) << "no lasso line over the picture";

    // A longer lasso: still over the same picture, the points not drawn again.
    m_graph.OnMouseMove(QPoint(120, 220));
    PaintOnScreen();
    EXPECT_EQ(m_probe.LastDetail(), Detail::Kept);
    m_graph.EndSelection();
}

TEST_F(LevelOfDetailTest, TablesWithinTheBudgetAreAlwaysWhole)
{
    m_graph.SetPoints(m_points.first(CGLScatterGraph::kAlwaysWhole),
                      std::span(m_colours).first(CGLScatterGraph::kAlwaysWhole));
    Turn(1.0f, 2.0f);
    PaintOnScreen();
    Turn(2.0f, 2.0f);
    PaintOnScreen();
    EXPECT_EQ(m_probe.LastDetail(), Detail::Whole);
    EXPECT_EQ(m_probe.LastPaintPoints(), CGLScatterGraph::kAlwaysWhole);

    // A generous budget draws the large table whole too, once a frame showed its cost.
    m_graph.SetPoints(m_points, m_colours);
    m_probe.SetFrameBudget(1e9);
    PaintWhole();
    Turn(3.0f, 2.0f);
    PaintOnScreen();
    EXPECT_EQ(m_probe.LastDetail(), Detail::Whole);
    EXPECT_EQ(m_probe.LastPaintPoints(), std::size_t(kPoints));
}

} // namespace
