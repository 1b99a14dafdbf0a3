#pragma once

#include "graph/ScatterScene.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Draws the scatter plot (the grey box with its axis letters, then every point
// inside the ranges as a round, smoothed dot in its own colour) with the
// fixed-function pipeline into whatever framebuffer is bound. It needs only a
// current compatibility-profile context: the GL window draws its scene with it,
// and the batch forms draw into a framebuffer object with no window at all.
//
// Every call expects the same context current. Init runs once per context;
// Release (with the context still current) gives back what Init made, and
// Forget drops the names when the context is already gone.
class ScatterSceneRenderer {
public:
    // Depth test, clear depth, the box list (with the letters when the glyph
    // lists at fontBase are ready) and the point smoothing and blending that
    // stay in force. The clear colour is the caller's.
    void Init(int fontBase, bool fontsReady);
    void Release();
    void Forget();

    // The box and the points in the view of scene, into the model-view matrix
    // (saved and restored), then the axis names and the legend when the scene
    // has them. The projection and the clear are the caller's.
    void DrawScene(const ScatterScene& scene);
    // The compiled box alone, in the current matrices (nothing before Init).
    void DrawBox() const;
    // The point pass: the first `limit` points in range, in index order, in one
    // call from arrays made when the data last changed (a smaller limit draws a
    // prefix of the same picture).
    void DrawPoints(const ScatterScene& scene, std::size_t limit = std::numeric_limits<std::size_t>::max());

    // The point or colour arrays (or their count) changed in place; the arrays
    // drawn from are rebuilt at the next pass. Range changes are noticed alone.
    void PointsChanged() { m_bArraysDirty = true; }

    // The index of every point the last point pass could draw, in drawing order.
    const std::vector<std::int32_t>& DrawOrder() const { return m_drawOrder; }
    unsigned int BoxList() const { return m_nBoxList; }

    // The legend's bar: kLegendLength pixels long (at most a third of the
    // viewport's width), kLegendThickness high, kLegendMargin pixels from the
    // right and bottom edges; its values and name above it.
    static constexpr int kLegendLength = 200;
    static constexpr int kLegendThickness = 10;
    static constexpr int kLegendMargin = 10;
    // The bar's left end and length in a viewport width pixels wide (length
    // below 2: no legend).
    static void LegendBar(int width, int& left, int& length);

private:
    void BuildBoxList(int fontBase, bool fontsReady);
    void DrawAxisNames(const ScatterScene& scene) const;
    void DrawLegend(const ColourLegend& legend) const;
    // Text at window pixel x, y (ortho projection set), and its width in pixels.
    void DrawPixelText(int x, int y, const std::string& text) const;
    static int TextWidth(const std::string& text);
    void RebuildArrays(const ScatterScene& scene, const float ranges[6]);

    unsigned int m_nBoxList = 0;
    int m_fontBase = 0;
    bool m_fontsReady = false;
    // What the point pass hands to OpenGL: the cube positions and RGBA colours
    // of the points in range, and the point index of each; made from the state
    // kept beside them.
    std::vector<float> m_cubeVertices;
    std::vector<std::uint32_t> m_vertexColours;
    std::vector<std::int32_t> m_drawOrder;
    bool m_bArraysDirty = true;
    int m_nArrayPoints = -1;
    const PlotPoint* m_pArrayPoints = nullptr;
    const COLORREF* m_pArrayColours = nullptr;
    float m_arrayRanges[6] = {};
};
