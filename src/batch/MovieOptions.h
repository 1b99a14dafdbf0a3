#pragma once

#include "batch/CRenderOptions.h"
#include "movie/MovieAxis.h"
#include "platform/CPlatform.h"

#include <string>
#include <vector>

// The options of `kordane --movie OUT.avi`, parsed without any window: those
// of the movie properties dialog, the compressor, and every picture option of
// CRenderOptions, plus at most one FILE. Each option takes one value, as the
// next argument or after "=".
//   --frames N        frames in one full turn, 10 to 1440; default 120
//   --fps F           frames per second, 4 to 60; default 25
//   --axis y|z        turn about Y, or (z) the axis of the "Auto X" spin; default y
//   --codec raw|rle8  uncompressed 8-bit frames or run-length encoded; default rle8
// Errors are one line naming the option, for the caller to print before it exits with 2.
class MovieOptions {
public:
    int framesPer360 = 120;
    int framesPerSecond = 25;
    MovieAxis axis = MovieAxis::AngleY;
    VideoCompressor codec = VideoCompressor::Rle8;
    CRenderOptions render;

    bool Parse(const std::vector<std::string>& args, std::string& error);
};
