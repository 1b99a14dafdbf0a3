/*
 * Checks the storage behind FeatureTable: columns of floats that are either owned in one block or
 * read in place from a mapped file. Compile-time checks come first and pin down that columns read
 * as const and that writing goes through MutableColumn and MutableData. The run-time tests then
 * follow a block through allocation, writing, copying, moving, release and refused sizes. The last
 * test maps a real file and shows that a write turns a shared mapping into an owned block.
 */
#include "data/FeatureTable.h"
#include "data/FileMapping.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writing through a const table must not compile, whichever way is tried: an
// element of a column, a column taken by value or met in a range-for, the
// whole block, or the block itself replaced. A table that is not const is
// written through MutableColumn and MutableData only; its columns read.
template <typename Table>
concept WritableElement = requires(Table& table)
{
    // Inside a concept, an expression that does not compile makes the result false instead of
    // stopping the build, which is what lets the asserts below demand that it fails.
    table.columns[0][0] = 1.0f;
};
template <typename Table>
concept WritableCopiedColumn = requires(Table& table)
{
    // A span of const float does not convert to a span of float, so this holds just where the
    // column gives out writable elements.
    static_cast<std::span<float>>(table.columns[0]);
};
template <typename Table>
concept WritableVisitedColumn = requires(Table& table)
{
    static_cast<std::span<float>>(*table.columns.begin());
};
template <typename Table>
concept WritableBlock = requires(Table& table)
{
    *table.columns.data() = 1.0f;
};
template <typename Table>
concept ReplaceableBlock = requires(Table& table, Table& other)
{
    // Assigning the block alone would let its shape drift from dimCount and pointCount, which are
    // kept beside it in the table.
    table.columns = other.columns;
};
template <typename Table>
concept ReallocatableBlock = requires(Table& table)
{
    // Allocating on the block directly would likewise bypass the counts.
    table.columns.Allocate(1, 1);
};
template <typename Table>
concept HasMutableColumn = requires(Table& table)
{
    table.MutableColumn(0)[0] = 1.0f;
};
template <typename Table>
concept HasMutableData = requires(Table& table)
{
    *table.MutableData() = 1.0f;
};

// The checks themselves see a table that can be written.
struct OpenTable {
    std::vector<std::vector<float>> columns;
};
// Without this control, a concept with a mistyped expression would be false for every type and the
// negated asserts below would pass for nothing. The other two block concepts are absent because a
// vector of vectors has no float behind data() and no Allocate.
static_assert(WritableElement<OpenTable> && WritableCopiedColumn<OpenTable> &&
              WritableVisitedColumn<OpenTable> && ReplaceableBlock<OpenTable>);

static_assert(!WritableElement<const FeatureTable> && !WritableElement<FeatureTable>);
static_assert(!WritableCopiedColumn<const FeatureTable> && !WritableCopiedColumn<FeatureTable>);
static_assert(!WritableVisitedColumn<const FeatureTable> && !WritableVisitedColumn<FeatureTable>);
static_assert(!WritableBlock<const FeatureTable> && !WritableBlock<FeatureTable>);
static_assert(!ReplaceableBlock<const FeatureTable> && !ReplaceableBlock<FeatureTable>);
static_assert(!ReallocatableBlock<const FeatureTable> && !ReallocatableBlock<FeatureTable>);
// The writing accessors must exist on a plain table and vanish on a const one, so both halves are
// needed.
static_assert(!HasMutableColumn<const FeatureTable> && HasMutableColumn<FeatureTable>);
static_assert(!HasMutableData<const FeatureTable> && HasMutableData<FeatureTable>);
static_assert(
    std::is_same_v<decltype(std::declval<const FeatureTable&>().Column(0)), std::span<const float>>);

// Every value of the table, column by column, read through the column accessors.
std::vector<float> Values(const FeatureTable& table)
{
    // The order is the whole of column 0, then column 1 and so on, so expected lists in the tests
    // below read column by column, not point by point.
    std::vector<float> values;
    for (const auto& column : table.columns)
        for (const float v : column)
            values.push_back(v);
    return values;
}

} // namespace

