#pragma once

#include "data/ClipboardImporter.h"
#include "data/Colour.h"
#include "data/ColourHistory.h"
#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/PlotArrays.h"
#include "data/PointColumns.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The point data a plot shows: the table, the dimensions chosen for X, Y, Z and
// the colour index, and the two display arrays made from them (one plot point
// and one colour per point). Either all of it is held for one table, or nothing:
// the arrays always hold exactly PointCount() entries, so no user needs to guard
// an index with the smaller of several counts.
//
// Every change of the colours goes through one function per kind of change
// (ColourBy, ColourSelection, SwapColour, and the loads, which set the colours
// of a new table), so the history of changes is kept here: each change is a
// step that Undo takes back and Redo does again; a new table starts a new
// history.
//
// Whoever hands the arrays to a graph must take them back before anything that
// releases or replaces the data (Release, the loads): their storage goes.
class PlotData {
public:
    enum class Status {
        Ok,
        OutOfMemory,     // nothing is held afterwards
        NoData,          // no table is held; nothing changed
        NoSuchDimension, // a dimension outside the table; nothing changed
    };

    using Dimensions = PlotArrays::Positions;

    // The message of a table that came in without room for its display arrays.
    static constexpr const char* kOutOfMemory = "Not enough memory for the data.";

    // Names of the colour history's steps, as the actions that make them are captioned.
    static constexpr const char* kStepColourSel = "Colour sel";
    static constexpr const char* kStepSwapCol = "swap col";
    static constexpr const char* kStepColourIndex = "colour index";

    // The built-in table of 3 dimensions and 4 points in its own four colours,
    // X 1, Y 2, Z 3, colour index 0.
    Status SetDefault();
    // Reads an opened feature file beside the data held. On success the table
    // is shown on the dimensions a new table starts with
    // (PlotArrays::DefaultPositions), in the colours and with the names Take
    // gives it; a Cancel (options' progress hook) leaves everything held as it
    // was; on any other failure nothing is held and the result carries the
    // message.
    FeatureFileReader::Result Load(FeatureFileReader& reader,
                                   const FeatureFileReader::Options& options = FeatureFileReader::Options());
    // Imports pasted text, with the same outcome as Load.
    ClipboardImporter::Result Import(std::string_view text, const ProgressHook& progress = ProgressHook());
    // Makes table (read beside the data held, so that they stayed whole until
    // it was complete) the data: what was held goes first, then the arrays
    // are made as for Load. The names of a file's last header line are kept
    // (Names); when its last name is "colour" and that column holds colour
    // numbers (ColumnNames::StartColours) the points start in those colours,
    // else all red. OutOfMemory: nothing is held.
    Status Take(FeatureTable&& table, std::string_view headerLine = {});
    // Drops the table, both arrays, the names and the colour history; the
    // table's counts keep their values.
    void Release();

    // Shows dimensions x, y, z (each 1..D) on the three axes and refills the
    // plot points; the colours stay as they are.
    Status ChooseAxes(int x, int y, int z);

    // Colours every point from dimension c (1..D) of the colour scale, or red
    // for c = 0. Any colouring made since is overwritten, also for c = 0.
    Status ColourBy(int c);
    // Gives colour to every point whose flag is non-zero; flags beyond the
    // points are ignored. Returns the number of points coloured.
    std::int32_t ColourSelection(std::span<const std::uint8_t> flags, COLORREF colour);
    // Gives every point of colour from the colour to. Returns their number.
    std::int32_t SwapColour(COLORREF from, COLORREF to);

    // Takes back the newest colour change, or does the next one taken back
    // again, with the colour index it had (Chosen().colour); false when there
    // is none.
    bool Undo();
    bool Redo();
    const ColourHistory& History() const { return m_history; }

    bool HasData() const { return m_table.HasData(); }
    // The number of points held: the length of the columns and of the colours,
    // 0 while nothing is held.
    std::int32_t PointCount() const { return std::int32_t(m_colours.size()); }
    const FeatureTable& Table() const { return m_table; }
    const Dimensions& Chosen() const { return m_chosen; }
    // The columns of the dimensions on X, Y and Z, as the table holds them
    // (empty while nothing is held).
    PointColumns Points() const;
    const std::vector<COLORREF>& Colours() const { return m_colours; }
    // The column names of a loaded file's header: one per dimension, or none.
    const std::vector<std::string>& Names() const { return m_names; }

private:
    // Makes both arrays for the table held, on its starting dimensions, all red.
    Status BuildArrays();
    // Keeps the colours before a change, for RecordChange; false (and the
    // history forgotten, since its older steps could no longer be reached)
    // when there is no room for them.
    bool KeepColours();
    // Records the change from the kept colours to the present ones as a step,
    // and frees the kept colours.
    void RecordChange(const char* name, ColourHistory::ColourIndex index);

    FeatureTable m_table;
    Dimensions m_chosen;
    std::vector<COLORREF> m_colours;
    std::vector<std::string> m_names;
    ColourHistory m_history;
    std::vector<COLORREF> m_before; // the colours before the change being made; empty between changes
};
