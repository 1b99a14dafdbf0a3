/*
 * Drives PlotData through its public calls and compares the points, colours, chosen dimensions and
 * undo history it then reports with expected values. A table comes in as the default data, a file,
 * a paste or a ready-made FeatureTable; axes and colours are then changed on it. Where the cases
 * are rows of a local struct, each row gets a fresh PlotData, so no row depends on an earlier one.
 * LoadFrom hides the differences between the sources, and ExpectOneCount checks that the counts
 * still agree after a change.
 */
#include "data/PlotData.h"

#include "data/ColourScale.h"
#include "data/FiniteCheck.h"

#include "NpyBytes.h"
#include "TempDir.h"
#include "support/TestColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>

namespace {

// Expected on every point of a file or paste that brings no usable colour column, and again after
// ColourBy(0).
constexpr COLORREF kRed = PlotArrays::kRed;
using Status = PlotData::Status;

enum class Source { Default, File, Paste };

// Loads text the way the row says (the default data ignore it); true when the
// new table came in.
bool LoadFrom(PlotData& data, Source source, const std::string& text, const TempDir& dir,
              std::string& message)
{
    // The message is written only for a file or a paste. For the default data it keeps what the
    // caller put in, so callers pass an empty string.
    switch (source) {
    case Source::Default:
        return data.SetDefault() == Status::Ok;
    case Source::File: {
        FeatureFileReader reader;
        // A file takes two stages: Open, then Load if Open went well. Load's result replaces
        // Open's, so the message and the return value come from the stage that failed, or from
        // Load on success.
        FeatureFileReader::Result result = reader.Open(dir.Write("table.txt", text));
        if (result.Ok())
            result = data.Load(reader);
        message = result.message;
        return result.Ok();
    }
    case Source::Paste: {
        const ClipboardImporter::Result result = data.Import(text);
        message = result.message;
        return result.Ok();
    }
    }
    // Not reached for the three sources, since each case returns.
    return false;
}

// Whatever is held, the counts agree: one plot point and one colour per point.
void ExpectOneCount(const PlotData& data)
{
    EXPECT_EQ(data.Points().size(), std::size_t(data.PointCount()));
    EXPECT_EQ(data.Colours().size(), std::size_t(data.PointCount()));
    // The table's own count is compared only while data are held: after Release the table still
    // reports its old size, but PointCount() is 0.
    if (data.HasData())
        EXPECT_EQ(data.PointCount(), data.Table().pointCount);
    else
        EXPECT_EQ(data.PointCount(), 0);
}

} // namespace

