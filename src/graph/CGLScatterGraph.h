#pragma once

#include "data/Colour.h"
#include "data/PointColumns.h"
#include "graph/DetailBudget.h"
#include "graph/DetailPlanner.h"
#include "graph/KeptPicture.h"
#include "graph/ScatterSceneRenderer.h"
#include "view/CRotatableGLWnd.h"
#include "view/ScatterScene.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The 3-D scatter plot: a grey reference box with the axis letters, and every
// point inside the three axis ranges drawn as a round dot in its own colour.
// The dialog owns the table's columns and the colours; the graph only reads them.
//
// Level of detail. A table whose picture takes longer than the frame budget
// (about 40 ms) is drawn in two ways on the screen. While the view moves (a
// drag, a spin, or less than m_nRestDelay since it last turned) a paint shows
// a stable representative part of the points in range, as many as the budget
// allows by the measured cost of earlier frames. Once the view rests, every
// point is drawn, in index order, in steps of about the budget each, one step a
// turn of the event loop and each step shown, so input is answered between the
// steps; anything that changes the picture starts it again. The finished
// picture is kept, so a lasso is drawn over it without drawing the points
// again. Tables that fit the budget are always drawn whole, and so is every
// picture asked for with PaintNow (copies, movies, batch pictures, the
// projection pass).
class CGLScatterGraph : public CRotatableGLWnd {
    Q_OBJECT

public:
    explicit CGLScatterGraph(QWidget* parent = nullptr);
    ~CGLScatterGraph() override;

    void InitGL() override;
    void ResizeGL(int cx, int cy) override;
    void DrawScene() override;

    // Shows these points in these colours (one colour per point; columns and
    // colours of different lengths show nothing). The graph only reads them:
    // whoever owns them hands the graph new views (or empty ones) before the
    // columns or colours change size or go.
    void SetPoints(const PointColumns& points, std::span<const COLORREF> colours);
    // Tells the graph that the values of the points or colours it shows
    // changed in place.
    void PointsChanged();

    // The ends of axis 0, 1 or 2 (X, Y, Z), as given: no test of one against
    // the other, the autoscale flag left as it is.
    void SetRange(int axis, float minimum, float maximum);
    void SetRangeEnd(int axis, bool maximum, float value);
    // Whether AutoScale sets the ends of axis 0, 1 or 2.
    void SetScaling(int axis, AxisScaling scaling);
    // Recomputes the range of every autoscaled axis from the points (rounded
    // outward) and asks for a repaint; without points nothing changes.
    void AutoScale();
    void SetPointSize(float size);
    // The density view on or off (see ScatterScene::m_bDensity).
    void SetDensity(bool on);
    void HoldPictureScale(bool hold) override;
    // The names beside the axis letters (empty: none) and the colour legend
    // (drawn while legend.shown).
    void SetAxisNames(const std::string (&names)[3]);
    void SetLegend(const ColourLegend& legend);

    // The point pass of DrawScene.
    void DrawPoints();

    // The index of every point a full point pass draws, in drawing order
    // (index order, only the points inside the ranges).
    std::vector<std::int32_t> DrawOrder() const { return m_renderer.DrawOrder(); }

    // What a paint drew of the points.
    enum class Detail {
        Whole, // every point, at once
        Part,  // a representative part: the view moves
        Step,  // a step of the whole picture; later steps follow
        Kept,  // the finished picture, put back from the copy kept of it
    };
    static constexpr std::size_t kAlwaysWhole = DetailPlanner::kAlwaysWhole;

protected:
    bool KeepsPicture() override;
    // True while something is drawn over the picture that the next paint must
    // not find in the framebuffer (a lasso): steps and the finished picture are
    // then kept and put back rather than added to.
    virtual bool DrawsOverPicture() const { return false; }

    // Draws the box and the points; lives as long as the graph, its GL names
    // as long as the context.
    ScatterSceneRenderer m_renderer;

private:
    // The tests watch the level of detail at work (what each paint drew, the
    // budget and the rest delay) through this; the program never does.
    friend class LevelOfDetailProbe;

    // Everything a picture depends on; a change starts the picture afresh.
    struct PictureKey {
        ScatterScene scene;
        int width = 0, height = 0;
        unsigned int generation = 0;
        bool operator==(const PictureKey& other) const;
    };
    // A change of the scene: a picture drawn in steps starts again.
    void SceneChanged();
    using Plan = DetailPlanner::Plan;

    std::size_t PreparePoints();
    PictureKey CurrentKey() const;
    // Notes a turn of the view since the last paint; true while it moves.
    bool ViewMoving();
    Plan ChoosePlan();
    bool PictureComplete();
    // Draws points from..from+count-1 with glFinish and records the cost.
    std::size_t TimedRun(std::size_t from, std::size_t count);
    void DrawPlannedPoints(Plan plan);

    // What runs of points in the table's order cost (whole pictures and
    // their steps), and what a moving view's part costs, its points gathered
    // from all over the table: each learns from its own frames, so the steps
    // after a spin start at their own size instead of growing from the part's.
    DetailBudget m_budget;
    DetailBudget m_partBudget;
    KeptPicture m_kept;
    QTimer m_restTimer;
    // How long the view must rest before every point is drawn, in milliseconds.
    int m_nRestDelay = 300;
    unsigned int m_nGeneration = 0;

    Plan m_plan = Plan::Whole;
    Detail m_lastDetail = Detail::Whole;
    std::size_t m_nLastPaintPoints = 0;
    // The picture the framebuffer holds: its key, how far it is drawn, and
    // whether nothing else was drawn over it since.
    PictureKey m_pictureKey;
    bool m_bPictureValid = false;
    std::size_t m_nPictureNext = 0;
    bool m_bFramebufferClean = false;
    // The kept copy: of m_pictureKey up to m_nKeptNext.
    bool m_bKeptValid = false;
    std::size_t m_nKeptNext = 0;
    // The angles of the last paint and when they last changed, and whether
    // the view was spinning then.
    float m_lastAngleX = 0, m_lastAngleY = 0;
    std::chrono::steady_clock::time_point m_lastTurn;
    bool m_bWasSpinning = false;
};
