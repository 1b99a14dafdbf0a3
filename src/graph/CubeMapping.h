#pragma once

#include "graph/AxisRange.h"

// The three axis ranges in the form a point pass applies them: the in-range
// test on the data's own floats, and the mapping into the drawing cube as one
// scale and offset per axis, which the pass folds into its matrix so that a
// point costs no mapping of its own.
//
// For a point in range, value * scale + offset is AxisRange::ToCube of it
// (Z negated, as AxisRange::MapToCube), computed in double: within a few
// units of the float's last place of the cube position. A zero span maps to
// 0 (scale and offset 0), and finite ends whose difference overflows single
// precision are no special case, since the scale is a double. Ends that are
// NaN hold no point; infinite ends map as ToCube maps them (a finite minimum
// with an infinite maximum puts every point at -0.5; an infinite minimum
// gives NaN, which every clip test fails, as OpenGL's does).
class CubeMapping {
public:
    CubeMapping(const AxisRange& x, const AxisRange& y, const AxisRange& z);

    // AxisRange::InRange of (x, y, z), bit for bit: both ends included, NaN fails.
    bool Inside(float x, float y, float z) const
    {
        return low[0] <= x && x <= high[0] && low[1] <= y && y <= high[1] && low[2] <= z && z <= high[2];
    }

    // dataToClip := cubeToClip (column-major, as glGetDoublev gives it) times
    // the mapping: a point's clip position straight from its values.
    void Fold(const double cubeToClip[16], double dataToClip[16]) const;

    float low[3];
    float high[3];
    double scale[3];
    double offset[3];
};
