#pragma once

#include "data/Colour.h"

#include <cstddef>
#include <string>
#include <vector>

// The picture options of the batch renderers (`--snapshot`, `--movie`), parsed
// without any window: size, dimensions on the axes, view angles, projection,
// point size and background. Each option takes one value, either as the next
// argument or after "=" (`--size 800x600`, `--size=800x600`); the two
// switches take none.
//   --size WxH             1 to 8192 each; default 640x480
//   --dims X,Y,Z[,C]       dimensions from 1, colour index C from 0 (none); default 1,2,3,0
//   --angles AX,AY         degrees; default the graph's initial view 10,-15
//   --projection ortho|persp
//   --point-size N         0 to 9; default 3
//   --background RRGGBB    hexadecimal, an optional leading '#'; default 000000
//   --titles               the names of the dimensions beside the axis letters
//   --legend               the colour legend, when a colour index is chosen
// Errors are one line naming the option, for the caller to print before it exits with 2.
class CRenderOptions {
public:
    enum class Take { Taken, NotMine, Bad };

    int width = 640;
    int height = 480;
    int dimX = 1;
    int dimY = 2;
    int dimZ = 3;
    int dimColour = 0;
    bool dimsGiven = false;
    float angleX = 10.0f;
    float angleY = -15.0f;
    int perspective = 0;
    int pointSize = 3;
    COLORREF background = 0;
    bool titles = false;
    bool legend = false;
    std::string file; // empty: the built-in default data

    // If args[i] is one of the options above, stores its value, moves i past it
    // and returns Taken; NotMine leaves i alone; Bad sets error.
    Take TakeOption(const std::vector<std::string>& args, std::size_t& i, std::string& error);

    // The whole list: the options above and at most one FILE (anything not
    // starting with "--"). False with error set on the first problem.
    bool Parse(const std::vector<std::string>& args, std::string& error);

    // After the table is read: the chosen dimensions must exist in it (the
    // default ones are clamped to the table as the dialog does).
    bool FitDims(int dimCount, std::string& error);
};
