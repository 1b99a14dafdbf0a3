#include "graph/CGLScatterGraph.h"

#include "graph/AxisRange.h"
#include "graph/PointSubset.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

CGLScatterGraph::CGLScatterGraph(QWidget* parent) : CRotatableGLWnd(parent)
{
    m_lastAngleX = m_scene.m_fAngleX;
    m_lastAngleY = m_scene.m_fAngleY;
    // The steps of a picture add to the framebuffer: it must survive between paints.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    m_restTimer.setSingleShot(true);
    connect(&m_restTimer, &QTimer::timeout, this, [this] { update(); });
}

CGLScatterGraph::~CGLScatterGraph()
{
    // The context outlives this part of the object (QOpenGLWidget ends it
    // last): give the box list back while the renderer still exists, and take
    // the context's call-back to us away before our members end.
    if (QOpenGLContext* ctx = context()) {
        disconnect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
        if (HasContext()) {
            const bool made = BeginGL();
            m_renderer.Release();
            EndGL(made);
        }
    }
}

void CGLScatterGraph::InitGL()
{
    // The colour chosen so far (black unless the dialog set one before the
    // context existed, which Qt allows).
    const COLORREF background = m_scene.m_crBackground;
    glClearColor(GetRValue(background) / 255.0f, GetGValue(background) / 255.0f,
                 GetBValue(background) / 255.0f, 1.0f);
    BuildFontLists();

    // A re-created context (after re-parenting) needs a new box list.
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { m_renderer.Forget(); },
        Qt::DirectConnection);
    m_renderer.Init(m_nFontBase, m_bFontsReady);
}

void CGLScatterGraph::ResizeGL(int cx, int cy)
{
    glViewport(0, 0, cx, cy);
    SetProjection(m_scene.m_bPerspective);
}

void CGLScatterGraph::DrawScene()
{
    // A picture asked for at once is always whole.
    const Plan plan = IsPaintingNow() ? Plan::Whole : m_plan;
    m_plan = Plan::Whole;
    if (plan == Plan::Kept || plan == Plan::KeptStep) {
        const QSize size = ClientSize();
        m_kept.Restore(size.width(), size.height());
    }
    const ScatterScene& scene = m_scene;
    glPushMatrix();
    ScatterSceneRenderer::ApplyView(scene);
    if (plan == Plan::Whole || plan == Plan::Part || plan == Plan::FirstStep) {
        m_renderer.DrawBox();
        m_renderer.DrawAxisNames(scene);
    }
    DrawPlannedPoints(plan);
    if (m_renderer.PointsShort())
        ReportMemoryShort();
    glPopMatrix();
    // Over the points of every pass, and over a kept picture put back (which
    // was kept without it); a picture left as it was still shows it.
    if (plan != Plan::Nothing)
        m_renderer.DrawLegends(scene);
    m_bFramebufferClean = !DrawsOverPicture();
}

bool CGLScatterGraph::PictureKey::operator==(const PictureKey& o) const
{
    return width == o.width && height == o.height && generation == o.generation && scene.SamePicture(o.scene);
}

CGLScatterGraph::PictureKey CGLScatterGraph::CurrentKey() const
{
    PictureKey key;
    key.scene = m_scene;
    const QSize size = ClientSize();
    key.width = size.width();
    key.height = size.height();
    key.generation = m_nGeneration;
    return key;
}

std::size_t CGLScatterGraph::PreparePoints()
{
    return m_renderer.PreparePoints(m_scene);
}

bool CGLScatterGraph::ViewMoving()
{
    const auto now = std::chrono::steady_clock::now();
    const auto restDelay = std::chrono::milliseconds(m_nRestDelay);
    const bool spinning =
        m_nTimerID != 0 && (m_nRotationMode == RotationMode::AutoY || m_nRotationMode == RotationMode::AutoX);
    if (m_bWasSpinning && !spinning) {
        // A spin that was stopped leaves the view at rest where it stopped:
        // no further turn is coming, so every point follows without waiting
        // out the rest delay that a drag's pauses need.
        m_lastAngleX = m_scene.m_fAngleX;
        m_lastAngleY = m_scene.m_fAngleY;
        m_lastTurn = now - restDelay;
    } else if (m_scene.m_fAngleX != m_lastAngleX || m_scene.m_fAngleY != m_lastAngleY) {
        m_lastAngleX = m_scene.m_fAngleX;
        m_lastAngleY = m_scene.m_fAngleY;
        m_lastTurn = now;
    }
    m_bWasSpinning = spinning;
    return DetailPlanner::Moving(spinning, now - m_lastTurn, restDelay);
}

bool CGLScatterGraph::KeepsPicture()
{
    m_plan = ChoosePlan();
    return DetailPlanner::KeepsFramebuffer(m_plan);
}

CGLScatterGraph::Plan CGLScatterGraph::ChoosePlan()
{
    DetailPlanner::State state;
    state.points = PreparePoints();
    state.fitsBudget = m_budget.Fits(state.points);
    state.moving = ViewMoving();
    state.overdrawn = DrawsOverPicture();
    state.pictureCurrent = m_bPictureValid && m_pictureKey == CurrentKey();
    state.pictureNext = m_nPictureNext;
    state.framebufferClean = m_bFramebufferClean;
    state.keptValid = m_bKeptValid;
    state.keptNext = m_nKeptNext;
    return DetailPlanner::Choose(state);
}

