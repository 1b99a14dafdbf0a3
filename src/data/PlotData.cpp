#include "data/PlotData.h"

#include "data/ColumnAllocator.h"
#include "data/ColumnNames.h"

#include <algorithm>
#include <new>

PlotData::Status PlotData::SetDefault()
{
    Release();
    if (!PlotArrays::FillDefaultTable(m_table) || BuildArrays() != Status::Ok) {
        Release();
        return Status::OutOfMemory;
    }
    std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
              m_colours.begin());
    return Status::Ok;
}

FeatureFileReader::Result PlotData::Load(FeatureFileReader& reader, const FeatureFileReader::Options& options)
{
    FeatureTable table;
    FeatureFileReader::Result result = reader.Read(table, options);
    if (result.status == FeatureFileReader::Status::Cancelled)
        return result;
    if (result.Ok() && Take(std::move(table), result.headerLine) != Status::Ok)
        result = {FeatureFileReader::Status::OutOfMemory, kOutOfMemory, MessageIcon::Error};
    if (!result.Ok())
        Release();
    return result;
}

ClipboardImporter::Result PlotData::Import(std::string_view text, const ProgressHook& progress)
{
    FeatureTable table;
    ClipboardImporter::Result result = ClipboardImporter::Import(text, table, progress);
    if (result.status == ClipboardImporter::Status::Cancelled)
        return result;
    if (result.Ok() && Take(std::move(table), result.headerLine) != Status::Ok)
        result = {ClipboardImporter::Status::OutOfMemory, kOutOfMemory};
    if (!result.Ok())
        Release();
    return result;
}

PlotData::Status PlotData::Take(FeatureTable&& table, std::string_view headerLine)
{
    // The arrays held go before the new ones are made, so that a replacing
    // load holds two tables at most, not two sets of arrays as well.
    Release();
    m_table = std::move(table);
    if (BuildArrays() != Status::Ok) {
        Release();
        return Status::OutOfMemory;
    }
    try {
        m_names = ColumnNames::FromHeader(headerLine, m_table.dimCount);
    } catch (const std::bad_alloc&) {
        m_names.clear(); // the table is shown without its names
    }
    // Sized already, so this writes in place; when the column does not hold
    // colours the points stay red.
    ColumnNames::StartColours(m_names, m_table, m_colours);
    return Status::Ok;
}

void PlotData::Release()
{
    m_table.Release();
    std::vector<COLORREF>().swap(m_colours);
    std::vector<std::string>().swap(m_names);
    std::vector<COLORREF>().swap(m_before);
    m_history.Reset();
}

PlotData::Status PlotData::BuildArrays()
{
    const std::size_t n = m_table.columns.PointCount();
    try {
        // A colour a point is 400 MB for a table of 100M points: its pages
        // are made present on every processor first (the kernel zeroes each),
        // as the table's are, instead of one fault at a time under the fill.
        if (m_colours.capacity() < n) {
            std::vector<COLORREF>().swap(m_colours);
            m_colours.reserve(n);
            ColumnAllocator<COLORREF>::Prepare(m_colours.data(), n * sizeof(COLORREF));
        }
        m_colours.assign(n, PlotArrays::kRed);
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    m_chosen = PlotArrays::DefaultPositions(m_table.dimCount);
    return Status::Ok;
}

PointColumns PlotData::Points() const
{
    if (!HasData() || m_colours.empty())
        return {};
    const int dims = int(m_table.columns.size());
    auto column = [&](int position) {
        return m_table.Column(std::size_t(PlotArrays::ClampAxis(position, dims) - 1));
    };
    return PointColumns::Of(column(m_chosen.x), column(m_chosen.y), column(m_chosen.z));
}

PlotData::Status PlotData::ChooseAxes(int x, int y, int z)
{
    if (!HasData())
        return Status::NoData;
    const int dims = m_table.dimCount;
    for (const int d : {x, y, z})
        if (d < 1 || d > dims)
            return Status::NoSuchDimension;
    m_chosen.x = x;
    m_chosen.y = y;
    m_chosen.z = z;
    return Status::Ok;
}

PlotData::Status PlotData::ColourBy(int c)
{
    if (!HasData())
        return Status::NoData;
    if (c < 0 || c > m_table.dimCount)
        return Status::NoSuchDimension;
    const int before = m_chosen.colour;
    m_chosen.colour = c;
    const bool kept = KeepColours();
    PlotArrays::FillColours(m_table, c, m_colours.data());
    if (kept)
        RecordChange(kStepColourIndex, {before, c});
    return Status::Ok;
}

std::int32_t PlotData::ColourSelection(std::span<const std::uint8_t> flags, COLORREF colour)
{
    // Recorded from the change itself before it is made: no copy of the
    // colours is needed beside them (a step the history cannot hold empties it).
    m_history.RecordSelection(kStepColourSel, m_colours, flags, colour, {m_chosen.colour, m_chosen.colour});
    const std::size_t count = std::min(flags.size(), m_colours.size());
    std::int32_t coloured = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (flags[i] != 0) {
            m_colours[i] = colour;
            ++coloured;
        }
    return coloured;
}

std::int32_t PlotData::SwapColour(COLORREF from, COLORREF to)
{
    m_history.RecordSwap(kStepSwapCol, m_colours, from, to, {m_chosen.colour, m_chosen.colour});
    std::int32_t swapped = 0;
    for (COLORREF& c : m_colours)
        if (c == from) {
            c = to;
            ++swapped;
        }
    return swapped;
}

bool PlotData::Undo()
{
    return m_history.Undo(m_colours, &m_chosen.colour);
}

bool PlotData::Redo()
{
    return m_history.Redo(m_colours, &m_chosen.colour);
}

bool PlotData::KeepColours()
{
    try {
        m_before.assign(m_colours.begin(), m_colours.end());
    } catch (const std::bad_alloc&) {
        m_history.Reset();
        return false;
    }
    return true;
}

void PlotData::RecordChange(const char* name, ColourHistory::ColourIndex index)
{
    // A step the history cannot hold empties it (ColourHistory::Record).
    m_history.Record(name, m_before, m_colours, index);
    // The step keeps only what changed; the whole copy goes at once, so that
    // between changes no second set of colours is held.
    std::vector<COLORREF>().swap(m_before);
}
