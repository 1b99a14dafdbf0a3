#pragma once

#include "graph/CGLScatterGraph.h"
#include "graph/PointProjector.h"

#include <QPoint>

#include <cstdint>
#include <vector>

// The scatter graph with lasso selection and point picking.
//
// Where a selection stands: none open; open and recording the lasso (the next
// press starts it, or it is being drawn); open with its lasso drawn.
enum class SelectionState { Closed, Recording, Drawn };

// A selection opens with StartSelection (rotation stopped, the mode saved),
// records one lasso from the mouse and is used once by GetSelection (colouring)
// or ZoomToSelection; EndSelection closes it and gives the rotation back. With
// the rotation mode ROT_NONE and no lasso being drawn, a left click picks the
// nearest drawn point and reports it with PointClicked.
//
// Which points lie inside the lasso, or nearest a click, is decided from their
// window positions in the picture as it would be drawn now (ProjectDrawnPoints).
class CGLSelectableScatterGraph : public CGLScatterGraph {
    Q_OBJECT

public:
    // How ProjectDrawnPoints finds the window positions: by projecting the points
    // with the scene's matrices (fast), or by rendering the scene once in OpenGL
    // feedback mode, each point tagged with its index.
    enum class Projection { Direct, Feedback };

    explicit CGLSelectableScatterGraph(QWidget* parent = nullptr);
    ~CGLSelectableScatterGraph() override;

    // The base scene, then the lasso on top.
    void DrawScene() override;

    void OnLButtonDown(QPoint point) override;
    void OnMouseMove(QPoint point) override;
    void OnLButtonUp(QPoint point) override;

    // Opens a selection: lasso recording on, the rotation mode saved and set to
    // RotationMode::None (spin stopped). A second call while one is open only
    // turns recording on again.
    void StartSelection();
    // Drops the lasso and closes the selection, restoring the rotation mode saved
    // by StartSelection. With no selection open the rotation is left alone.
    void EndSelection();
    // From StartSelection to the end of the selection, whoever ended it (Cancel,
    // Zoom, or a selection used with a lasso too short to hold anything).
    bool IsSelectionOpen() const { return m_selection != SelectionState::Closed; }
    SelectionState Selection() const { return m_selection; }

    // The window position of every data point the scene draws now, each tagged
    // with its point index, in index order; points outside the axis ranges, with
    // a NaN coordinate or clipped by the view volume are absent. viewportHeight
    // receives H for turning window y (origin bottom left) into widget rows:
    // row = H - y - 1. False (drawn empty) without a context, or when the
    // feedback buffer overflowed or the feedback pass could not tag the points.
    // The feedback pass repaints afterwards, so neither the screen nor a copy of
    // the picture keeps the blank pass.
    bool ProjectDrawnPoints(std::vector<ProjectedPoint>& drawn, int& viewportHeight, Projection how);

    // flags[i] := 1 for each of the scene's points inside the lasso, 0 for the
    // others (one byte a point); returns how many are inside. A lasso of fewer
    // than three vertices ends the selection and returns 0 without writing flags.
    int GetSelection(std::uint8_t* flags);
    // Sets the three axis ranges (autoscale off) to the rounded extent of the
    // points inside the lasso and ends the selection. Ranges stay as they were
    // when nothing is inside; with fewer than three lasso vertices only the
    // selection ends. Returns 1.
    int ZoomToSelection();
    // The index of the drawn point nearest the framebuffer pixel (x, y), of equal
    // distances the lower index; -1 when no point is drawn.
    int PickPoint(int x, int y);

    // The lasso is black over a background with any byte of 128 or more, else white.
    static COLORREF LassoColour(COLORREF background);

    std::vector<QPoint> m_lasso; // vertices in framebuffer pixels, in the order drawn
    // The method GetSelection, ZoomToSelection and PickPoint use.
    Projection m_projection = Projection::Direct;

protected:
    // An open selection draws its lasso over the picture.
    bool DrawsOverPicture() const override;

signals:
    // A click picked the point with this index (counted from 0); emitted synchronously.
    void PointClicked(int index);
    // A lasso has been drawn.
    void LassoDone();

private:
    void DrawTaggedScene();
    void DrawLasso();
    bool ProjectDirectly(std::vector<ProjectedPoint>& drawn, int& viewportHeight);
    bool ProjectByFeedback(std::vector<ProjectedPoint>& drawn, int& viewportHeight);
    // The matrices and viewport the points are drawn in.
    void ViewOfPoints(double modelView[16], double projection[16], int viewport[4]);
    // Hands every drawn point, in index order, to visit(const ProjectedPoint&)
    // (as ProjectDrawnPoints with m_projection finds them); the direct
    // projection keeps none of them. False when the positions could not be found.
    template <class Visit> bool ForEachDrawn(int& viewportHeight, Visit&& visit);
    // The direct projection's walk: every point in range and in view, projected
    // in the view of the points now, without keeping them.
    template <class Visit> bool ForEachProjected(int& viewportHeight, Visit&& visit);
    // Hands the index of every point inside the lasso, in index order, to
    // inside(int); false when the positions could not be found.
    template <class Inside> bool ForEachInside(Inside&& inside);
    void DropLasso();
    bool HasPointsToDraw() const;

    SelectionState m_selection = SelectionState::Closed;
    RotationMode m_nSavedRotationMode = RotationMode::None;
    bool m_bTaggedPass = false; // the paint under way is the feedback pass
    // Gives the feedback pass's scratch array back when it grew beyond
    // kKeptScratch points: a table of millions would otherwise hold 16 bytes
    // a point after its first pick for as long as it is shown.
    void TrimScratch();
    static constexpr std::size_t kKeptScratch = std::size_t(1) << 20;

    // The points the feedback pass found, kept between commands: at a
    // million points, a fresh array would cost more in page faults than the
    // pass itself. The direct projection needs none.
    std::vector<ProjectedPoint> m_drawn;
};