TEST(PlotData, LoadsShowNewTablesOnTheirStartingDimensions)
{
    struct Row {
        const char* name;
        Source source;
        std::string text;
        bool ok;
        std::string message;
        // For a failing row only points is compared; dims and the fields after it are skipped.
        int points, dims;
        PlotData::Dimensions chosen;
        PlotPoint last;
        std::vector<COLORREF> colours;
    };
    // The default table has its own colour for each of its four points, unlike loaded tables,
    // which start in one colour.
    const std::vector<COLORREF> defaults(std::begin(PlotArrays::kDefaultColours),
                                         std::end(PlotArrays::kDefaultColours));
    // The good texts also vary in form: with and without a header line, separated by commas,
    // blanks or tabs, and one number with an exponent. Of the bad ones, the first has three
    // columns but five numbers, so its second line is one short, and the paste has three numbers
    // where four are the minimum.
    const Row rows[] = {
        {"default", Source::Default, "", true, "", 4, 3, {1, 2, 3, 0}, {0.5f, 0.5f, 0.5f}, defaults},
        {"file, D = 3",
         Source::File,
         "x y z\n1.5, 2, -3e-1\n0.25 4 7\n",
         true,
         "",
         2,
         3,
         {1, 2, 3, 0},
         {0.25f, 4.0f, 7.0f},
         {kRed, kRed}},
        {"file, D = 1: the diagonal",
         Source::File,
         "4\n5\n",
         true,
         "",
         2,
         1,
         {1, 1, 1, 0},
         {5.0f, 5.0f, 5.0f},
         {kRed, kRed}},
        {"file, D = 2: Z shows 2",
         Source::File,
         "1 2\n3 4\n",
         true,
         "",
         2,
         2,
         {1, 2, 2, 0},
         {3.0f, 4.0f, 4.0f},
         {kRed, kRed}},
        {"paste, D = 4",
         Source::Paste,
         "a\tb\tc\td\n1\t2\t3\t4\n5\t6\t7\t8\n",
         true,
         "",
         2,
         4,
         {1, 2, 3, 0},
         {5.0f, 6.0f, 7.0f},
         {kRed, kRed}},
        {"file, too few numbers",
         Source::File,
         "1 2 3\n4 5\n",
         false,
         "Error reading feature file, too few numbers, or non-number in file",
         0,
         3,
         {},
         {},
         {}},
        {"file, no data",
         Source::File,
         "",
         false,
         "No data read from file. Abandoning file.",
         0,
         0,
         {},
         {},
         {}},
        {"paste, three numbers",
         Source::Paste,
         "1 2 3",
         false,
         "ERROR: Less than 4 data items read from file.",
         0,
         0,
         {},
         {},
         {}},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlotData data;
        // Something held before, so that a failure is seen to leave nothing.
        ASSERT_EQ(data.SetDefault(), Status::Ok);
        std::string message;
        EXPECT_EQ(LoadFrom(data, row.source, row.text, dir, message), row.ok);
        EXPECT_EQ(message, row.message);
        ExpectOneCount(data);
        EXPECT_EQ(data.HasData(), row.ok);
        EXPECT_EQ(data.PointCount(), row.points);
        // After a failure there are no points, and back() on an empty sequence would be undefined,
        // so the row ends here.
        if (!row.ok)
            continue;
        EXPECT_EQ(data.Table().dimCount, row.dims);
        EXPECT_EQ(data.Chosen().x, row.chosen.x);
        EXPECT_EQ(data.Chosen().y, row.chosen.y);
        EXPECT_EQ(data.Chosen().z, row.chosen.z);
        EXPECT_EQ(data.Chosen().colour, row.chosen.colour);
        const PlotPoint last = data.Points().back();
        EXPECT_FLOAT_EQ(last.x, row.last.x);
        EXPECT_FLOAT_EQ(last.y, row.last.y);
        EXPECT_FLOAT_EQ(last.z, row.last.z);
        EXPECT_EQ(data.Colours(), row.colours);
    }
}

// Release keeps pointCount 4 and dimCount 3 readable in Table(), so those counts do not tell
// whether data are held; HasData() does. Without data, choosing axes or a colour index answers
// NoData, and a swap reports 0 points.
TEST(PlotData, ReleaseKeepsTheCountsShownButHoldsNothing)
{
    PlotData data;
    ASSERT_EQ(data.SetDefault(), Status::Ok);
    data.Release();
    ExpectOneCount(data);
    EXPECT_FALSE(data.HasData());
    EXPECT_EQ(data.Table().pointCount, 4);
    EXPECT_EQ(data.Table().dimCount, 3);
    EXPECT_EQ(data.ChooseAxes(1, 2, 3), Status::NoData);
    EXPECT_EQ(data.ColourBy(0), Status::NoData);
    EXPECT_EQ(data.SwapColour(kRed, 0), 0);
}

