// The selectable graph under Xvfb: the feedback pass and the direct projection
// against each other and against the rendered picture, lasso recording from
// synthetic mouse events, selection, zoom, picking and the lasso colour.
#include "graph/CGLSelectableScatterGraph.h"
#include "support/TestColumns.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Projection = CGLSelectableScatterGraph::Projection;

// The built-in default data: four points in the unit cube.
const std::vector<PlotPoint> kDefaultPoints = {{0, 0, 0}, {1, 1, 1}, {0.5f, 1, 0}, {0.5f, 0.5f, 0.5f}};

// Fixture that gives each test a fresh, shown 300 x 300 widget holding the four default points,
// white, with all axes fixed to 0 to 1. The points and colours stay in members beside the graph,
// so a test can work out what it expects from the same data the graph was given.
class SelectableGraph : public testing::Test {
protected:
    void SetUp() override
    {
        graph = std::make_unique<CGLSelectableScatterGraph>();
        graph->resize(300, 300);
        graph->show();
        // The window has to be exposed and painted once before the context is asked for. A fatal
        // failure here makes gtest skip the test body, so no test runs on a graph without a
        // context.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
        graph->PaintNow();
        ASSERT_TRUE(graph->HasContext());
        SetPoints(kDefaultPoints);
        SetRanges(0, 1);
    }
    // Members are destroyed in reverse order, so without this reset the colours and points would
    // go before the graph that was handed them.
    void TearDown() override { graph.reset(); }

    void SetPoints(const std::vector<PlotPoint>& p, COLORREF colour = RGB(255, 255, 255))
    {
        points = p;
        // Keeps one colour for each point, whatever the new length.
        colours.assign(points.size(), colour);
        graph->SetPoints(points, colours);
    }
    // Fixed scaling leaves points outside lo to hi undrawn, which some tests use to choose what is
    // visible: with 0.5 to 1, a point at 0.7 is drawn and one at 0.2 is not.
    void SetRanges(float lo, float hi)
    {
        for (int axis = 0; axis < 3; ++axis) {
            graph->SetRange(axis, lo, hi);
            graph->SetScaling(axis, AxisScaling::Fixed);
        }
    }
    void Resize(int w, int h)
    {
        graph->resize(w, h);
        // The new size reaches the widget through events, so the event loop has to run before the
        // paint. The size checked afterwards is in device pixels: 110 x 300 at a ratio of 2 must
        // give 220 x 600.
        QTest::qWait(50);
        graph->PaintNow();
        ASSERT_EQ(graph->ClientSize(), QSize(w, h) * Dpr());
    }

    // Lasso vertices and picks are in framebuffer (device) pixels; QTest speaks
    // in widget (logical) pixels. Run with QT_SCALE_FACTOR=2 they differ.
    double Dpr() const { return graph->devicePixelRatioF(); }
    // Rounds to the nearest logical pixel, so a round trip can move a position a little: at a
    // ratio of 2, device 101 becomes logical 51 and comes back as 102. Lassos and clicks in the
    // tests need a margin for this.
    QPoint ToLogical(QPointF device) const { return (device / Dpr()).toPoint(); }
    QPoint ToDevice(QPoint logical) const { return (QPointF(logical) * Dpr()).toPoint(); }

    // Projects with the view, ranges and data the graph has at this moment, so positions must be
    // fetched again after a change to them. The checks are EXPECT because gtest's fatal assertions
    // cannot be used in a function that returns a value.
    std::vector<ProjectedPoint> Project(Projection how)
    {
        std::vector<ProjectedPoint> drawn;
        int h = 0;
        EXPECT_TRUE(graph->ProjectDrawnPoints(drawn, h, how));
        EXPECT_EQ(h, graph->ClientSize().height());
        return drawn;
    }
    // Widget pixel (y down) of a drawn point.
    QPointF Pixel(const ProjectedPoint& p) const
    {
        // OpenGL counts y from the bottom and the widget from the top. In a picture 300 high, y =
        // 299 becomes row 0 and y = 0 becomes row 299.
        return QPointF(p.x, graph->ClientSize().height() - p.y - 1.0);
    }
    // Keyed by point index because undrawn points are missing from the list; at() on such an index
    // throws instead of giving a made-up position. The direct projection is used whatever
    // m_projection says, so the feedback tests get their expected places from the other method.
    std::map<int, QPointF> Pixels()
    {
        std::map<int, QPointF> out;
        for (const ProjectedPoint& p : Project(Projection::Direct))
            out[p.index] = Pixel(p);
        return out;
    }

