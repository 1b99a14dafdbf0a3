// The tables an HDF5 file offers, as the viewer lists them and the reader
// takes them: the order of a group's columns, and what is no table.
#include "data/Hdf5Catalog.h"
#include "data/ColumnNames.h"
#include "data/FeatureFileReader.h"
#include "data/Hdf5Reader.h"

#include "Hdf5Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A group (the root when path is "/") whose links are tracked in creation
// order or not, holding 1-D float columns made in the order given.
bool MakeColumns(hid_t file, const std::string& path, bool tracked, const std::vector<std::string>& names,
                 double first)
{
    const hid_t create = H5Pcreate(H5P_GROUP_CREATE);
    if (tracked)
        H5Pset_link_creation_order(create, H5P_CRT_ORDER_TRACKED);
    const hid_t group = path == "/" ? H5Gopen2(file, "/", H5P_DEFAULT)
                                    : H5Gcreate2(file, path.c_str(), H5P_DEFAULT, create, H5P_DEFAULT);
    H5Pclose(create);
    if (group < 0)
        return false;
    bool ok = true;
    const hsize_t length = 2;
    const hid_t space = H5Screate_simple(1, &length, nullptr);
    for (std::size_t i = 0; i < names.size() && ok; ++i) {
        const double values[2] = {first + double(i), first + double(i) + 0.5};
        const hid_t set =
            H5Dcreate2(group, names[i].c_str(), H5T_IEEE_F32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        ok = set >= 0 && H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) >= 0;
        if (set >= 0)
            H5Dclose(set);
    }
    H5Sclose(space);
    H5Gclose(group);
    return ok;
}

struct Listed {
    std::string path;
    std::int64_t points, dims;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> List(const std::string& file)
{
    std::vector<Listed> listed;
    for (const Hdf5Reader::Table& table : Hdf5Reader::Tables(file).tables)
        listed.push_back({table.path, table.points, table.dims});
    return listed;
}

} // namespace

// Columns come in creation order where their group tracks it, else in name
// order; the listing (made in a child) and the read agree with the walk.
TEST(Hdf5Catalog, ColumnsInCreationOrderWhereTrackedElseByName)
{
    TempDir dir;
    const std::string path = (dir.Path() / "order.h5").string();
    const hid_t fileCreate = H5Pcreate(H5P_FILE_CREATE);
    H5Pset_link_creation_order(fileCreate, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fileCreate, H5P_DEFAULT);
    H5Pclose(fileCreate);
    ASSERT_GE(file, 0);
    ASSERT_TRUE(MakeColumns(file, "/", true, {"zeta", "alpha", "mid"}, 1));
    ASSERT_TRUE(MakeColumns(file, "/plain", false, {"zeta", "alpha", "mid"}, 10));
    ASSERT_TRUE(MakeColumns(file, "/kept", true, {"b", "a"}, 20));
    const std::vector<Hdf5Catalog::Table> tables = Hdf5Catalog::Tables(Hdf5Catalog::Datasets(file));
    H5Fclose(file);

    struct Row {
        std::string path;
        std::vector<std::string> columns;
        float firstValue; // of the first column
    };
    const Row rows[] = {
        {"/", {"/zeta", "/alpha", "/mid"}, 1},
        {"/kept", {"/kept/b", "/kept/a"}, 20},
        {"/plain", {"/plain/alpha", "/plain/mid", "/plain/zeta"}, 11},
    };
    ASSERT_EQ(tables.size(), std::size(rows));
    EXPECT_EQ(List(path), (std::vector<Listed>{{"/", 2, 3}, {"/kept", 2, 2}, {"/plain", 2, 3}}));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.path);
        EXPECT_EQ(tables[i].path, row.path);
        EXPECT_EQ(tables[i].columns, row.columns);
        EXPECT_FALSE(tables[i].twoD);

        FeatureFileReader::Options options;
        options.dataset = row.path;
        FeatureTable table;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table, options);
        ASSERT_TRUE(result.Ok()) << result.message;
        std::vector<std::string> names;
        for (const std::string& column : row.columns)
            names.push_back(Hdf5Catalog::LastName(column));
        EXPECT_EQ(ColumnNames::FromHeader(result.headerLine, table.dimCount), names);
        EXPECT_EQ(table.Column(0)[0], row.firstValue);
    }
}

// What is not an HDF5 file, or holds no table, lists nothing; the reader then
// says why.
TEST(Hdf5Catalog, NothingToChooseFrom)
{
    TempDir dir;
    const std::string text = dir.Write("table.h5", "1 2 3\n4 5 6\n");
    const std::string damaged =
        dir.Write("damaged.h5", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(200, '\0'));
    const std::string compound = (dir.Path() / "compound.h5").string();
    ASSERT_TRUE(Hdf5Files::WriteCompound(compound, true, "/pairs"));
    const std::string one = (dir.Path() / "one.h5").string();
    const double values[] = {1, 2, 3, 4};
    ASSERT_TRUE(Hdf5Files::Write(one, true, "/g/m", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values));
    for (const std::string& file :
         {text, damaged, compound, (dir.Path() / "missing.h5").string(), dir.Path().string()}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(List(file).empty());
    }
    EXPECT_EQ(List(one), (std::vector<Listed>{{"/g/m", 2, 2}}));
}
