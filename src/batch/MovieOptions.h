#pragma once

#include "batch/CRenderOptions.h"
#include "movie/MovieAxis.h"
#include "platform/CPlatform.h"

#include <string>
#include <vector>

// The options of `kordane --movie OUT.avi`, parsed without any window: those
// of the movie properties dialog, the compressor, and every picture option of
// CRenderOptions (a width that a frame can hold as asked: a multiple of 4),
// plus at most one FILE. Their names, values, ranges and refusals are rows of
// CommandLineOptions; the defaults are the members below.
class MovieOptions {
public:
    int framesPer360 = 120;
    int framesPerSecond = 25;
    MovieAxis axis = MovieAxis::AngleY;
    VideoCompressor codec = VideoCompressor::Rle8;
    CRenderOptions render;

    bool Parse(const std::vector<std::string>& args, std::string& error);
};
