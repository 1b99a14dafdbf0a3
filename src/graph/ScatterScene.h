#pragma once

#include "data/Colour.h"
#include "data/ColourLegend.h"
#include "data/PlotPoint.h"

#include <string>

// What one picture of the scatter plot shows: the points with their colours
// (owned by whoever holds the data), the three axis ranges, the point size and
// the view angles. Whatever else a picture may come to show (a colour legend,
// the names of the columns on the axes) belongs here too, so that the viewer
// and the batch forms keep drawing the same picture.
struct ScatterScene {
    const PlotPoint* points = nullptr;
    const COLORREF* colours = nullptr;
    int count = 0;
    float minX = 0.0f, maxX = 1.0f;
    float minY = 0.0f, maxY = 1.0f;
    float minZ = 0.0f, maxZ = 1.0f;
    float pointSize = 3.0f;
    float angleX = 10.0f;
    float angleY = -15.0f;
    // Names drawn beside the axis letters X, Y and Z (as text only); an empty
    // name draws nothing.
    std::string axisNames[3];
    // The colour legend, drawn in the lower right corner while legend.shown.
    ColourLegend legend;
};
