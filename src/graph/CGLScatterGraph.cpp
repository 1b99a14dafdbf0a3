#include "graph/CGLScatterGraph.h"

#include "graph/AxisRange.h"

#include <QOpenGLContext>

#include <GL/gl.h>

CGLScatterGraph::CGLScatterGraph(QWidget* parent) : CRotatableGLWnd(parent)
{
    m_fAngleX = 10.0f;
    m_fAngleY = -15.0f;
    m_nTimerInterval = 20;
    m_fAutoStep = -3.0f;
    m_bPerspective = 0;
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
    glClearColor(GetRValue(m_crBackground) / 255.0f, GetGValue(m_crBackground) / 255.0f,
                 GetBValue(m_crBackground) / 255.0f, 1.0f);
    BuildFontLists();

    // A re-created context (after re-parenting) needs a new box list.
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { m_renderer.Forget(); },
        Qt::DirectConnection);
    m_renderer.Init(m_nFontBase, m_bFontsReady);
}

ScatterScene CGLScatterGraph::Scene() const
{
    ScatterScene scene;
    scene.points = m_pPoints;
    scene.colours = m_pColours;
    scene.count = m_nPoints;
    scene.minX = m_fMinX, scene.maxX = m_fMaxX;
    scene.minY = m_fMinY, scene.maxY = m_fMaxY;
    scene.minZ = m_fMinZ, scene.maxZ = m_fMaxZ;
    scene.pointSize = m_fPointSize;
    scene.angleX = m_fAngleX;
    scene.angleY = m_fAngleY;
    for (int axis = 0; axis < 3; ++axis)
        scene.axisNames[axis] = m_strAxisNames[axis];
    scene.legend = m_legend;
    return scene;
}

void CGLScatterGraph::ResizeGL(int cx, int cy)
{
    glViewport(0, 0, cx, cy);
    SetProjection(m_bPerspective);
}

void CGLScatterGraph::DrawScene()
{
    m_renderer.DrawScene(Scene());
}

void CGLScatterGraph::AutoScale()
{
    if (m_nPoints <= 0 || m_pPoints == nullptr)
        return;
    if (!m_bAutoX && !m_bAutoY && !m_bAutoZ) {
        update();
        return;
    }
    AxisRange::Extent e;
    for (int i = 0; i < m_nPoints; ++i)
        e.Add(m_pPoints[i]);
    if (m_bAutoX) {
        m_fMaxX = AxisRange::RoundRangeUp(e.maxX);
        m_fMinX = AxisRange::RoundRangeDown(e.minX);
    }
    if (m_bAutoY) {
        m_fMaxY = AxisRange::RoundRangeUp(e.maxY);
        m_fMinY = AxisRange::RoundRangeDown(e.minY);
    }
    if (m_bAutoZ) {
        m_fMaxZ = AxisRange::RoundRangeUp(e.maxZ);
        m_fMinZ = AxisRange::RoundRangeDown(e.minZ);
    }
    update();
}

void CGLScatterGraph::PointsChanged()
{
    m_renderer.PointsChanged();
    update();
}

void CGLScatterGraph::DrawPoints()
{
    m_renderer.DrawPoints(Scene());
}
