#pragma once

class CGLSelectableScatterGraph;
class CKordaneDlg;
class PlotBinding;
class PlotData;

// The Selection group of the main window: Make (and Cancel), Zoom, Colour
// sel, the "On click" list and what a click on a point then does. The graph
// owns the selection; the group and the rotation radios follow it.
class SelectionActions {
public:
    // window is the dialog whose fields and controls the group shows; graph
    // is its graph pointer, read at each call.
    SelectionActions(CKordaneDlg& window, PlotData& data, CGLSelectableScatterGraph* const& graph,
                     PlotBinding& binding);

    void OnMake();
    // Zooms to the open selection and ends it; without one, nothing.
    void OnZoom();
    // Colours the points inside the lasso in the selection colour.
    void OnColourSel();
    // A click that picked point index (from 0): what the click action says.
    void OnPointClicked(int index);
    void OnClickActionChanged();

    // True while a selection is open.
    bool Selecting() const;

private:
    // "Cancel" and no rotation while a selection is open, "Make" and the
    // rotation chosen before it once it has ended. Called after each start or
    // end of one.
    void ShowSelectionState();

    CKordaneDlg& m_window;
    PlotData& m_data;
    CGLSelectableScatterGraph* const& m_graph;
    PlotBinding& m_binding;
};
