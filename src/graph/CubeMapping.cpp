/*
 * Reduces three axis ranges to a scale and offset per axis and multiplies them into a matrix.
 */
#include "graph/CubeMapping.h"

CubeMapping::CubeMapping(const AxisRange& x, const AxisRange& y, const AxisRange& z)
{
    const AxisRange* axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a) {
        const AxisRange& r = *axes[a];
        low[a] = r.min;
        high[a] = r.max;
        if (r.span == 0.0f) {
            scale[a] = 0.0;
            offset[a] = 0.0;
        } else {
            const double span = double(r.max) - double(r.min);
            scale[a] = 1.0 / span;
            // For a range of 10 to 30 the scale is 0.05 and the offset -1, so 10 maps to -0.5 and
            // 30 to 0.5.
            offset[a] = -double(r.min) / span - 0.5;
        }
    }
    // Larger Z lies further into the screen.
    scale[2] = -scale[2];
    offset[2] = -offset[2];
}

void CubeMapping::Fold(const double m[16], double out[16]) const
{
    for (int row = 0; row < 4; ++row) {
        for (int axis = 0; axis < 3; ++axis)
            out[axis * 4 + row] = m[axis * 4 + row] * scale[axis];
        // The offsets are in cube units, so they multiply the unscaled columns of m; out must
        // therefore be a different array.
        out[12 + row] = m[12 + row] + m[row] * offset[0] + m[4 + row] * offset[1] + m[8 + row] * offset[2];
    }
}
