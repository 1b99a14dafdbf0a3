#pragma once

#include "data/Colour.h"
#include "data/PlotPoint.h"
#include "graph/ScatterScene.h"
#include "graph/ScatterSceneRenderer.h"
#include "view/CRotatableGLWnd.h"

#include <cstdint>
#include <string>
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
    // the vertex and colour arrays it draws from are rebuilt at the next paint.
    // Changes of the six range ends are noticed without it.
    void PointsChanged();

    // The index of every point the last point pass drew, in drawing order
    // (index order, only the points inside the ranges).
    const std::vector<std::int32_t>& DrawOrder() const { return m_renderer.DrawOrder(); }
    // The picture the members below describe.
    ScatterScene Scene() const;

    float m_fMaxX = 1.0f, m_fMaxY = 1.0f, m_fMaxZ = 1.0f;
    float m_fMinX = 0.0f, m_fMinY = 0.0f, m_fMinZ = 0.0f;
    int m_bAutoX = 1, m_bAutoY = 1, m_bAutoZ = 1;
    int m_nPoints = 0;
    const PlotPoint* m_pPoints = nullptr;
    const COLORREF* m_pColours = nullptr;
    float m_fPointSize = 3.0f;
    // Shown only when set: names beside the axis letters (empty: none), and
    // the colour legend (while m_legend.shown).
    std::string m_strAxisNames[3];
    ColourLegend m_legend;

protected:
    // Draws the box and the points; lives as long as the graph, its GL names
    // as long as the context.
    ScatterSceneRenderer m_renderer;
};
