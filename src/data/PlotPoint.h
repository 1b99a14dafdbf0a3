#pragma once

// One displayed point: its values in the dimensions shown on X, Y and Z.
// Stored consecutively so that a whole array can be fed to OpenGL as vertices.
struct PlotPoint {
    float x;
    float y;
    float z;
};
static_assert(sizeof(PlotPoint) == 3 * sizeof(float));
