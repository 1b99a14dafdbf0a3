/*
 * Runs a table of argument lists through MovieOptions::Parse and compares the outcome with what
 * each row expects. An accepted row is judged by the parsed fields, a refused row by its complete
 * error message. Picture options such as --size and the data file land in the nested render
 * member, so the table also covers how movie and picture options mix in one command line.
 */
#include "batch/MovieOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieOptions, ParsesTheMovieAndPictureOptions)
{
    // A row may stop after any member, and the initialisers here fill in the rest. They therefore
    // double as the expected defaults: the row with no arguments demands 120 frames, 25 fps,
    // AngleY, Rle8, no file and width 640.
    struct Row {
        std::vector<std::string> args;
        const char* error; // nullptr: accepted
        int frames = 120, fps = 25;
        MovieAxis axis = MovieAxis::AngleY;
        VideoCompressor codec = VideoCompressor::Rle8;
        std::string file = "";
        int width = 640;
    };
    // Both ends of the ranges are tried from either side: 10 and 1440 frames pass while 9 and 1441
    // fail, and 4 and 60 fps pass while 3 and 61 fail. Width 8190 is within 8192 but is 4 * 2047 +
    // 2, so it is refused. Width 0 fails the plain range check first and gets the shorter message.
    const Row rows[] = {
        {{}, nullptr},
        {{"--frames", "10", "--fps", "4"}, nullptr, 10, 4},
        {{"--frames=1440", "--fps=60", "--axis=z", "--codec=raw"},
         nullptr,
         1440,
         60,
         MovieAxis::AngleX,
         VideoCompressor::FullFrames},
        {{"--axis", "y", "--codec", "rle8", "data.txt", "--size", "800x600"},
         nullptr,
         120,
         25,
         MovieAxis::AngleY,
         VideoCompressor::Rle8,
         "data.txt",
         800},
        {{"--frames", "9"}, "kordane: bad value for --frames: '9' (expected an integer from 10 to 1440)"},
        {{"--frames", "1441"},
         "kordane: bad value for --frames: '1441' (expected an integer from 10 to 1440)"},
        {{"--frames", "12.5"},
         "kordane: bad value for --frames: '12.5' (expected an integer from 10 to 1440)"},
        {{"--fps", "3"}, "kordane: bad value for --fps: '3' (expected an integer from 4 to 60)"},
        {{"--fps=61"}, "kordane: bad value for --fps: '61' (expected an integer from 4 to 60)"},
        {{"--fps="}, "kordane: bad value for --fps: '' (expected an integer from 4 to 60)"},
        {{"--axis", "x"}, "kordane: bad value for --axis: 'x' (expected y or z)"},
        {{"--codec", "h264"}, "kordane: bad value for --codec: 'h264' (expected raw or rle8)"},
        {{"--frames"}, "kordane: --frames needs a value"},
        {{"--loop"}, "kordane: unknown option --loop"},
        {{"a.txt", "b.txt"}, "kordane: more than one FILE: b.txt"},
        {{"--size", "0x5"}, "kordane: bad value for --size: '0x5' (expected WxH, each 1 to 8192)"},
        // A frame's width is a multiple of 4: any other is refused, not rounded.
        {{"--size=8x10"}, nullptr, 120, 25, MovieAxis::AngleY, VideoCompressor::Rle8, "", 8},
        {{"--size", "7x10"},
         "kordane: bad value for --size: '7x10' (expected WxH, each 1 to 8192, and for a movie a width that "
         "is a "
         "multiple of 4)"},
        {{"--size", "2x10"},
         "kordane: bad value for --size: '2x10' (expected WxH, each 1 to 8192, and for a movie a width that "
         "is a "
         "multiple of 4)"},
        {{"--size", "8190x10"},
         "kordane: bad value for --size: '8190x10' (expected WxH, each 1 to 8192, and for a movie a width "
         "that is "
         "a multiple of 4)"},
        {{"--size=8192x1"}, nullptr, 120, 25, MovieAxis::AngleY, VideoCompressor::Rle8, "", 8192},
        {{"--titles=1"}, "kordane: --titles takes no value"},
        {{"a\nb.txt", "c\td.txt"}, "kordane: more than one FILE: 'c\\td.txt'"},
        {{"--axis", "\n"}, "kordane: bad value for --axis: '\\n' (expected y or z)"},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const auto& a : row.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        // Fresh for every row, so a value parsed from one row cannot satisfy the next.
        MovieOptions options;
        std::string error;
        const bool ok = options.Parse(row.args, error);
        if (row.error) {
            EXPECT_FALSE(ok);
            // Equality pins the quoting too: b.txt is shown bare, but a name holding a tab is
            // quoted with the tab spelled out.
            EXPECT_EQ(error, row.error);
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(options.framesPer360, row.frames);
        EXPECT_EQ(options.framesPerSecond, row.fps);
        EXPECT_EQ(options.axis, row.axis);
        EXPECT_EQ(options.codec, row.codec);
        EXPECT_EQ(options.render.file, row.file);
        EXPECT_EQ(options.render.width, row.width);
    }
}

} // namespace
