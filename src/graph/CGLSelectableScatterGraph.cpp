#include "graph/CGLSelectableScatterGraph.h"

#include "graph/AxisRange.h"
#include "graph/FeedbackRecords.h"
#include "graph/LassoRegion.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

static_assert(FeedbackRecords::kPassThroughToken == GL_PASS_THROUGH_TOKEN);
static_assert(FeedbackRecords::kPointToken == GL_POINT_TOKEN);
static_assert(FeedbackRecords::kLineToken == GL_LINE_TOKEN);
static_assert(FeedbackRecords::kPolygonToken == GL_POLYGON_TOKEN);
static_assert(FeedbackRecords::kBitmapToken == GL_BITMAP_TOKEN);
static_assert(FeedbackRecords::kDrawPixelToken == GL_DRAW_PIXEL_TOKEN);
static_assert(FeedbackRecords::kCopyPixelToken == GL_COPY_PIXEL_TOKEN);
static_assert(FeedbackRecords::kLineResetToken == GL_LINE_RESET_TOKEN);

CGLSelectableScatterGraph::CGLSelectableScatterGraph(QWidget* parent) : CGLScatterGraph(parent)
{
}

CGLSelectableScatterGraph::~CGLSelectableScatterGraph() = default;

COLORREF CGLSelectableScatterGraph::LassoColour(COLORREF background)
{
    const bool light =
        GetRValue(background) >= 0x80 || GetGValue(background) >= 0x80 || GetBValue(background) >= 0x80;
    return light ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

void CGLSelectableScatterGraph::DrawScene()
{
    if (m_bTaggedPass)
        DrawTaggedScene();
    else
        CGLScatterGraph::DrawScene();
    DrawLasso();
}

// The scene of the feedback pass: the box, then the points of a full point
// pass in its drawing order, each preceded by a pass-through record carrying
// its index. Colours do not matter here, nothing is rasterised.
void CGLSelectableScatterGraph::DrawTaggedScene()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ScatterSceneRenderer::ApplyRotation(m_scene);
    m_renderer.DrawBox();
    if (HasPointsToDraw()) {
        const AxisRange x(m_scene.m_fMinX, m_scene.m_fMaxX), y(m_scene.m_fMinY, m_scene.m_fMaxY),
            z(m_scene.m_fMinZ, m_scene.m_fMaxZ);
        // The drawing order of a full point pass: every point in range, in
        // index order.
        const std::size_t n = m_scene.PointCount();
        for (std::size_t i = 0; i < n; ++i) {
            const PlotPoint p = m_scene.m_points[i];
            if (!AxisRange::InRange(p, x, y, z))
                continue;
            const PlotPoint c = AxisRange::MapToCube(p, x, y, z);
            // A pass-through is not allowed between glBegin and glEnd.
            glPassThrough(GLfloat(i));
            glBegin(GL_POINTS);
            glVertex3f(c.x, c.y, c.z);
            glEnd();
        }
    }
    glPopMatrix();
}

void CGLSelectableScatterGraph::DrawLasso()
{
    GLint viewport[4];
    GLdouble modelView[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);

    const COLORREF colour = LassoColour(m_scene.m_crBackground);
    glColor3f(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f);
    if (m_lasso.size() < 3)
        return;
    const double h = viewport[3];
    auto vertex = [&](QPoint p) {
        GLdouble ox = 0, oy = 0, oz = 0;
        // Depth 0 is the near plane: the outline lies in front of the scene.
        if (gluUnProject(p.x(), h - p.y() - 1.0, 0.0, modelView, projection, viewport, &ox, &oy, &oz) ==
            GL_TRUE)
            glVertex3f(GLfloat(ox), GLfloat(oy), GLfloat(oz));
    };
    glBegin(GL_LINE_STRIP);
    for (const QPoint& p : m_lasso)
        vertex(p);
    vertex(m_lasso.front());
    glEnd();
}

void CGLSelectableScatterGraph::OnLButtonDown(QPoint point)
{
    if (m_selection == SelectionState::Recording) {
        // A press while drawing means the release went unseen: start afresh.
        if (!m_lasso.empty()) {
            DropLasso();
            Invalidate();
        }
        m_lasso.push_back(point);
    } else if (m_nRotationMode == RotationMode::None) {
        const int index = PickPoint(point.x(), point.y());
        if (index >= 0)
            emit PointClicked(index);
    }
    CGLScatterGraph::OnLButtonDown(point);
}

