#pragma once

#include "data/Colour.h"
#include "data/PlotPoint.h"
#include "view/CRotatableGLWnd.h"

#include <cstdint>
#include <vector>

// The 3-D scatter plot: a grey reference box with the axis letters, and every
// point inside the three axis ranges drawn as a round dot in its own colour.
// The dialog owns the point and colour arrays; the graph only reads them.
class CGLScatterGraph : public CRotatableGLWnd {
    Q_OBJECT

public:
    explicit CGLScatterGraph(QWidget* parent = nullptr);
    ~CGLScatterGraph() override;

    void InitGL() override;
    void ResizeGL(int cx, int cy) override;
    void DrawScene() override;

    // Recomputes the range of every autoscaled axis from the points (rounded
    // outward) and asks for a repaint; without points nothing changes.
    void AutoScale();
    // The point pass of DrawScene.
    void DrawPoints();
    // Tells the graph that the point or colour arrays (or their count) changed;
    // the colour batches are rebuilt at the next paint.
    void PointsChanged();

    // The index of every point the last point pass drew, in drawing order (the
    // points are drawn grouped by colour, not in index order).
    const std::vector<std::int32_t>& DrawOrder() const { return m_drawOrder; }

    float m_fMaxX = 1.0f, m_fMaxY = 1.0f, m_fMaxZ = 1.0f;
    float m_fMinX = 0.0f, m_fMinY = 0.0f, m_fMinZ = 0.0f;
    int m_bAutoX = 1, m_bAutoY = 1, m_bAutoZ = 1;
    int m_nPoints = 0;
    const PlotPoint* m_pPoints = nullptr;
    COLORREF* m_pColours = nullptr;
    unsigned int m_nBoxList = 0;
    float m_fPointSize = 3.0f;

private:
    struct Batch {
        COLORREF colour;
        std::int32_t first;
        std::int32_t count;
    };

    void BuildBoxList();
    void RebuildBatches();

    // The drawn points' cube positions grouped by colour, the batches over them,
    // and the state they were made from.
    std::vector<float> m_cubeVertices;
    std::vector<Batch> m_batches;
    std::vector<std::int32_t> m_drawOrder;
    std::vector<std::int32_t> m_pointBatch; // batch of each point, -1 when not drawn
    bool m_bBatchesDirty = true;
    int m_nBatchPoints = -1;
    const PlotPoint* m_pBatchPoints = nullptr;
    const COLORREF* m_pBatchColours = nullptr;
    float m_batchRanges[6] = {};
};
