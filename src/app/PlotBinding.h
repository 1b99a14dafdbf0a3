#pragma once

#include <functional>

class CGLSelectableScatterGraph;
class CKordaneDlg;
class CSettings;
class PlotData;

// The main window's binding of its data to the graph: hands the graph what
// PlotData holds (the points, their colours, the axis names and the legend),
// has it scale the axes, and shows on the window's controls what data and
// graph then hold (the dimension spins and their tips, the six range edits).
// The one place a change of the data becomes a change of the picture. Works
// without a graph (before it is made): the controls are then shown alone.
class PlotBinding {
public:
    // window is the dialog whose controls show the data; graph is its graph
    // pointer, read at each call since the graph is made after the binding.
    PlotBinding(CKordaneDlg& window, PlotData& data, CGLSelectableScatterGraph* const& graph,
                const CSettings& settings);

    // Called after every change that may have added or undone a step of the
    // colour history, so that the Undo and Redo commands follow it.
    std::function<void()> m_historyChanged;

    // The data held go; the graph holds empty views.
    void ReleaseData();
    // The built-in default data, shown and autoscaled.
    void SetDefaultData();
    // Hands the graph views of the data's points and colours (empty ones while
    // no data are held): the one place the graph learns of them.
    void ShowPoints();
    // Hands the data to the graph, shows its counts and dimensions and
    // autoscales: one exchange, one scan of the points.
    void ShowData();
    // After a change of the points' colours: the graph, the colour spin, its
    // tip and the legend follow the data.
    void ShowColours();
    // Shows dimensions x, y, z on the axes and autoscales; colours stay. An
    // invalid choice changes nothing.
    void UpdatePlotPoints(int x, int y, int z);
    // Colours the points from dimension c (0: all red).
    void UpdatePointColours(int c);
    // A dimension spin moved to position: that one dimension is chosen anew.
    void ChooseDimension(int spinId, int position);

    // The autoscale boxes as the window's fields hold them into the graph,
    // then one rescale, the ranges shown and their edits locked or unlocked.
    void Autoscale();
    // The range edit of axis (0..2 for X, Y, Z) as its field holds it, into
    // the graph unchanged: no autoscale, no test against the other end.
    void SetRangeEnd(int axis, bool maximum);
    // Every axis keeps the range it has now: the boxes are unticked.
    void FixRanges();
    // The names beside the axis letters and the colour legend, each only
    // while its toggle is on; the spins' tips name their dimensions likewise.
    void ShowNamesAndLegend();
    void ShowDimensionTips();

private:
    void AutoscaleAll();
    // The graph's six range ends into the edits, each pair locked while its
    // axis is autoscaled.
    void ShowRanges();
    void HistoryChanged() const;

    CKordaneDlg& m_window;
    PlotData& m_data;
    CGLSelectableScatterGraph* const& m_graph;
    const CSettings& m_settings;
};
