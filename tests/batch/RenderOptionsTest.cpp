/*
 * Exercises CRenderOptions at three levels: Parse on a whole argument list, TakeOption on a single
 * position of a list that another parser shares, and FitDims, which holds the chosen dimensions
 * against a table's column count. Parsing comes before fitting, because FitDims treats dimensions
 * given by the user differently from defaults. Refusals are checked by a fragment of their
 * message, not by the whole text.
 */
#include "batch/CRenderOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected values after error are compared only when ok is true, which is why refused rows
// fill them with zeros.
struct OptionsRow {
    std::vector<std::string> args;
    bool ok;
    std::string error; // part of the message when !ok
    int width, height;
    int dims[4];
    float angleX, angleY;
    int perspective, pointSize;
    COLORREF background;
    std::string file;
};

// The first row fixes the defaults, and later rows show that options not given keep them.
// Dimensions count from 1 and may repeat; a fourth one is optional and stays 0 when left out, as
// in 1,1,1 giving {1, 1, 1, 0}. Background digits are read as red, green, blue with or without a
// leading #, so FF8000 is RGB(0xFF, 0x80, 0x00). Point sizes 0 and 9 pass, while 10 and 2.5 are
// refused.
const OptionsRow kRows[] = {
    {{}, true, "", 640, 480, {1, 2, 3, 0}, 10.0f, -15.0f, 0, 3, 0, ""},
    {{"data.txt"}, true, "", 640, 480, {1, 2, 3, 0}, 10.0f, -15.0f, 0, 3, 0, "data.txt"},
    {{"--size", "800x600", "--dims", "2,3,1,4", "--angles", "0,-90", "--projection", "persp", "--point-size",
      "9", "--background", "FF8000", "f"},
     true,
     "",
     800,
     600,
     {2, 3, 1, 4},
     0.0f,
     -90.0f,
     1,
     9,
     RGB(0xFF, 0x80, 0x00),
     "f"},
    {{"--size=1x8192", "--background=#0000ff", "--dims=1,1,1", "--point-size=0", "--projection=ortho"},
     true,
     "",
     1,
     8192,
     {1, 1, 1, 0},
     10.0f,
     -15.0f,
     0,
     0,
     RGB(0, 0, 255),
     ""},
    // Errors: one line naming the option.
    {{"--size", "800"}, false, "--size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--size", "0x10"}, false, "--size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--size", "8193x10"}, false, "--size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--size", "10x10x"}, false, "--size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--size"}, false, "--size needs a value", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--dims", "1,2"}, false, "--dims", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--dims", "0,1,2"}, false, "--dims", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--dims", "1,2,3,-1"}, false, "--dims", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--angles", "10"}, false, "--angles", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--angles", "nan,1"}, false, "--angles", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--projection", "fisheye"}, false, "--projection", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--point-size", "10"}, false, "--point-size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--point-size", "2.5"}, false, "--point-size", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--background", "12345"}, false, "--background", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--background", "GG0000"}, false, "--background", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"--bogus"}, false, "unknown option --bogus", 0, 0, {}, 0, 0, 0, 0, 0, ""},
    {{"a", "b"}, false, "more than one FILE", 0, 0, {}, 0, 0, 0, 0, 0, ""},
};

TEST(RenderOptionsTest, ParsesOptionsAndNamesTheBadOne)
{
    for (const OptionsRow& row : kRows) {
        std::string trace;
        for (const std::string& a : row.args)
            trace += a + ' ';
        SCOPED_TRACE(trace);
        CRenderOptions options;
        std::string error;
        // ASSERT ends the test at the first row with the wrong verdict, since comparing fields or
        // message would then mean nothing.
        ASSERT_EQ(options.Parse(row.args, error), row.ok) << error;
        if (!row.ok) {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
            // The message must come without a line break of its own.
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(options.width, row.width);
        EXPECT_EQ(options.height, row.height);
        EXPECT_EQ(options.dimX, row.dims[0]);
        EXPECT_EQ(options.dimY, row.dims[1]);
        EXPECT_EQ(options.dimZ, row.dims[2]);
        EXPECT_EQ(options.dimColour, row.dims[3]);
        EXPECT_FLOAT_EQ(options.angleX, row.angleX);
        EXPECT_FLOAT_EQ(options.angleY, row.angleY);
        EXPECT_EQ(options.perspective, row.perspective);
        EXPECT_EQ(options.pointSize, row.pointSize);
        EXPECT_EQ(options.background, row.background);
        EXPECT_EQ(options.file, row.file);
    }
}

TEST(RenderOptionsTest, LeavesOtherOptionsToTheCaller)
{
    // The movie command takes its own options and hands the rest over.
    const std::vector<std::string> args = {"--fps", "25", "--size", "64x48"};
    CRenderOptions options;
    std::string error;
    std::size_t i = 0;
    EXPECT_EQ(options.TakeOption(args, i, error), CRenderOptions::Take::NotMine);
    // An option that is not taken leaves the index where it was, so the caller can still read
    // --fps and its value.
    EXPECT_EQ(i, 0u);
    i = 2;
    EXPECT_EQ(options.TakeOption(args, i, error), CRenderOptions::Take::Taken);
    // Taking an option moves the index past its value as well: --size at 2 and 64x48 at 3 leave it
    // at 4, the end of the list.
    EXPECT_EQ(i, 4u);
    EXPECT_EQ(options.width, 64);
}

TEST(RenderOptionsTest, DimensionsMustExistInTheTable)
{
    CRenderOptions defaults;
    std::string error;
    // The default dimensions are 1, 2, 3, so a table of two columns has no third one; the fit
    // succeeds by lowering dimZ from 3 to 2.
    ASSERT_TRUE(defaults.FitDims(2, error));
    EXPECT_EQ(defaults.dimZ, 2); // clamped like the dialog's default positions

    CRenderOptions given;
    ASSERT_TRUE(given.Parse({"--dims", "1,2,3,4"}, error));
    EXPECT_TRUE(given.FitDims(4, error));
    // Dimensions named by the user are never lowered: 4 does not exist among three columns, so the
    // fit is refused. The same object passed with four columns just before, so that success must
    // not have turned the given dimensions into adjustable ones.
    EXPECT_FALSE(given.FitDims(3, error));
    EXPECT_NE(error.find("--dims"), std::string::npos);
}

} // namespace

TEST(RenderOptionsTest, TitlesLegendAndDensityAreSwitchesWithoutAValue)
{
    struct Row {
        std::vector<std::string> args;
        bool titles, legend, density;
        std::string file;
    };
    // A file name directly after --legend or --density must still arrive as the file, which shows
    // that a switch does not swallow the next argument. The fourth row puts the file first to show
    // that order does not matter.
    const Row rows[] = {
        {{}, false, false, false, ""},
        {{"--titles"}, true, false, false, ""},
        {{"--legend", "data.txt"}, false, true, false, "data.txt"},
        {{"data.txt", "--legend", "--titles"}, true, true, false, "data.txt"},
        {{"--density", "data.txt"}, false, false, true, "data.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.size());
        CRenderOptions options;
        std::string error;
        ASSERT_TRUE(options.Parse(row.args, error)) << error;
        EXPECT_EQ(options.titles, row.titles);
        EXPECT_EQ(options.legend, row.legend);
        EXPECT_EQ(options.density, row.density);
        EXPECT_EQ(options.file, row.file);
    }
    CRenderOptions options;
    std::string error;
    EXPECT_FALSE(options.Parse({"--density=yes"}, error)); // no value taken
    EXPECT_FALSE(options.Parse({"--legend=yes"}, error));  // no value taken
}
