#pragma once

#include "data/Colour.h"
#include "data/ColourLegend.h"
#include "data/PointColumns.h"

#include <cstddef>
#include <span>
#include <string>

// Whether an axis follows the data (autoscaling sets its ends) or keeps the
// ends it was given.
enum class AxisScaling { Fixed, Auto };

// Everything one picture of the scatter plot shows: the points with their
// colours (views of the table's columns and of a colour array, owned by
// whoever holds the data), the three axis
// ranges and whether each follows the data, the point size, the view angles,
// the projection, the background, the names beside the axis letters and the
// colour legend. The viewer's graph window holds one and changes it only
// through its operations; the batch forms build one from their options; the
// renderer, the level-of-detail picture key and every copy of the picture read
// this one value, so nothing has to be kept in step by hand.
struct ScatterScene {
    // The view a new graph, the "Default" view button and the batch forms start with.
    static constexpr float kDefaultAngleX = 10.0f;
    static constexpr float kDefaultAngleY = -15.0f;
    // The graph's own point size before the dialog gives it one, and the batch forms' default.
    static constexpr float kDefaultPointSize = 3.0f;
    static constexpr COLORREF kDefaultBackground = RGB(0, 0, 0);

    // One colour per point; the columns and the colours always have the same length.
    PointColumns m_points;
    std::span<const COLORREF> m_colours;

    float m_fMaxX = 1.0f, m_fMaxY = 1.0f, m_fMaxZ = 1.0f;
    float m_fMinX = 0.0f, m_fMinY = 0.0f, m_fMinZ = 0.0f;
    AxisScaling m_bAutoX = AxisScaling::Auto, m_bAutoY = AxisScaling::Auto, m_bAutoZ = AxisScaling::Auto;

    float m_fPointSize = kDefaultPointSize;
    float m_fAngleX = kDefaultAngleX;
    float m_fAngleY = kDefaultAngleY;
    bool m_bPerspective = false;
    COLORREF m_crBackground = kDefaultBackground;
    // The density view: each pixel shows how many points fall on it, at any
    // depth, in their mean colour (see DensityCounts), instead of the nearest
    // point; the legend then adds a bar of the counts.
    bool m_bDensity = false;

    // Names drawn after the axis letters X, Y and Z ("X: name"); an empty name draws nothing.
    std::string m_strAxisNames[3];
    // The colour legend, drawn in the lower right corner while m_legend.shown.
    ColourLegend m_legend;

    std::size_t PointCount() const { return m_points.size(); }
    bool HasPoints() const { return !m_points.empty(); }

    // The ends of axis 0, 1 or 2 (X, Y, Z) and whether it follows the data.
    float& Min(int axis) { return axis == 0 ? m_fMinX : axis == 1 ? m_fMinY : m_fMinZ; }
    float& Max(int axis) { return axis == 0 ? m_fMaxX : axis == 1 ? m_fMaxY : m_fMaxZ; }
    AxisScaling& Scaling(int axis) { return axis == 0 ? m_bAutoX : axis == 1 ? m_bAutoY : m_bAutoZ; }
    float Min(int axis) const { return const_cast<ScatterScene*>(this)->Min(axis); }
    float Max(int axis) const { return const_cast<ScatterScene*>(this)->Max(axis); }
    AxisScaling Scaling(int axis) const { return const_cast<ScatterScene*>(this)->Scaling(axis); }

    // True when both scenes give the same picture: every field but the
    // autoscale flags, which change the picture only through the ranges. The
    // points are compared by where they are, not by their values.
    bool SamePicture(const ScatterScene& other) const;
};