    // The picture as bottom-up BGR rows.
    std::vector<std::uint8_t> Capture()
    {
        const QSize s = graph->ClientSize();
        std::vector<std::uint8_t> pixels(std::size_t(s.width() * s.height() * 3), 0);
        graph->CaptureFrame(pixels.data(), s.width(), s.height());
        return pixels;
    }
    // Colour of widget pixel (x, y) (y down) in a capture.
    COLORREF At(const std::vector<std::uint8_t>& pixels, int x, int y) const
    {
        const QSize s = graph->ClientSize();
        // Rows are taken as tightly packed, three bytes a pixel, with the bottom row first. In a
        // 300 x 300 capture, pixel (10, 0) starts at (299 * 300 + 10) * 3 = 269130, with blue
        // there and red two bytes on. The caller must keep x and y inside the picture.
        const std::size_t i = std::size_t(((s.height() - 1 - y) * s.width() + x) * 3);
        return RGB(pixels[i + 2], pixels[i + 1], pixels[i]);
    }

    // A stadium round the segment from a to b, radius r, as lasso vertices.
    static std::vector<QPoint> Stadium(QPointF a, QPointF b, double r)
    {
        // Two half circles of 13 vertices each, 26 in all, first round b and then round a; joining
        // them gives the straight sides. For a = (0, 0), b = (10, 0) and r = 8 the outline runs
        // (10, -8), (18, 0), (10, 8), then (0, 8), (-8, 0), (0, -8). If a equals b it is a circle.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        std::vector<QPoint> out;
        for (int end = 0; end < 2; ++end) {
            const QPointF c = end == 0 ? b : a;
            for (int k = 0; k <= 12; ++k) {
                const double t =
                    angle - std::numbers::pi / 2 + end * std::numbers::pi + k * std::numbers::pi / 12;
                out.emplace_back(int(std::lround(c.x() + r * std::cos(t))),
                                 int(std::lround(c.y() + r * std::sin(t))));
            }
        }
        return out;
    }
    // Draws a lasso (device pixels) with the mouse: press at the first vertex,
    // moves, release.
    void DragLasso(const std::vector<QPoint>& lasso)
    {
        // The press gives the first vertex and each move adds one. The release comes at the last
        // vertex and adds none, so a lasso of one point is a press and release with no move.
        QTest::mousePress(graph.get(), Qt::LeftButton, {}, ToLogical(lasso.front()));
        for (std::size_t i = 1; i < lasso.size(); ++i)
            QTest::mouseMove(graph.get(), ToLogical(lasso[i]));
        QTest::mouseRelease(graph.get(), Qt::LeftButton, {}, ToLogical(lasso.back()));
    }

    std::unique_ptr<CGLSelectableScatterGraph> graph;
    TestColumns points;
    std::vector<COLORREF> colours;
};

// A grid of points through the cube and a little beyond, with NaNs mixed in.
std::vector<PlotPoint> GridWithStrays()
{
    std::vector<PlotPoint> out;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int k = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            for (int l = 0; l <= 10; ++l) {
                // The offsets keep every coordinate clear of the limits 0 and 1, so rounding
                // cannot decide whether a point is in range. One outer layer on each axis falls
                // outside (x = -0.013, y = 1.007, z = 1.003), which leaves 10 * 10 * 10 = 1000 of
                // the 1331 grid points inside.
                out.push_back({i * 0.1f - 0.013f, j * 0.1f + 0.007f, l * 0.1f + 0.003f});
                // Adds 13 NaN points spread through the list, so the index of a drawn point
                // differs from its place among the drawn ones and a mix-up of the two shows.
                if (++k % 97 == 0)
                    out.push_back({nan, 0.5f, 0.5f});
            }
    return out;
}

