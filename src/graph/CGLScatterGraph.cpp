#include "graph/CGLScatterGraph.h"

#include "graph/AxisRange.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cfloat>
#include <cstring>
#include <unordered_map>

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
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { m_nBoxList = 0; },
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
    float maxX = -FLT_MAX, maxY = -FLT_MAX, maxZ = -FLT_MAX;
    float minX = FLT_MAX, minY = FLT_MAX, minZ = FLT_MAX;
    for (int i = 0; i < m_nPoints; ++i) {
        const PlotPoint& p = m_pPoints[i];
        // NaN compares false and never replaces a running end.
        if (p.x > maxX)
            maxX = p.x;
        if (p.x < minX)
            minX = p.x;
        if (p.y > maxY)
            maxY = p.y;
        if (p.y < minY)
            minY = p.y;
        if (p.z > maxZ)
            maxZ = p.z;
        if (p.z < minZ)
            minZ = p.z;
    }
    if (m_bAutoX) {
        m_fMaxX = AxisRange::RoundRangeUp(maxX);
        m_fMinX = AxisRange::RoundRangeDown(minX);
    }
    if (m_bAutoY) {
        m_fMaxY = AxisRange::RoundRangeUp(maxY);
        m_fMinY = AxisRange::RoundRangeDown(minY);
    }
    if (m_bAutoZ) {
        m_fMaxZ = AxisRange::RoundRangeUp(maxZ);
        m_fMinZ = AxisRange::RoundRangeDown(minZ);
    }
    update();
}

void CGLScatterGraph::PointsChanged()
{
    m_bBatchesDirty = true;
    update();
}

void CGLScatterGraph::DrawPoints()
{
    if (m_pPoints == nullptr || m_pColours == nullptr || m_nPoints <= 0)
        return;

    const float ranges[6] = {m_fMinX, m_fMaxX, m_fMinY, m_fMaxY, m_fMinZ, m_fMaxZ};
    if (m_bBatchesDirty || m_nPoints != m_nBatchPoints || m_pPoints != m_pBatchPoints ||
        m_pColours != m_pBatchColours || std::memcmp(ranges, m_batchRanges, sizeof ranges) != 0)
        RebuildBatches();
    if (m_batches.empty())
        return;

    // One call per colour over the prepared cube positions; nothing is allocated here.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_cubeVertices.data());
    for (const Batch& batch : m_batches) {
        glColor3f(GetRValue(batch.colour) / 255.0f, GetGValue(batch.colour) / 255.0f,
                  GetBValue(batch.colour) / 255.0f);
        glDrawArrays(GL_POINTS, batch.first, batch.count);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CGLScatterGraph::RebuildBatches()
{
    m_bBatchesDirty = false;
    m_nBatchPoints = m_nPoints;
    m_pBatchPoints = m_pPoints;
    m_pBatchColours = m_pColours;
    m_batchRanges[0] = m_fMinX, m_batchRanges[1] = m_fMaxX;
    m_batchRanges[2] = m_fMinY, m_batchRanges[3] = m_fMaxY;
    m_batchRanges[4] = m_fMinZ, m_batchRanges[5] = m_fMaxZ;

    const AxisRange rx(m_fMinX, m_fMaxX), ry(m_fMinY, m_fMaxY), rz(m_fMinZ, m_fMaxZ);
    const std::size_t n = std::size_t(m_nPoints);

    // First pass: which batch every drawn point joins (batches in order of their
    // colour's first appearance), and how many each batch holds.
    m_batches.clear();
    m_pointBatch.assign(n, -1);
    std::unordered_map<COLORREF, std::int32_t> batchOf;
    COLORREF lastColour = 0;
    std::int32_t lastBatch = -1;
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!AxisRange::InRange(m_pPoints[i], rx, ry, rz))
            continue;
        const COLORREF colour = m_pColours[i];
        if (lastBatch < 0 || colour != lastColour) {
            const auto [it, added] = batchOf.try_emplace(colour, std::int32_t(m_batches.size()));
            if (added)
                m_batches.push_back(Batch{colour, 0, 0});
            lastColour = colour;
            lastBatch = it->second;
        }
        m_pointBatch[i] = lastBatch;
        ++m_batches[std::size_t(lastBatch)].count;
        ++drawn;
    }
    std::int32_t first = 0;
    for (Batch& batch : m_batches) {
        batch.first = first;
        first += batch.count;
    }

    // Second pass: every drawn point's cube position into its batch's slice.
    m_cubeVertices.resize(drawn * 3);
    m_drawOrder.resize(drawn);
    std::vector<std::int32_t> next(m_batches.size());
    for (std::size_t b = 0; b < m_batches.size(); ++b)
        next[b] = m_batches[b].first;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t b = m_pointBatch[i];
        if (b < 0)
            continue;
        const std::size_t slot = std::size_t(next[std::size_t(b)]++);
        const PlotPoint c = AxisRange::MapToCube(m_pPoints[i], rx, ry, rz);
        m_cubeVertices[slot * 3] = c.x;
        m_cubeVertices[slot * 3 + 1] = c.y;
        m_cubeVertices[slot * 3 + 2] = c.z;
        m_drawOrder[slot] = std::int32_t(i);
    }
}