TEST(ColumnBlock, ColumnsLieOneAfterAnotherInOneBlock)
{
    struct Row {
        int dims;
        int points;
    };
    // Small blocks come from the heap, large ones (1 MiB and up) are mapped;
    // both arrive zeroed. The wide row is one point of a million dimensions.
    const Row rows[] = {{1, 1}, {3, 4}, {8, 1000}, {4, 300000}, {1000000, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dims << " x " << row.points);
        FeatureTable table;
        ASSERT_TRUE(table.Allocate(row.dims, row.points));
        EXPECT_EQ(table.dimCount, row.dims);
        EXPECT_EQ(table.pointCount, row.points);
        ASSERT_EQ(table.columns.size(), std::size_t(row.dims));
        const std::size_t n = std::size_t(row.points);
        // First, middle and last column stand for the rest; with one dimension all three are
        // column 0. Column d must start d * n floats into the block.
        for (std::size_t d : {std::size_t(0), table.columns.size() / 2, table.columns.size() - 1}) {
            ASSERT_EQ(table.columns[d].size(), n);
            EXPECT_EQ(table.columns[d].data(), table.columns.data() + d * n);
        }
        const float* all = table.columns.data();
        EXPECT_TRUE(std::all_of(all, all + table.columns.size() * n, [](float v) { return v == 0.0f; }));

        std::size_t visited = 0;
        // The iterator hands out spans by value, so their addresses are compared to show that it
        // steps by n floats.
        for (const std::span<const float> column : table.columns) {
            EXPECT_EQ(column.data(), all + visited * n);
            ++visited;
        }
        EXPECT_EQ(visited, table.columns.size());
    }
}

TEST(ColumnBlock, WritesThroughMutableColumnsAndCopiesAreDeep)
{
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(3, 2));
    // Assigning a list writes the values into the column's place in the block; it does not replace
    // the column.
    table.MutableColumn(0) = {1.0f, 2.0f};
    table.MutableColumn(1)[1] = 4.0f;
    float next = 5.0f;
    for (float& v : table.MutableColumn(2))
        v = next++;
    // The 0 is the first element of column 1, which was not written and keeps its zero from
    // allocation.
    EXPECT_EQ(Values(table), (std::vector<float>{1, 2, 0, 4, 5, 6}));
    const std::span<const float> view = table.columns[2];
    EXPECT_EQ(view.back(), 6.0f);
    EXPECT_EQ(table.columns.front().data(), table.columns[0].data());
    EXPECT_EQ(table.columns.back().data(), table.columns[2].data());

    FeatureTable copy = table;
    copy.MutableColumn(0)[0] = 9.0f;
    EXPECT_EQ(table.columns[0][0], 1.0f) << "a copy has its own block";
    EXPECT_EQ(Values(copy), (std::vector<float>{9, 2, 0, 4, 5, 6}));

    FeatureTable moved = std::move(copy);
    // Reading the moved-from table is deliberate: its block must be empty, not merely in some
    // valid state.
    EXPECT_TRUE(copy.columns.empty());
    EXPECT_EQ(Values(moved), (std::vector<float>{9, 2, 0, 4, 5, 6}));

    // Here the target already holds a block, unlike the copy construction above.
    moved = table;
    EXPECT_EQ(Values(moved), Values(table));
}

TEST(ColumnBlock, NothingHeldAfterReleaseOrARefusedSize)
{
    FeatureTable table;
    EXPECT_FALSE(table.HasData());
    EXPECT_EQ(table.columns.data(), nullptr);
    EXPECT_EQ(table.columns.begin(), table.columns.end());

    const std::pair<int, int> refused[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}};
    for (const auto& [dims, points] : refused) {
        SCOPED_TRACE(testing::Message() << dims << " x " << points);
        // Allocated anew for each row, so that the refused call has something to drop.
        ASSERT_TRUE(table.Allocate(2, 2));
        EXPECT_FALSE(table.Allocate(dims, points));
        EXPECT_TRUE(table.columns.empty()) << "a refused size drops what was held";
        EXPECT_EQ(table.columns.data(), nullptr);
    }

    ASSERT_TRUE(table.Allocate(2, 2));
    table.Release();
    EXPECT_FALSE(table.HasData());
    EXPECT_EQ(table.columns.size(), 0u);
    EXPECT_EQ(table.dimCount, 2) << "the counts keep their values";
}