TEST_F(SelectableGraph, FeedbackAndDirectProjectionAgree)
{
    SetPoints(GridWithStrays());
    int inRange = 0;
    // Comparisons with NaN are false, so the NaN points drop out of this count by themselves.
    for (const PlotPoint& p : ToPoints(points))
        inRange += (p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z >= 0 && p.z <= 1) ? 1 : 0;

    struct Row {
        std::string name;
        int perspective;
        int width, height;
        float angleX, angleY;
        bool clips;
    };
    const Row rows[] = {
        {"ortho default view", 0, 300, 300, 10, -15, false},
        {"ortho wide, turned", 0, 320, 180, 35, 120, false},
        {"perspective square", 1, 300, 300, 10, -15, false},
        {"perspective tall narrow clips", 1, 110, 300, 10, -15, true},
        {"perspective tall narrow turned", 1, 120, 280, -40, 75, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Resize(row.width, row.height);
        graph->SetProjection(row.perspective);
        graph->SetAngles(row.angleX, row.angleY);
        const std::vector<ProjectedPoint> direct = Project(Projection::Direct);
        const std::vector<ProjectedPoint> feedback = Project(Projection::Feedback);
        // Without clipping, every in-range point must be drawn; in the narrow perspective windows
        // some in-range points fall outside the view, so fewer must be. This keeps the comparison
        // below from passing with both methods ignoring the window's edges.
        if (row.clips)
            EXPECT_LT(int(direct.size()), inRange);
        else
            EXPECT_EQ(int(direct.size()), inRange);
        ASSERT_EQ(direct.size(), feedback.size());
        for (std::size_t i = 0; i < direct.size(); ++i) {
            // Fatal, because once the two lists are out of step the positions that follow belong
            // to different points.
            ASSERT_EQ(direct[i].index, feedback[i].index) << i;
            EXPECT_NEAR(direct[i].x, feedback[i].x, 0.5) << direct[i].index;
            EXPECT_NEAR(direct[i].y, feedback[i].y, 0.5) << direct[i].index;
        }
    }
}

TEST_F(SelectableGraph, DirectProjectionHitsTheDrawnDot)
{
    SetPoints({{0.9f, 0.2f, 0.7f}});
    graph->SetPointSize(9);
    graph->SetBackColour(RGB(0, 0, 0));
    struct Row {
        std::string name;
        int perspective;
        float angleX, angleY;
    };
    const Row rows[] = {{"ortho", 0, 10, -15},
                        {"ortho turned", 0, 50, 130},
                        {"perspective", 1, 10, -15},
                        {"perspective turned", 1, -30, 60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        graph->SetProjection(row.perspective);
        graph->SetAngles(row.angleX, row.angleY);
        const std::vector<ProjectedPoint> drawn = Project(Projection::Direct);
        ASSERT_EQ(drawn.size(), 1u);
        // The picture has to be painted with the new projection and angles before it is read, or
        // it would show the previous row's view.
        graph->PaintNow();
        const std::vector<std::uint8_t> picture = Capture();
        const QPointF p = Pixel(drawn[0]);
        EXPECT_EQ(At(picture, int(p.x()), int(p.y())), RGB(255, 255, 255));
        // A dot of size 9 reaches about 4.5 pixels from its centre, so 8 pixels to the right must
        // already be clear of it. This fails if the dot is far too wide or the whole picture is
        // white.
        EXPECT_NE(At(picture, int(p.x()) + 8, int(p.y())), RGB(255, 255, 255));
    }
}

TEST_F(SelectableGraph, MouseLassoSelectsExactlyTheEnclosedPoints)
{
    for (Projection how : {Projection::Direct, Projection::Feedback}) {
        SCOPED_TRACE(how == Projection::Direct ? "direct" : "feedback");
        graph->m_projection = how;
        graph->SetRotationMode(RotationMode::Mouse);
        QSignalSpy done(graph.get(), &CGLSelectableScatterGraph::LassoDone);
        QSignalSpy clicked(graph.get(), &CGLSelectableScatterGraph::PointClicked);
        graph->StartSelection();
        // An open selection suspends mouse rotation, so the drag below records a lasso instead of
        // turning the cube and moving the points away from the positions just read.
        EXPECT_EQ(graph->GetRotationMode(), RotationMode::None);

        const std::map<int, QPointF> at = Pixels();
        ASSERT_EQ(at.size(), 4u);
        // Points 0, 3 and 1 lie on one diagonal of the cube, with 3 in the middle. The outline
        // ends 8 pixels past point 3, so it must take 0 and 3 but leave 1, further along the same
        // line, and 2, off to the side.
        DragLasso(Stadium(at.at(0), at.at(3), 8));
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_EQ(graph->Selection(), SelectionState::Drawn);
        EXPECT_GE(graph->m_lasso.size(), 26u);

        // Filled with 7 so that the zeros expected below prove a flag was written for the points
        // outside the lasso too.
        std::uint8_t flags[4] = {7, 7, 7, 7};
        EXPECT_EQ(graph->GetSelection(flags), 2);
        EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 0, 0, 1}));
        // The selection stays open until the dialog ends it.
        EXPECT_EQ(graph->GetRotationMode(), RotationMode::None);
        graph->EndSelection();
        EXPECT_TRUE(graph->m_lasso.empty());
        EXPECT_EQ(graph->GetRotationMode(), RotationMode::Mouse);
    }
}

