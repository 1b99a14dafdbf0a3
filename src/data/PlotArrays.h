#pragma once

#include "data/Colour.h"
#include "data/FeatureTable.h"
#include "data/PlotPoint.h"

// The window-free half of the dialog's data operations: the built-in default
// table, the spin positions a new table starts with, and the filling of the
// display arrays from the table. The dialog owns the arrays and does the
// hand-over to the graph and the spin controls.
class PlotArrays {
public:
    // Dimensions shown on X, Y, Z (1..D) and the colour index (0..D, 0 = none).
    struct Positions {
        int x = 1;
        int y = 2;
        int z = 3;
        int colour = 0;
    };

    static constexpr int kDefaultDims = 3;
    static constexpr int kDefaultPoints = 4;
    static constexpr COLORREF kRed = 0x0000FF;
    static const COLORREF kDefaultColours[kDefaultPoints];

    // Allocates and fills the 3 x 4 built-in table; false if memory ran out.
    static bool FillDefaultTable(FeatureTable& table);

    // X 1; Y 2 (1 when D = 1); Z 3, 2 when D = 2, 1 when D = 1; colour 0.
    static Positions DefaultPositions(int dimCount);

    // Clamps a dimension position into 1..D (axes) or 0..D (colour).
    static int ClampAxis(int position, int dimCount);
    static int ClampColour(int position, int dimCount);

    // points[i] := (column px-1, column py-1, column pz-1) of point i, for every
    // point the columns hold (columns.PointCount(), none while the table is
    // empty); positions outside 1..D are clamped first.
    static void FillPlotPoints(const FeatureTable& table, int px, int py, int pz, PlotPoint* points);

    // colours[i] := the colour-scale entry of point i in dimension c, or red for
    // every point when c is 0, for every point the columns hold (none while
    // the table is empty).
    static void FillColours(const FeatureTable& table, int c, COLORREF* colours);
};