void CGLSelectableScatterGraph::OnMouseMove(QPoint point)
{
    if (m_selection == SelectionState::Recording && !m_lasso.empty()) {
        m_lasso.push_back(point);
        Invalidate();
    }
    CGLScatterGraph::OnMouseMove(point);
}

void CGLSelectableScatterGraph::OnLButtonUp(QPoint point)
{
    if (m_selection == SelectionState::Recording && !m_lasso.empty()) {
        m_selection = SelectionState::Drawn;
        emit LassoDone();
    }
    CGLScatterGraph::OnLButtonUp(point);
}

void CGLSelectableScatterGraph::StartSelection()
{
    const bool open = IsSelectionOpen();
    m_selection = SelectionState::Recording;
    if (open)
        return;
    m_nSavedRotationMode = m_nRotationMode;
    SetRotationMode(RotationMode::None);
}

void CGLSelectableScatterGraph::EndSelection()
{
    DropLasso();
    // Only a selection that is open has a saved mode to give back; restoring
    // an old one here would leave the dialog's rotation radios out of step.
    if (IsSelectionOpen()) {
        m_selection = SelectionState::Closed;
        SetRotationMode(m_nSavedRotationMode);
    }
    Invalidate();
}

bool CGLSelectableScatterGraph::DrawsOverPicture() const
{
    return IsSelectionOpen() || !m_lasso.empty();
}

// The scene draws points only when both arrays are there.
bool CGLSelectableScatterGraph::HasPointsToDraw() const
{
    return m_scene.HasPoints();
}

void CGLSelectableScatterGraph::DropLasso()
{
    m_lasso.clear();
    m_lasso.shrink_to_fit();
}

bool CGLSelectableScatterGraph::ProjectDrawnPoints(std::vector<ProjectedPoint>& drawn, int& viewportHeight,
                                                   Projection how)
{
    drawn.clear();
    viewportHeight = 0;
    if (!HasContext())
        return false;
    return how == Projection::Feedback ? ProjectByFeedback(drawn, viewportHeight)
                                       : ProjectDirectly(drawn, viewportHeight);
}

void CGLSelectableScatterGraph::ViewOfPoints(double modelView[16], double projection[16], int viewport[4])
{
    const bool made = BeginGL();
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ScatterSceneRenderer::ApplyRotation(m_scene);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glPopMatrix();
    EndGL(made);
}

template <class Visit> bool CGLSelectableScatterGraph::ForEachDrawn(int& viewportHeight, Visit&& visit)
{
    viewportHeight = 0;
    if (!HasContext())
        return false;
    if (m_projection == Projection::Feedback) {
        const bool ok = ProjectDrawnPoints(m_drawn, viewportHeight, Projection::Feedback);
        for (const ProjectedPoint& p : m_drawn)
            visit(p);
        return ok;
    }
    return ForEachProjected(viewportHeight, visit);
}

template <class Visit> bool CGLSelectableScatterGraph::ForEachProjected(int& viewportHeight, Visit&& visit)
{
    GLint viewport[4];
    GLdouble modelView[16], projection[16];
    ViewOfPoints(modelView, projection, viewport);
    viewportHeight = viewport[3];
    if (!HasPointsToDraw())
        return true;
    const PointProjector projector(modelView, projection, viewport);
    projector.ForEachInRange(m_scene.m_points, AxisRange(m_scene.m_fMinX, m_scene.m_fMaxX),
                             AxisRange(m_scene.m_fMinY, m_scene.m_fMaxY),
                             AxisRange(m_scene.m_fMinZ, m_scene.m_fMaxZ), visit);
    return true;
}

bool CGLSelectableScatterGraph::ProjectDirectly(std::vector<ProjectedPoint>& drawn, int& viewportHeight)
{
    if (HasPointsToDraw())
        drawn.reserve(m_scene.PointCount());
    return ForEachProjected(viewportHeight, [&](const ProjectedPoint& p) { drawn.push_back(p); });
}