// Dimensions count from 1, so 0 and 4 are both refused on the three-dimensional default table, and
// a refused call changes neither axes nor points. Axes 3, 1, 2 turn the point (0.5, 1, 0) into (0,
// 0.5, 1).
TEST(PlotData, ChooseAxesRefillsThePointsAndKeepsTheColours)
{
    struct Row {
        int x, y, z;
        Status status;
        PlotPoint third; // point 3 of the default table afterwards
    };
    // Default table, point 3 = (0.5, 1, 0).
    const Row rows[] = {
        {2, 2, 2, Status::Ok, {1.0f, 1.0f, 1.0f}},
        {3, 1, 2, Status::Ok, {0.0f, 0.5f, 1.0f}},
        {1, 2, 3, Status::Ok, {0.5f, 1.0f, 0.0f}},
        {0, 2, 3, Status::NoSuchDimension, {0.5f, 1.0f, 0.0f}},
        {1, 4, 3, Status::NoSuchDimension, {0.5f, 1.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y << ", " << row.z);
        PlotData data;
        ASSERT_EQ(data.SetDefault(), Status::Ok);
        // One flag per point. Recolouring the first point makes the colours differ from the
        // starting ones, so a ChooseAxes that reset them would be noticed.
        const std::vector<std::uint8_t> flags = {1, 0, 0, 0};
        data.ColourSelection(flags, 0x00ABCDEF);
        const std::vector<COLORREF> colours = data.Colours();
        EXPECT_EQ(data.ChooseAxes(row.x, row.y, row.z), row.status);
        EXPECT_FLOAT_EQ(data.Points()[2].x, row.third.x);
        EXPECT_FLOAT_EQ(data.Points()[2].y, row.third.y);
        EXPECT_FLOAT_EQ(data.Points()[2].z, row.third.z);
        EXPECT_EQ(data.Colours(), colours);
        // A refused choice must leave the starting axes 1, 2, 3.
        const bool taken = row.status == Status::Ok;
        EXPECT_EQ(data.Chosen().x, taken ? row.x : 1);
        EXPECT_EQ(data.Chosen().y, taken ? row.y : 2);
        EXPECT_EQ(data.Chosen().z, taken ? row.z : 3);
        ExpectOneCount(data);
    }
}

// Index 0 paints every point red; a dimension's index spreads its values over the scale from
// lowest to highest. For -3, -2, -1 the middle value gives (-2 + 3) / 2 * 255 = 127.5 and lands on
// entry 127. A constant dimension has no spread and takes entry 0 throughout. An index outside 0
// to 2 is refused here and leaves the colours alone.
TEST(PlotData, ColourByOverwritesEveryColouring)
{
    struct Row {
        int c;
        Status status;
        std::vector<COLORREF> colours;
    };
    // Dimension 1 runs -3..-1 (all negative), dimension 2 is constant.
    const COLORREF blue = ColourScale::Entry(0);
    const COLORREF white = ColourScale::Entry(255);
    const COLORREF mid = ColourScale::Entry(127);
    const COLORREF sel = 0x00123456;
    const Row rows[] = {
        {1, Status::Ok, {blue, mid, white}},
        {2, Status::Ok, {blue, blue, blue}},
        {0, Status::Ok, {kRed, kRed, kRed}},
        {3, Status::NoSuchDimension, {sel, kRed, kRed}},
        {-1, Status::NoSuchDimension, {sel, kRed, kRed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.c);
        PlotData data;
        ASSERT_TRUE(data.Import("-3 7\n-2 7\n-1 7\n").Ok());
        ASSERT_EQ(data.PointCount(), 3);
        // The first point gets a colour of its own beforehand: an accepted index must wipe it out,
        // a refused one must keep it.
        data.ColourSelection(std::vector<std::uint8_t>{1, 0, 0}, sel);
        EXPECT_EQ(data.ColourBy(row.c), row.status);
        EXPECT_EQ(data.Colours(), row.colours);
        EXPECT_EQ(data.Chosen().colour, row.status == Status::Ok ? row.c : 0);
    }
}

// Any non-zero flag selects, so 5 counts like 1. Points beyond the end of short flags are
// unselected, and flags beyond the last point are ignored. Both calls return the number of points
// they matched, so swapping sel for itself still counts each point that has it.
TEST(PlotData, SelectionAndSwapChangeOnlyTheirPoints)
{
    const COLORREF sel = 0x00123456;
    // Named in point order: red belongs to the first default point, magenta to the fourth.
    const COLORREF red = PlotArrays::kDefaultColours[0], yellow = PlotArrays::kDefaultColours[1],
                   cyan = PlotArrays::kDefaultColours[2], magenta = PlotArrays::kDefaultColours[3];
    struct Row {
        const char* name;
        std::vector<std::uint8_t> flags; // selection coloured first
        COLORREF from;                   // then this colour swapped for sel
        int coloured, swapped;
        std::vector<COLORREF> colours;
    };
    const Row rows[] = {
        {"nothing", {0, 0, 0, 0}, 0x00FFFFFF, 0, 0, {red, yellow, cyan, magenta}},
        {"two selected", {1, 0, 0, 5}, 0x00FFFFFF, 2, 0, {sel, yellow, cyan, sel}},
        {"short flags", {0, 1}, 0x00FFFFFF, 1, 0, {red, sel, cyan, magenta}},
        {"long flags", {0, 0, 0, 0, 1, 1}, 0x00FFFFFF, 0, 0, {red, yellow, cyan, magenta}},
        {"swap one", {}, cyan, 0, 1, {red, yellow, sel, magenta}},
        {"swap shared", {0, 0, 1, 0}, sel, 1, 1, {red, yellow, sel, magenta}},
        {"swap after selection", {0, 1, 0, 1}, sel, 2, 2, {red, sel, cyan, sel}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlotData data;
        ASSERT_EQ(data.SetDefault(), Status::Ok);
        // The selection must come before the swap, because some rows swap the very colour that the
        // selection has just given.
        EXPECT_EQ(data.ColourSelection(row.flags, sel), row.coloured);
        EXPECT_EQ(data.SwapColour(row.from, sel), row.swapped);
        EXPECT_EQ(data.Colours(), row.colours);
        ExpectOneCount(data);
    }
}

TEST(PlotData, CancelledLoadsKeepEverythingHeld)
{
    // A table on chosen dimensions with its own colouring; a load or paste
    // stopped at any point leaves all of it exactly so.
    TempDir dir;
    PlotData data;
    std::string message;
    ASSERT_TRUE(LoadFrom(data, Source::File, "a b c d\n1 2 3 4\n5 6 7 8\n9 10 11 12\n", dir, message));
    // Axes 4, 3, 2 and colour index 1 differ from the 1, 2, 3 and 0 a new table starts with, so
    // even a partial reset would show.
    ASSERT_EQ(data.ChooseAxes(4, 3, 2), Status::Ok);
    ASSERT_EQ(data.ColourBy(1), Status::Ok);
    const std::vector<std::uint8_t> flags = {0, 1, 0};
    ASSERT_EQ(data.ColourSelection(flags, 0x123456), 1);
    const FeatureTable table = data.Table();
    const PlotData::Dimensions chosen = data.Chosen();
    const std::vector<PlotPoint> points = ToPoints(data.Points());
    const std::vector<COLORREF> colours = data.Colours();

    // The 50000 lines come to about 578,000 bytes, some 141 times the block size of 4096 set
    // below, which leaves room to stop at an early call.
    std::string other = "x y\n";
    for (int i = 0; i < 50000; ++i)
        other += std::to_string(i) + " " + std::to_string(i) + "\n";
    // Binary tables stopped the same way: one converted on two threads (C
    // order), one mapped and checked in place (Fortran order), both in
    // several steps.
    std::vector<float> values(400000);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = float(k % 977);
    const std::string converted =
        NpyBytes::File(NpyBytes::Dict("<f4", false, "(200000, 2)"), NpyBytes::Values(values));
    // Two full runs and five values over, so the check cannot end after a single run.
    std::vector<float> many(std::size_t(FiniteCheck::kRun) * 2 + 5, 1.0f);
    // Builds the shape of a one-dimensional array, for 7 values (7,). The trailing comma is what
    // makes it a tuple in Python's notation.
    std::string shape = std::to_string(many.size());
    shape.insert(shape.begin(), '(');
    shape.append(",)");
    const std::string mapped = NpyBytes::File(NpyBytes::Dict("<f4", true, shape), NpyBytes::Values(many));
    // 0, 1 and 2 stop at the first three progress calls. 1000000 stands for the last one: no call
    // is expected to reach that number, so the stop comes from done < total turning false once all
    // the work is done, the latest moment a load can still be cancelled.
    for (const int stopAt : {0, 1, 2, 1000000}) {
        SCOPED_TRACE(testing::Message() << "stopped at call " << stopAt);
        // as_const gives all three pointers the type const std::string*; with a plain &other the
        // list would mix two types and its element type could not be deduced.
        for (const std::string* bytes : {&std::as_const(other), &converted, &mapped}) {
            FeatureFileReader::Options options;
            options.blockSize = 4096;
            int calls = 0;
            // Returning false cancels. The counter goes up on every call, including the one that
            // stops.
            options.progress = [&](std::int64_t done, std::int64_t total) {
                return calls++ != stopAt && done < total;
            };
            FeatureFileReader reader;
            // The binary tables are stored under the same .txt name, so the name does not tell the
            // reader what they are.
            ASSERT_TRUE(reader.Open(dir.Write("other.txt", *bytes)).Ok());
            EXPECT_EQ(data.Load(reader, options).status, FeatureFileReader::Status::Cancelled);
            // Exactly stopAt + 1 calls means that progress was not asked again after it said stop.
            // For the large value the number of calls is not known, so only the status is checked.
            EXPECT_TRUE(stopAt > 2 || calls == stopAt + 1) << "stopped where it was told";
        }
        int calls = 0;
        const ClipboardImporter::Result pasted = data.Import(
            other, [&](std::int64_t done, std::int64_t total) { return calls++ != stopAt && done < total; });
        EXPECT_EQ(pasted.status, ClipboardImporter::Status::Cancelled);

        // Compared after each round of three loads and one paste on the same object, so damage
        // from one round would carry into the next. The numbers must be identical, not merely
        // close, hence EXPECT_EQ on floats.
        EXPECT_EQ(data.Table().dimCount, 4);
        EXPECT_EQ(data.Table().pointCount, 3);
        ASSERT_EQ(data.Table().columns.size(), 4u);
        for (std::size_t d = 0; d < 4; ++d)
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(data.Table().columns[d][i], table.columns[d][i]);
        EXPECT_EQ(data.Chosen().x, chosen.x);
        EXPECT_EQ(data.Chosen().y, chosen.y);
        EXPECT_EQ(data.Chosen().z, chosen.z);
        EXPECT_EQ(data.Chosen().colour, chosen.colour);
        ASSERT_EQ(data.Points().size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(data.Points()[i].x, points[i].x);
            EXPECT_EQ(data.Points()[i].y, points[i].y);
            EXPECT_EQ(data.Points()[i].z, points[i].z);
        }
        EXPECT_EQ(data.Colours(), colours);
    }
}

// A column gives the start colours only if it is the last, is named colour, and holds whole
// numbers up to 16777215 (0xFFFFFF). A single bad value, such as 16777216 or 2.5, rejects the
// column for all points, yet the load succeeds and the column stays as data. Good values are taken
// directly as COLORREF: 16711680 is 0xFF0000.
TEST(PlotData, LoadsKeepTheHeaderNamesAndTakeAColourColumnAsStartColours)
{
    struct Row {
        const char* name;
        Source source;
        const char* text;
        // Empty when the text has no header, or when the header has a different number of names
        // than there are columns.
        std::vector<std::string> names;
        std::vector<COLORREF> colours;
    };
    const Row rows[] = {
        {"no header", Source::File, "1 2 3\n4 5 6\n", {}, {kRed, kRed}},
        {"names", Source::File, "a,b,c\n1,2,3\n4,5,6\n", {"a", "b", "c"}, {kRed, kRed}},
        {"colour column",
         Source::File,
         "x,y,colour\n1,2,255\n4,5,16711680\n",
         {"x", "y", "colour"},
         {0x0000FF, 0xFF0000}},
        {"colour too large",
         Source::File,
         "x,y,colour\n1,2,255\n4,5,16777216\n",
         {"x", "y", "colour"},
         {kRed, kRed}},
        {"colour not whole",
         Source::File,
         "x,y,colour\n1,2,255\n4,5,2.5\n",
         {"x", "y", "colour"},
         {kRed, kRed}},
        {"colour not last", Source::File, "colour,y,z\n1,2,255\n4,5,6\n", {"colour", "y", "z"}, {kRed, kRed}},
        {"names of another count", Source::File, "a,b\n1,2,3\n4,5,6\n", {}, {kRed, kRed}},
        {"paste", Source::Paste, "1 2 255\n4 5 6\n", {}, {kRed, kRed}},
        {"paste with a title row",
         Source::Paste,
         "x,y,colour\n1,2,255\n4,5,16711680\n",
         {"x", "y", "colour"},
         {0x0000FF, 0xFF0000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        PlotData data;
        std::string message;
        ASSERT_TRUE(LoadFrom(data, row.source, row.text, dir, message)) << message;
        EXPECT_EQ(data.Names(), row.names);
        EXPECT_EQ(data.Colours(), row.colours);
        // Start colours from a column do not count as a chosen colour index.
        EXPECT_EQ(data.Chosen().colour, 0);
        // A colour index chosen later colours as always: the column is a dimension.
        ASSERT_EQ(data.ColourBy(data.Table().dimCount), Status::Ok);
        // With two points and two different values, one point is the minimum and takes the first
        // scale entry, and the other takes the last. The iterator differences below are the point
        // indices.
        const std::span<const float> last = data.Table().columns.back();
        const auto low = std::min_element(last.begin(), last.end()) - last.begin();
        const auto high = std::max_element(last.begin(), last.end()) - last.begin();
        EXPECT_EQ(data.Colours()[std::size_t(low)], ColourScale::Entry(0));
        EXPECT_EQ(data.Colours()[std::size_t(high)], ColourScale::Entry(255));
        // Unlike the table's counts, the names do not outlive Release.
        data.Release();
        EXPECT_TRUE(data.Names().empty());
    }
}

// A call that matches no point must not leave a step, or Undo would appear to do nothing.
// ColourBy(0) does make one here, because the default points are not all red beforehand.
TEST(PlotData, EveryColourChangeIsAStepThatUndoAndRedoWalk)
{
    const COLORREF sel = 0x00123456;
    const std::vector<COLORREF> start(std::begin(PlotArrays::kDefaultColours),
                                      std::end(PlotArrays::kDefaultColours));
    struct Row {
        const char* name;
        // The change is a function because the three colour calls take different arguments. The
        // lambdas refer to sel and start, which must outlive the rows.
        std::function<void(PlotData&)> change;
        const char* step; // empty: nothing changed, no step
    };
    const Row rows[] = {
        {"colour sel",
         [&](PlotData& d) {
             d.ColourSelection(std::vector<std::uint8_t>{0, 1, 1, 0}, sel);
         },
         PlotData::kStepColourSel},
        {"swap col", [&](PlotData& d) { d.SwapColour(start[2], sel); }, PlotData::kStepSwapCol},
        {"colour index", [](PlotData& d) { d.ColourBy(1); }, PlotData::kStepColourIndex},
        {"colour index 0", [](PlotData& d) { d.ColourBy(0); }, PlotData::kStepColourIndex},
        {"empty selection",
         [&](PlotData& d) {
             d.ColourSelection(std::vector<std::uint8_t>{0, 0, 0, 0}, sel);
         },
         ""},
        {"swap of no point", [&](PlotData& d) { d.SwapColour(0x00ABCDEF, sel); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlotData data;
        ASSERT_EQ(data.SetDefault(), Status::Ok);
        // Bringing in the default table is not itself a step.
        EXPECT_FALSE(data.History().CanUndo());
        row.change(data);
        const std::vector<COLORREF> changed = data.Colours();
        if (row.step[0] == '\0') {
            EXPECT_FALSE(data.Undo());
            EXPECT_EQ(data.Colours(), start);
            continue;
        }
        // Without this, a change that did nothing would pass the comparison after Undo.
        EXPECT_NE(changed, start);
        EXPECT_EQ(data.History().UndoName(), row.step);
        ASSERT_TRUE(data.Undo());
        EXPECT_EQ(data.Colours(), start);
        // The undone step keeps its name and is now the one Redo would take.
        EXPECT_EQ(data.History().RedoName(), row.step);
        ASSERT_TRUE(data.Redo());
        EXPECT_EQ(data.Colours(), changed);
        EXPECT_FALSE(data.Redo());
    }
}

// Steps belong to the colours of the table they were made on, so none may survive into another
// table, whichever way that one arrives.
TEST(PlotData, EveryNewTableStartsANewHistory)
{
    for (const Source source : {Source::Default, Source::File, Source::Paste}) {
        SCOPED_TRACE(int(source));
        TempDir dir;
        PlotData data;
        ASSERT_EQ(data.SetDefault(), Status::Ok);
        data.ColourBy(1);
        ASSERT_TRUE(data.History().CanUndo());
        std::string message;
        ASSERT_TRUE(LoadFrom(data, source, "1 2 3\n4 5 6\n", dir, message)) << message;
        EXPECT_FALSE(data.History().CanUndo());
        EXPECT_FALSE(data.Undo());
        // A failed load falls back with no history either.
        data.ColourBy(1);
        // Two numbers are below the minimum of four, so this paste fails whichever source the
        // round began with.
        EXPECT_FALSE(LoadFrom(data, Source::Paste, "1 2", dir, message));
        EXPECT_FALSE(data.History().CanUndo());
    }
}

TEST(PlotData, BetweenChangesOnlyTheStepsAreHeldBesideTheColours)
{
    // A million points hold 4 MiB of colours; changes of a few points, and
    // walking them back and forth, add a few small steps, not a second copy
    // of the colours.
    const auto heapInUse = [] {
        // uordblks counts the bytes in use in ordinary heap blocks and hblkhd those in blocks
        // mapped separately. Large vectors usually land in the latter, so both are needed.
        const struct mallinfo2 info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // A replacement allocator may leave these figures at zero, and then the comparison below would
    // prove nothing.
    if (heapInUse() == 0)
        GTEST_SKIP() << "the allocator does not tell what it holds";
    constexpr std::int32_t kPoints = 1 << 20;
    PlotData data;
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(3, kPoints));
    ASSERT_EQ(data.Take(std::move(table)), Status::Ok);
    // Far fewer flags than points; the points without a flag stay unselected.
    std::vector<std::uint8_t> flags(100, 0);
    flags[3] = flags[50] = flags[99] = 1;

    // Measured once the table and its colours are in place, so that only what the changes add is
    // counted.
    const std::size_t before = heapInUse();
    // Each round adds one step; Undo and Redo move along the steps without adding any. Two rounds
    // and the swap make the 3 steps expected below.
    for (const COLORREF colour : {0x00FF00u, 0xFF0000u}) {
        ASSERT_EQ(data.ColourSelection(flags, colour), 3);
        ASSERT_TRUE(data.Undo());
        ASSERT_TRUE(data.Redo());
    }
    ASSERT_EQ(data.SwapColour(0xFF0000u, 0x00FFFFu), 3);
    ASSERT_EQ(data.History().Steps(), 3u);
    const std::size_t after = heapInUse();
    // The limit is a quarter of the colours, 1 MiB for 1048576 points of 4 bytes, so a second copy
    // would exceed it. It is added to before rather than subtracting before from after, which
    // would wrap around if the heap had shrunk.
    EXPECT_LT(after, before + (std::size_t(kPoints) * sizeof(COLORREF)) / 4)
        << after - before << " bytes more";
    EXPECT_EQ(data.Colours()[50], 0x00FFFFu);
}
