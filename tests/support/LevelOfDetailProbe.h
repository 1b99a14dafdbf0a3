#pragma once

#include "graph/CGLScatterGraph.h"

#include <cstddef>

// What the level-of-detail tests watch of a graph at work: what each paint
// drew, and the budget and rest delay they set small to make a small table
// behave like a large one.
class LevelOfDetailProbe {
public:
    explicit LevelOfDetailProbe(CGLScatterGraph& graph) : m_graph(graph) {}

    CGLScatterGraph::Detail LastDetail() const { return m_graph.m_lastDetail; }
    // The points the last paint handed to OpenGL.
    std::size_t LastPaintPoints() const { return m_graph.m_nLastPaintPoints; }
    // True when the picture on the screen shows every point of the current view.
    bool PictureComplete() { return m_graph.PictureComplete(); }
    // The time one frame (or one step of a picture) may take, in milliseconds.
    void SetFrameBudget(double ms)
    {
        m_graph.m_budget.SetBudgetMs(ms);
        m_graph.m_partBudget.SetBudgetMs(ms);
    }
    void SetRestDelay(int ms) { m_graph.m_nRestDelay = ms; }

private:
    CGLScatterGraph& m_graph;
};