TEST_F(SelectableGraph, LassoAcrossTheEdgeAndClippedPoints)
{
    // Perspective in a tall narrow window clips the cube's side corners; a
    // lasso over the whole window and beyond selects exactly the drawn points.
    SetPoints(GridWithStrays());
    Resize(110, 300);
    graph->SetProjection(1);
    const std::vector<ProjectedPoint> drawn = Project(Projection::Direct);
    for (Projection how : {Projection::Direct, Projection::Feedback}) {
        SCOPED_TRACE(how == Projection::Direct ? "direct" : "feedback");
        graph->m_projection = how;
        graph->StartSelection();
        graph->m_lasso = {{-500, -500}, {600, -500}, {600, 800}, {-500, 800}};
        std::vector<std::uint8_t> flags(points.size(), 0);
        // The count equals the number of drawn points and each of those is flagged, so
        // out-of-range, NaN and clipped points are not counted even though the lasso covers
        // everything.
        EXPECT_EQ(graph->GetSelection(flags.data()), int(drawn.size()));
        for (const ProjectedPoint& p : drawn)
            EXPECT_EQ(flags[std::size_t(p.index)], 1) << p.index;
        graph->EndSelection();
    }
}

TEST_F(SelectableGraph, ZoomSetsRangesFromTheSelection)
{
    graph->SetRotationMode(RotationMode::AutoY);
    graph->StartSelection();
    const std::map<int, QPointF> at = Pixels();
    DragLasso(Stadium(at.at(0), at.at(3), 8));
    // The new ranges are the bounds of the enclosed points, here (0, 0, 0) and (0.5, 0.5, 0.5), so
    // each axis becomes 0 to 0.5. Zooming also fixes the scaling, ends the selection and brings
    // back the rotation mode from before it.
    EXPECT_EQ(graph->ZoomToSelection(), 1);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMinX, 0);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMaxX, 0.5f);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMinY, 0);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMaxY, 0.5f);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMinZ, 0);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMaxZ, 0.5f);
    EXPECT_EQ(int(graph->Scene().m_bAutoX) + int(graph->Scene().m_bAutoY) + int(graph->Scene().m_bAutoZ), 0);
    EXPECT_TRUE(graph->m_lasso.empty());
    EXPECT_EQ(graph->GetRotationMode(), RotationMode::AutoY);
    graph->SetRotationMode(RotationMode::None);
}

TEST_F(SelectableGraph, ZoomWithNothingInsideKeepsRanges)
{
    // Starts from automatic scaling so that the last check means something: the zoom switches all
    // three axes to fixed even when it finds no point, and still returns 1.
    for (int axis = 0; axis < 3; ++axis)
        graph->SetScaling(axis, AxisScaling::Auto);
    graph->StartSelection();
    graph->m_lasso = {{1, 1}, {6, 1}, {6, 6}, {1, 6}}; // a corner holding no point
    EXPECT_EQ(graph->ZoomToSelection(), 1);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMinX, 0);
    EXPECT_FLOAT_EQ(graph->Scene().m_fMaxX, 1);
    EXPECT_EQ(int(graph->Scene().m_bAutoX) + int(graph->Scene().m_bAutoY) + int(graph->Scene().m_bAutoZ), 0);
}