std::size_t CGLScatterGraph::TimedRun(std::size_t from, std::size_t count)
{
    const auto start = std::chrono::steady_clock::now();
    const std::size_t drawn = m_renderer.DrawPointRun(m_scene, from, count);
    glFinish(); // the renderer works until here, not only until the call returns
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    m_budget.Record(drawn, ms.count());
    return drawn;
}

void CGLScatterGraph::DrawPlannedPoints(Plan plan)
{
    const std::size_t n = PreparePoints();
    const QSize size = ClientSize();
    m_nLastPaintPoints = 0;
    switch (plan) {
    case Plan::Whole:
        m_lastDetail = Detail::Whole;
        m_nLastPaintPoints = TimedRun(0, n);
        m_pictureKey = CurrentKey();
        m_bPictureValid = true;
        m_nPictureNext = n;
        m_bKeptValid = false;
        // A picture too dear to draw again is kept for a lasso to lie over.
        if (n > kAlwaysWhole && !m_budget.Fits(n)) {
            m_bKeptValid = m_kept.Keep(size.width(), size.height());
            m_nKeptNext = n;
        } else {
            m_kept.Drop();
        }
        return;
    case Plan::Part: {
        m_lastDetail = Detail::Part;
        const std::size_t wanted = DetailPlanner::PartPoints(m_partBudget.PointsWithinBudget(),
                                                             std::size_t(std::max(0, size.width())) *
                                                                 std::size_t(std::max(0, size.height())),
                                                             DetailBudget::kMinimumPoints);
        // The part's choice is a cost of its size, not of each frame: timed
        // with the frame, a new size would look dear, the next frame would
        // ask for a smaller part, choose again, and the size would swing.
        m_renderer.PreparePart(m_scene, wanted);
        const auto start = std::chrono::steady_clock::now();
        m_nLastPaintPoints = m_renderer.DrawPointPart(m_scene, wanted);
        glFinish();
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        m_partBudget.Record(m_nLastPaintPoints, ms.count());
        m_bPictureValid = false;
        m_bKeptValid = false;
        // Every point follows once the view has rested.
        m_restTimer.start(m_nRestDelay);
        return;
    }
    case Plan::Kept:
    case Plan::Nothing:
        m_lastDetail = Detail::Kept;
        return;
    case Plan::FirstStep:
        m_pictureKey = CurrentKey();
        m_bPictureValid = true;
        m_nPictureNext = 0;
        m_bKeptValid = false;
        break;
    case Plan::NextStep:
    case Plan::KeptStep:
        break;
    }

    m_lastDetail = Detail::Step;
    const std::size_t step = std::max(DetailBudget::kMinimumPoints, m_budget.PointsWithinBudget());
    m_nLastPaintPoints = TimedRun(m_nPictureNext, step);
    m_nPictureNext += m_nLastPaintPoints;
    const bool done = m_nPictureNext >= n;
    if (done)
        m_lastDetail = Detail::Whole;
    // Kept when finished (a lasso may come), and after every step while
    // something lies over the picture.
    if (done || DrawsOverPicture()) {
        m_bKeptValid = m_kept.Keep(size.width(), size.height());
        m_nKeptNext = m_nPictureNext;
    }
    // The next step after the events waiting now, so input is answered first.
    if (!done)
        QTimer::singleShot(0, this, [this] { update(); });
}

bool CGLScatterGraph::PictureComplete()
{
    return m_bPictureValid && m_pictureKey == CurrentKey() && m_nPictureNext >= PreparePoints();
}

void CGLScatterGraph::SetPoints(const PointColumns& points, std::span<const COLORREF> colours)
{
    const bool same = points.size() == colours.size();
    m_scene.m_points = same ? points : PointColumns();
    m_scene.m_colours = same ? colours : std::span<const COLORREF>();
    PointsChanged();
}

void CGLScatterGraph::SetRange(int axis, float minimum, float maximum)
{
    m_scene.Min(axis) = minimum;
    m_scene.Max(axis) = maximum;
    update();
}

void CGLScatterGraph::SetRangeEnd(int axis, bool maximum, float value)
{
    (maximum ? m_scene.Max(axis) : m_scene.Min(axis)) = value;
    update();
}

void CGLScatterGraph::SetScaling(int axis, AxisScaling scaling)
{
    m_scene.Scaling(axis) = scaling;
}

void CGLScatterGraph::AutoScale()
{
    if (!m_scene.HasPoints())
        return;
    AxisRange::FitAutoscaled(m_scene, m_scene.m_points);
    update();
}

void CGLScatterGraph::SetPointSize(float size)
{
    m_scene.m_fPointSize = size;
    update();
}

void CGLScatterGraph::SetDensity(bool on)
{
    m_scene.m_bDensity = on;
    update();
}

void CGLScatterGraph::HoldPictureScale(bool hold)
{
    m_renderer.HoldDensityTop(hold);
}

void CGLScatterGraph::SetAxisNames(const std::string (&names)[3])
{
    for (int axis = 0; axis < 3; ++axis)
        m_scene.m_strAxisNames[axis] = names[axis];
    update();
}

void CGLScatterGraph::SetLegend(const ColourLegend& legend)
{
    m_scene.m_legend = legend;
    update();
}

void CGLScatterGraph::PointsChanged()
{
    m_renderer.PointsChanged();
    ++m_nGeneration;
    update();
}

void CGLScatterGraph::DrawPoints()
{
    m_renderer.DrawPoints(m_scene);
}
