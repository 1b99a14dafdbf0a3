#include "graph/CGLScatterGraph.h"

#include "graph/AxisRange.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <bit>
#include <cfloat>
#include <cstring>

// The colour array hands COLORREF values to OpenGL as red, green, blue, alpha bytes.
static_assert(std::endian::native == std::endian::little);

CGLScatterGraph::CGLScatterGraph(QWidget* parent) : CRotatableGLWnd(parent)
{
    m_fAngleX = 10.0f;
    m_fAngleY = -15.0f;
    m_nTimerInterval = 20;
    m_fAutoStep = -3.0f;
    m_bPerspective = 0;
}

CGLScatterGraph::~CGLScatterGraph() = default;

void CGLScatterGraph::InitGL()
{
    glEnable(GL_DEPTH_TEST);
    // The colour chosen so far (black unless the dialog set one before the
    // context existed, which Qt allows).
    glClearColor(GetRValue(m_crBackground) / 255.0f, GetGValue(m_crBackground) / 255.0f,
                 GetBValue(m_crBackground) / 255.0f, 1.0f);
    glClearDepth(1.0);
    BuildFontLists();

    // A re-created context (after re-parenting) needs a new box list.
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { m_nBoxList = 0; },
        Qt::DirectConnection);
    if (m_nBoxList == 0)
        m_nBoxList = glGenLists(1);
    if (m_nBoxList != 0)
        BuildBoxList();

    // State that stays in force for every paint: round, smoothed points.
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CGLScatterGraph::BuildBoxList()
{
    glNewList(m_nBoxList, GL_COMPILE);
    glColor3f(0.7f, 0.7f, 0.7f);

    // The three axes through the minimum corner, 0.1 beyond the cube at both ends.
    glBegin(GL_LINES);
    glVertex3f(-0.6f, -0.5f, 0.5f), glVertex3f(0.6f, -0.5f, 0.5f);
    glVertex3f(-0.5f, -0.6f, 0.5f), glVertex3f(-0.5f, 0.6f, 0.5f);
    glVertex3f(-0.5f, -0.5f, 0.6f), glVertex3f(-0.5f, -0.5f, -0.6f);
    glEnd();

    // The other nine edges, dotted two pixels on, two off.
    glLineStipple(2, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    glVertex3f(-0.5f, 0.5f, 0.5f), glVertex3f(-0.5f, 0.5f, -0.5f), glVertex3f(-0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.5f, -0.5f, 0.5f), glVertex3f(0.5f, -0.5f, -0.5f), glVertex3f(-0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(-0.5f, 0.5f, 0.5f), glVertex3f(0.5f, 0.5f, 0.5f), glVertex3f(0.5f, -0.5f, 0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.5f, 0.5f, 0.5f), glVertex3f(0.5f, 0.5f, -0.5f), glVertex3f(0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(-0.5f, 0.5f, -0.5f), glVertex3f(0.5f, 0.5f, -0.5f);
    glEnd();
    glDisable(GL_LINE_STIPPLE);

    // Letters only if the glyph lists exist at this moment.
    DrawText3D(0.63f, -0.5f, 0.5f, "X");
    DrawText3D(-0.5f, 0.63f, 0.5f, "Y");
    DrawText3D(-0.5f, -0.5f, -0.63f, "Z");
    glEndList();
}

void CGLScatterGraph::ResizeGL(int cx, int cy)
{
    glViewport(0, 0, cx, cy);
    SetProjection(m_bPerspective);
}

void CGLScatterGraph::DrawScene()
{
    glPushMatrix();
    // Turned about the data's Y axis first, then tilted about the screen's X axis.
    glRotatef(m_fAngleX, 1.0f, 0.0f, 0.0f);
    glRotatef(m_fAngleY, 0.0f, 1.0f, 0.0f);
    if (m_nBoxList != 0)
        glCallList(m_nBoxList);
    // A size of 0 would be refused by the GL, which keeps the size used before.
    if (m_fPointSize > 0.0f)
        glPointSize(m_fPointSize);
    DrawPoints();
    glPopMatrix();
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
    m_bArraysDirty = true;
    update();
}

void CGLScatterGraph::DrawPoints()
{
    // Both arrays are needed: points without colours draw nothing.
    if (m_pPoints == nullptr || m_pColours == nullptr || m_nPoints <= 0)
        return;

    const float ranges[6] = {m_fMinX, m_fMaxX, m_fMinY, m_fMaxY, m_fMinZ, m_fMaxZ};
    if (m_bArraysDirty || m_nArrayPoints != m_nPoints || m_pArrayPoints != m_pPoints ||
        m_pArrayColours != m_pColours || std::memcmp(ranges, m_arrayRanges, sizeof ranges) != 0)
        RebuildArrays(ranges);
    if (m_drawOrder.empty())
        return;

    // One call for every point in range, in index order, from arrays made when
    // the data last changed; nothing is allocated here.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_cubeVertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_vertexColours.data());
    glDrawArrays(GL_POINTS, 0, GLsizei(m_drawOrder.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CGLScatterGraph::RebuildArrays(const float ranges[6])
{
    m_bArraysDirty = false;
    m_nArrayPoints = m_nPoints;
    m_pArrayPoints = m_pPoints;
    m_pArrayColours = m_pColours;
    std::memcpy(m_arrayRanges, ranges, sizeof m_arrayRanges);

    const AxisRange rx(m_fMinX, m_fMaxX), ry(m_fMinY, m_fMaxY), rz(m_fMinZ, m_fMaxZ);
    const std::size_t n = std::size_t(m_nPoints);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < n; ++i)
        drawn += AxisRange::InRange(m_pPoints[i], rx, ry, rz) ? 1 : 0;

    m_cubeVertices.resize(drawn * 3);
    m_vertexColours.resize(drawn);
    m_drawOrder.resize(drawn);
    std::size_t slot = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!AxisRange::InRange(m_pPoints[i], rx, ry, rz))
            continue;
        const PlotPoint c = AxisRange::MapToCube(m_pPoints[i], rx, ry, rz);
        m_cubeVertices[slot * 3] = c.x;
        m_cubeVertices[slot * 3 + 1] = c.y;
        m_cubeVertices[slot * 3 + 2] = c.z;
        // 0x00BBGGRR in memory is red, green, blue, 0: set the alpha byte.
        m_vertexColours[slot] = m_pColours[i] | 0xFF000000u;
        m_drawOrder[slot] = std::int32_t(i);
        ++slot;
    }
}
