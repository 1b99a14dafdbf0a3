#pragma once

#include "graph/DensityPass.h"
#include "graph/ScatterPointArrays.h"
#include "graph/SoftwarePointPass.h"
#include "view/ScatterScene.h"

#include <cstddef>
#include <cstdint>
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
    // The view of scene (its rotation, then its point size) applied to the
    // current model-view matrix, which the caller saves and restores.
    static void ApplyView(const ScatterScene& scene);
    // The rotation alone: the one transform from the data's cube to the view.
    static void ApplyRotation(const ScatterScene& scene);
    // The compiled box alone, in the current matrices (nothing before Init).
    void DrawBox() const;
    // The point pass: every point in range, in index order, straight from the
    // scene's columns.
    void DrawPoints(const ScatterScene& scene);

    // The pieces of a point pass, for a picture drawn in steps or in part
    // (see ScatterPointArrays). PreparePoints takes the scene's points and ranges
    // (no GL needed) and returns how many points a full pass hands over; a
    // run draws points first .. first + count - 1 of the full pass, and the
    // runs of a pass, drawn in order, give exactly the full pass's picture; a
    // part draws a stable representative part of about wanted points. Both
    // return the number of points handed over.
    std::size_t PreparePoints(const ScatterScene& scene);
    std::size_t DrawPointRun(const ScatterScene& scene, std::size_t first, std::size_t count);
    std::size_t DrawPointPart(const ScatterScene& scene, std::size_t wanted);
    // Chooses the part DrawPointPart of wanted points draws, if it is not
    // chosen yet (no GL needed): the choice, made again only when the size,
    // the points or the ranges change, can then be kept out of a frame's timing.
    void PreparePart(const ScatterScene& scene, std::size_t wanted);

    // The point or colour arrays (or their count) changed in place; the arrays
    // drawn from are rebuilt at the next pass. Range changes are noticed alone.
    void PointsChanged() { m_arrays.Invalidate(); }

    // The index of every point a full point pass draws, in drawing order.
    std::vector<std::int32_t> DrawOrder() const { return m_arrays.DrawOrder(); }
    unsigned int BoxList() const { return m_nBoxList; }
    // True when the last pass had points but no memory for the buffer OpenGL
    // draws them from, so drew none of them (the box and the texts still are).
    bool PointsShort() const { return m_arrays.Short(); }
    // True when the points are drawn on the processor (see SoftwarePointPass),
    // as decided by Init for its context.
    bool SoftwarePoints() const { return m_bSoftwarePoints; }

    // The names after the axis letters ("X: name", in the view's model-view
    // matrix), and the colour legend in window pixels over everything drawn;
    // each draws nothing when the scene has none. Names and the legend's title
    // are cut with an ellipsis where they would pass the view's right edge
    // (the legend's: its right margin).
    void DrawAxisNames(const ScatterScene& scene) const;
    void DrawLegend(const ColourLegend& legend) const;
    // The density view's count bar (1 .. the top of the last picture),
    // beside the colour legend, when the scene is in the density view and
    // its legend was asked for.
    void DrawCountBar(const ScatterScene& scene) const;
    // The colour legend and the count bar.
    void DrawLegends(const ScatterScene& scene) const;

    // The density view's scale top: by default each complete picture is
    // mapped under its own largest count, and a part drawn while the view
    // moves under the top of the last complete picture. Held, the first
    // picture's top stays for every later one (a movie), until released.
    void HoldDensityTop(bool hold);
    // The top the last density picture was shown under (0 before any).
    double DensityTop() const { return m_densityShownTop; }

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
    // UTF-8 text at window pixel x, y (ortho projection set), and its width in
    // pixels as drawn.
    void DrawPixelText(int x, int y, const std::string& text) const;
    static int TextWidth(const std::string& text);
    std::size_t DrawSlice(const ScatterPointArrays::Slice& slice);
    // The density view's halves of DrawPointRun and DrawPointPart.
    std::size_t CountRun(const ScatterScene& scene, std::size_t first, std::size_t count);
    std::size_t CountPart(const ScatterScene& scene, std::size_t wanted);
    // Maps the counts under top and draws the box and the axis names over them.
    void ShowDensity(const ScatterScene& scene, double top, double scale);
    // True outside a feedback or selection pass, which record points as OpenGL draws them.
    static bool Rendering();

    unsigned int m_nBoxList = 0;
    int m_fontBase = 0;
    bool m_fontsReady = false;
    ScatterPointArrays m_arrays;
    bool m_bSoftwarePoints = false;
    SoftwarePointPass m_software;

    DensityPass m_density;
    // The next point of the full pass the counts lack (npos: they hold a part).
    std::size_t m_densityNext = 0;
    // The top of the last complete density picture, the top held, and the
    // top the last picture was shown under.
    double m_densityWholeTop = 0.0;
    bool m_bHoldDensityTop = false;
    double m_densityHeldTop = 0.0;
    double m_densityShownTop = 0.0;
};
