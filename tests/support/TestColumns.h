#pragma once

#include "data/PlotPoint.h"
#include "data/PointColumns.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

// Points a test writes one by one, kept as the three columns a graph shows
// (PointColumns views them). The views stay valid until the points change.
class TestColumns {
public:
    TestColumns() = default;
    TestColumns(std::initializer_list<PlotPoint> points) { assign(points.begin(), points.end()); }
    TestColumns(const std::vector<PlotPoint>& points) { assign(points.begin(), points.end()); }
    TestColumns& operator=(std::initializer_list<PlotPoint> points)
    {
        assign(points.begin(), points.end());
        return *this;
    }

    template <class It> void assign(It begin, It end)
    {
        clear();
        for (It it = begin; it != end; ++it)
            push_back(*it);
    }
    void push_back(const PlotPoint& p)
    {
        m_x.push_back(p.x);
        m_y.push_back(p.y);
        m_z.push_back(p.z);
    }
    void clear() { m_x.clear(), m_y.clear(), m_z.clear(); }
    void reserve(std::size_t n) { m_x.reserve(n), m_y.reserve(n), m_z.reserve(n); }
    std::size_t size() const { return m_x.size(); }
    bool empty() const { return m_x.empty(); }
    PlotPoint operator[](std::size_t i) const { return {m_x[i], m_y[i], m_z[i]}; }

    PointColumns View() const { return {m_x, m_y, m_z}; }
    operator PointColumns() const { return View(); }
    PointColumns first(std::size_t n) const { return View().first(n); }

    std::vector<float>& X() { return m_x; }
    std::vector<float>& Y() { return m_y; }
    std::vector<float>& Z() { return m_z; }

private:
    std::vector<float> m_x, m_y, m_z;
};

// The points of columns one by one: a copy a test can keep and compare with.
inline std::vector<PlotPoint> ToPoints(const PointColumns& columns)
{
    std::vector<PlotPoint> points;
    for (std::size_t i = 0; i < columns.size(); ++i)
        points.push_back(columns[i]);
    return points;
}