// A mapped block: columns may lie anywhere in the mapping, read as spans like
// owned ones; copies share the mapping, and writing makes the writer's table
// an owned copy of its own.
TEST(ColumnBlock, MappedColumnsLieWhereTheFileHoldsThem)
{
    TempDir dir;
    // Three columns of 4 floats, stored out of order with a gap: 2, gap, 0, 1.
    std::vector<float> stored = {20, 21, 22, 23, -1, -1, 0, 1, 2, 3, 10, 11, 12, 13};
    const std::string file = dir.Write(
        "floats", std::string(reinterpret_cast<const char*>(stored.data()), stored.size() * sizeof(float)));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The descriptor is closed right after this, as a mapping stays valid without it.
    std::shared_ptr<const FileMapping> mapping =
        FileMapping::Map(fd, 0, std::int64_t(stored.size() * sizeof(float)));
    ::close(fd);
    ASSERT_TRUE(mapping);
    const auto* first = reinterpret_cast<const float*>(mapping->Bytes());

    struct Row {
        const char* name;
        std::vector<std::size_t> starts; // float offsets of the columns in the file
        std::vector<float> values;
        // True when each column starts where the one before ends, as 6 + 4 = 10 does. Then data()
        // can give the whole block; otherwise it is null and columns must be reached one at a
        // time.
        bool oneRun;
    };
    const Row rows[] = {
        {"apart and out of order", {6, 10, 0}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}, false},
        {"one after another", {6, 10}, {0, 1, 2, 3, 10, 11, 12, 13}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<const float*> starts;
        for (const std::size_t at : row.starts)
            starts.push_back(first + at);
        FeatureTable table;
        // The table shares ownership of the mapping, so the pointers in starts stay valid as long
        // as it holds them.
        ASSERT_TRUE(table.Map(mapping, starts, 4));
        EXPECT_EQ(table.dimCount, int(row.starts.size()));
        EXPECT_EQ(table.pointCount, 4);
        EXPECT_TRUE(table.columns.Mapped());
        EXPECT_TRUE(table.columns.MapsFile());
        EXPECT_EQ(Values(table), row.values);
        for (std::size_t d = 0; d < starts.size(); ++d)
            EXPECT_EQ(table.Column(d).data(), starts[d]);
        EXPECT_EQ(table.columns.data(), row.oneRun ? starts[0] : nullptr);

        FeatureTable copy = table;
        EXPECT_EQ(copy.Column(0).data(), table.Column(0).data()) << "a copy shares the mapping";
        // The first write copies all columns into an owned block, not just column 0, and drops
        // this table's use of the mapping. Spans taken from the table before such a write should
        // not be relied on afterwards.
        copy.MutableColumn(0)[0] = 99.0f;
        EXPECT_FALSE(copy.columns.Mapped());
        EXPECT_NE(copy.columns.data(), nullptr) << "owned columns lie in one run";
        EXPECT_EQ(copy.Column(0)[0], 99.0f);
        // The original still reads the file's value, so the write reached neither the mapping nor
        // the other table.
        EXPECT_EQ(table.Column(0)[0], 0.0f);
        std::vector<float> written = row.values;
        written[0] = 99.0f;
        EXPECT_EQ(Values(copy), written);

        // Release gives up the table's share; the test's own pointer keeps the mapping alive for
        // the next row.
        table.Release();
        EXPECT_FALSE(table.HasData());
        EXPECT_FALSE(table.columns.Mapped());
    }
    FeatureTable table;
    // No columns, no points and no mapping are refused in turn, and the table stays without data.
    EXPECT_FALSE(table.Map(mapping, {}, 4));
    EXPECT_FALSE(table.Map(mapping, {first}, 0));
    EXPECT_FALSE(table.Map(nullptr, {first}, 4));
    EXPECT_FALSE(table.HasData());
}