bool CGLSelectableScatterGraph::ProjectByFeedback(std::vector<ProjectedPoint>& drawn, int& viewportHeight)
{
    const int n = HasPointsToDraw() ? int(m_scene.PointCount()) : 0;
    if (n > FeedbackRecords::kMaxTag)
        return false; // a float tag could no longer tell neighbouring points apart
    // Lasso segments (token and two vertices), a tag and a point record per data
    // point, and room for the box and its letters.
    const std::size_t size = 7 * m_lasso.size() + 6 * std::size_t(n) + 200;
    if (size > std::size_t(INT32_MAX))
        return false;
    std::vector<GLfloat> buffer(size);

    bool made = BeginGL();
    glFeedbackBuffer(GLsizei(size), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    EndGL(made);

    // The paint cycle draws the whole scene, recorded instead of rasterised.
    // Nothing else may paint with this context until render mode is back.
    m_bTaggedPass = true;
    PaintNow();
    m_bTaggedPass = false;

    GLint viewport[4];
    made = BeginGL();
    const GLint count = glRenderMode(GL_RENDER);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EndGL(made);
    viewportHeight = viewport[3];

    const bool ok = FeedbackRecords::ReadTaggedPoints(buffer.data(), count, n, drawn);
    if (!ok)
        drawn.clear();
    // The pass cleared nothing and drew nothing, but it did end with a frame;
    // paint the picture again so the screen and a copy show the scene.
    PaintNow();
    return ok;
}

template <class Inside> bool CGLSelectableScatterGraph::ForEachInside(Inside&& inside)
{
    std::vector<LassoRegion::Vertex> vertices;
    vertices.reserve(m_lasso.size());
    for (const QPoint& p : m_lasso)
        vertices.push_back({p.x(), p.y()});
    // The viewport's height is known only once the view has been asked for;
    // the region is made then, before the first point.
    std::optional<LassoRegion> region;
    int h = 0;
    return ForEachDrawn(h, [&](const ProjectedPoint& p) {
        // Rows beyond the window hold no drawn point; a lasso dragged far
        // outside costs no more than one inside.
        if (!region)
            region.emplace(vertices, -1, h);
        const int px = int(std::trunc(p.x));
        const int py = int(std::trunc(double(h) - p.y - 1.0));
        if (region->Contains(px, py))
            inside(p.index);
    });
}

int CGLSelectableScatterGraph::GetSelection(std::uint8_t* flags)
{
    if (m_lasso.size() < 3) {
        EndSelection();
        return 0;
    }
    std::fill(flags, flags + m_scene.PointCount(), std::uint8_t(0));
    int inside = 0;
    const bool found = ForEachInside([&](int i) {
        flags[i] = 1;
        ++inside;
    });
    TrimScratch();
    if (!found) {
        // What was marked before the positions failed is taken back.
        std::fill(flags, flags + m_scene.PointCount(), std::uint8_t(0));
        return 0;
    }
    return inside;
}

int CGLSelectableScatterGraph::ZoomToSelection()
{
    if (m_lasso.size() < 3) {
        EndSelection();
        return 1;
    }
    AxisRange::Extent e;
    std::size_t inside = 0;
    const bool found = ForEachInside([&](int i) {
        e.Add(m_scene.m_points[std::size_t(i)]);
        ++inside;
    });
    for (int axis = 0; axis < 3; ++axis)
        m_scene.Scaling(axis) = AxisScaling::Fixed;
    if (found && inside > 0)
        AxisRange::FitRanges(m_scene, e, true);
    TrimScratch();
    Invalidate();
    EndSelection();
    return 1;
}

void CGLSelectableScatterGraph::TrimScratch()
{
    if (m_drawn.capacity() > kKeptScratch)
        std::vector<ProjectedPoint>().swap(m_drawn);
}

int CGLSelectableScatterGraph::PickPoint(int x, int y)
{
    int h = 0;
    double best = DBL_MAX;
    int bestIndex = -1;
    const bool found = ForEachDrawn(h, [&](const ProjectedPoint& p) {
        const double dx = double(x) - p.x;
        const double dy = double(y) - (double(h) - p.y - 1.0);
        const double d = dx * dx + dy * dy;
        if (d < best || (d == best && p.index < bestIndex)) {
            best = d;
            bestIndex = p.index;
        }
    });
    TrimScratch();
    return found ? bestIndex : -1;
}
