#pragma once

#include "batch/CommandLineOptions.h"
#include "data/Colour.h"
#include "view/ScatterScene.h"

#include <cstddef>
#include <string>
#include <vector>

// The picture options of the batch renderers (`--snapshot`, `--movie`), parsed
// without any window: size, dimensions on the axes, view angles, projection,
// point size, background, titles, legend and the density view. Their names, values, ranges and
// refusals are rows of CommandLineOptions; the defaults are the members below.
class CRenderOptions {
public:
    using Take = CommandLineOptions::Take;

    int width = 640;
    int height = 480;
    int dimX = 1;
    int dimY = 2;
    int dimZ = 3;
    int dimColour = 0;
    bool dimsGiven = false;
    // The graph's own start: the default view, point size and background.
    float angleX = ScatterScene::kDefaultAngleX;
    float angleY = ScatterScene::kDefaultAngleY;
    int perspective = 0;
    int pointSize = int(ScatterScene::kDefaultPointSize);
    COLORREF background = ScatterScene::kDefaultBackground;
    bool titles = false;
    bool legend = false;
    bool density = false;
    std::string file;    // empty: the built-in default data
    std::string dataset; // the table of an HDF5 file holding several ("/group/name"); empty: its only one

    // If args[i] is a picture option, stores its value, moves i past it and
    // returns Taken; NotMine leaves i alone; Bad sets error.
    Take TakeOption(const std::vector<std::string>& args, std::size_t& i, std::string& error);

    // The whole list after --snapshot's output name: picture options and at
    // most one FILE. False with error set on the first problem.
    bool Parse(const std::vector<std::string>& args, std::string& error);

    // After the table is read: the chosen dimensions must exist in it (the
    // default ones are clamped to the table as the dialog does).
    bool FitDims(int dimCount, std::string& error);
};