TEST_F(SelectableGraph, ShortLassoEndsTheSelection)
{
    struct Row {
        std::string name;
        std::vector<QPoint> lasso;
    };
    // Fewer than three vertices enclose no area. The lasso still counts as done and LassoDone is
    // sent, but GetSelection then returns 0 and closes the selection itself, unlike with a full
    // outline, where it stays open.
    const Row rows[] = {{"press without moving", {{100, 100}}}, {"two vertices", {{100, 100}, {240, 240}}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        graph->SetRotationMode(RotationMode::Mouse);
        graph->StartSelection();
        QSignalSpy done(graph.get(), &CGLSelectableScatterGraph::LassoDone);
        DragLasso(row.lasso);
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(graph->m_lasso.size(), row.lasso.size());
        std::uint8_t flags[4] = {7, 7, 7, 7};
        EXPECT_EQ(graph->GetSelection(flags), 0);
        EXPECT_EQ(flags[0], 7); // no flag written
        EXPECT_TRUE(graph->m_lasso.empty());
        EXPECT_EQ(graph->GetRotationMode(), RotationMode::Mouse);
    }
}

TEST_F(SelectableGraph, EndingWithNoSelectionOpenLeavesTheRotation)
{
    graph->SetRotationMode(RotationMode::AutoX);
    graph->StartSelection();
    graph->EndSelection();
    graph->SetRotationMode(RotationMode::Mouse);
    // No selection is open now, so this must not bring back AutoX, which the first selection had
    // saved; Mouse was chosen since. The zoom and GetSelection calls below are held to the same
    // rule.
    graph->EndSelection();
    EXPECT_EQ(graph->ZoomToSelection(), 1);
    std::uint8_t flags[4] = {};
    EXPECT_EQ(graph->GetSelection(flags), 0);
    EXPECT_EQ(graph->GetRotationMode(), RotationMode::Mouse);
}

TEST_F(SelectableGraph, PressStartsLassoAndNewPressStartsAfresh)
{
    graph->StartSelection();
    QSignalSpy clicked(graph.get(), &CGLSelectableScatterGraph::PointClicked);
    QTest::mousePress(graph.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(graph.get(), QPoint(20, 10));
    QTest::mouseMove(graph.get(), QPoint(20, 20));
    EXPECT_EQ(graph->m_lasso.size(), 3u);
    // The release went unseen: a new press drops the old outline.
    QTest::mousePress(graph.get(), Qt::LeftButton, {}, QPoint(50, 50));
    // The vertex is stored in device pixels although the event was in logical ones: at a ratio of
    // 2, (50, 50) is kept as (100, 100).
    EXPECT_EQ(graph->m_lasso, (std::vector<QPoint>{ToDevice({50, 50})}));
    QTest::mouseRelease(graph.get(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicked.count(), 0);
    // Once complete, moves no longer extend it and a press picks.
    QTest::mouseMove(graph.get(), QPoint(60, 60));
    EXPECT_EQ(graph->m_lasso.size(), 1u);
    QTest::mouseClick(graph.get(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(clicked.count(), 1);
    graph->EndSelection();
}

TEST_F(SelectableGraph, ClickPicksTheNearestDrawnPoint)
{
    for (Projection how : {Projection::Direct, Projection::Feedback}) {
        SCOPED_TRACE(how == Projection::Direct ? "direct" : "feedback");
        graph->m_projection = how;
        // Needed on the second pass, because the first one ends in mouse rotation, where clicks do
        // not pick.
        graph->SetRotationMode(RotationMode::None);
        const std::map<int, QPointF> at = Pixels();
        QSignalSpy clicked(graph.get(), &CGLSelectableScatterGraph::PointClicked);
        for (int i = 0; i < 4; ++i) {
            // Clicks two pixels right and one up from the point, so the nearest point has to be
            // searched for and an exact hit is not required.
            QTest::mouseClick(graph.get(), Qt::LeftButton, {}, ToLogical(at.at(i) + QPointF(2, -1)));
            ASSERT_EQ(clicked.count(), i + 1);
            EXPECT_EQ(clicked.at(i).at(0).toInt(), i);
        }
        // Far away still picks: there is no distance limit.
        EXPECT_GE(graph->PickPoint(0, 0), 0);
        // Mouse rotation: a click rotates and never picks.
        graph->SetRotationMode(RotationMode::Mouse);
        QTest::mouseClick(graph.get(), Qt::LeftButton, {}, ToLogical(at.at(0)));
        EXPECT_EQ(clicked.count(), 4);
    }
}

TEST_F(SelectableGraph, PickEdgeCases)
{
    SetPoints({{0.2f, 0.3f, 0.4f}, {0.7f, 0.7f, 0.7f}, {0.2f, 0.3f, 0.4f}});
    for (Projection how : {Projection::Direct, Projection::Feedback}) {
        SCOPED_TRACE(how == Projection::Direct ? "direct" : "feedback");
        graph->m_projection = how;
        const std::map<int, QPointF> at = Pixels();
        EXPECT_EQ(graph->PickPoint(int(at.at(2).x()), int(at.at(2).y())), 0) << "same place: lower index";
        // Leaves only point 1 in range, so it is picked from the far corner; the next range leaves
        // none, and the pick gives -1.
        SetRanges(0.5f, 1.0f);
        EXPECT_EQ(graph->PickPoint(0, 0), 1) << "one point drawn";
        SetRanges(2.0f, 3.0f);
        EXPECT_EQ(graph->PickPoint(100, 100), -1) << "nothing drawn";
        SetRanges(0, 1);
        // Goes straight to the graph and not through the fixture's SetPoints, so the members keep
        // the data that is put back below for the next pass.
        graph->SetPoints({}, {}); // data being replaced
        EXPECT_EQ(graph->PickPoint(100, 100), -1);
        graph->SetPoints(points, colours);
    }
}

TEST_F(SelectableGraph, FeedbackPassLeavesThePictureIntact)
{
    graph->SetPointSize(9);
    graph->PaintNow();
    const std::vector<std::uint8_t> before = Capture();
    const QImage shown = graph->grabFramebuffer();
    graph->m_projection = Projection::Feedback;
    // With m_projection set to Feedback, this pick runs the feedback pass between the two
    // captures.
    EXPECT_GE(graph->PickPoint(150, 150), 0);
    EXPECT_TRUE(before == Capture());
    // The context is back in render mode: a fresh paint gives the same picture.
    EXPECT_TRUE(shown == graph->grabFramebuffer());
}

TEST_F(SelectableGraph, LassoColourFollowsTheBackground)
{
    // With no points, a white dot cannot be mistaken for the outline or spoil the background
    // checks.
    SetPoints({});
    struct Row {
        COLORREF background;
        COLORREF lasso;
    };
    // COLORREF keeps red in the low byte and blue in the third. The rows hold the switch between
    // 127 and 128: grey 0x7F in all channels still gets a white lasso, while 0x80 in blue or red
    // alone is enough for a black one.
    const Row rows[] = {{0x00000000, 0x00FFFFFF},
                        {0x00800000, 0x00000000},
                        {0x007F7F7F, 0x00FFFFFF},
                        {0x00000080, 0x00000000},
                        {0x00FFFFFF, 0x00000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.background);
        EXPECT_EQ(CGLSelectableScatterGraph::LassoColour(row.background), row.lasso);
        graph->SetBackColour(row.background);
        graph->StartSelection();
        const int k = int(Dpr());
        graph->m_lasso = {QPoint(220, 40) * k, QPoint(280, 40) * k, QPoint(280, 100) * k,
                          QPoint(220, 100) * k};
        graph->PaintNow();
        const std::vector<std::uint8_t> picture = Capture();
        // Somewhere round the middle of the right edge lies the outline.
        bool found = false;
        // Searches 3 x 3 pixels, since the line may be rasterised a pixel to either side of the
        // exact coordinate.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                found = found || At(picture, 280 * k + dx, 70 * k + dy) == row.lasso;
        EXPECT_TRUE(found);
        // The middle of the square must still show the background: the lasso is an outline and is
        // not filled.
        EXPECT_EQ(At(picture, 250 * k, 70 * k), row.background);
        graph->EndSelection();
        graph->PaintNow();
        EXPECT_EQ(At(Capture(), 280 * k, 70 * k), row.background) << "gone with the selection";
    }
}

} // namespace
