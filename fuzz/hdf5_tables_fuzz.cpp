// The HDF5 table discovery and reader over well-formed files the input
// describes: groups (some tracking the creation order of their links) and
// datasets of random rank, extents, type, storage, name and creation order,
// with soft links among them. The tables found must be exactly those a model
// of the rules gives (every numeric 2-D dataset; every group of numeric 1-D
// datasets of one length beside no 2-D one, its columns in creation order
// where the group tracks it, else by name), the child's listing the same, and
// a read of any of them, or of anything else, either the table's values or
// nothing and a message saying why.
#include "data/FeatureFileReader.h"
#include "data/Hdf5Catalog.h"
#include "data/Hdf5Reader.h"

#include "FuzzInput.h"

#include <hdf5.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// A file type the generator writes, with how its values are made.
struct FileType {
    hid_t (*type)();
    // Decides which values Value makes and which memory type WriteDataset writes them from. Other
    // marks types that can never be part of a table, so such a dataset gets no values.
    enum { Signed, Unsigned, Float, Other } kind;
    // Sets the ends of the integer range in Value, and keeps 1e300 to the 64-bit floats; 0 where
    // no values are made.
    int bits;
};

// The library's predefined types are variables set at its start, hence the functions.
const FileType kTypes[] = {
    {[] { return H5T_STD_I8LE; }, FileType::Signed, 8},
    {[] { return H5T_STD_U8BE; }, FileType::Unsigned, 8},
    {[] { return H5T_STD_I16BE; }, FileType::Signed, 16},
    {[] { return H5T_STD_U16LE; }, FileType::Unsigned, 16},
    {[] { return H5T_STD_I32LE; }, FileType::Signed, 32},
    {[] { return H5T_STD_U32BE; }, FileType::Unsigned, 32},
    {[] { return H5T_STD_I64BE; }, FileType::Signed, 64},
    {[] { return H5T_STD_U64LE; }, FileType::Unsigned, 64},
    {[] { return H5T_IEEE_F32LE; }, FileType::Float, 32},
    {[] { return H5T_IEEE_F32BE; }, FileType::Float, 32},
    {[] { return H5T_IEEE_F64LE; }, FileType::Float, 64},
    {[] { return H5T_IEEE_F64BE; }, FileType::Float, 64},
    {[] { return H5T_C_S1; }, FileType::Other, 0},     // a string
    {[] { return H5T_STD_B8LE; }, FileType::Other, 0}, // a bitfield
    {[] { return H5T_NATIVE_HBOOL; }, FileType::Unsigned, 8},
};

// Order by name is bytewise, so "B" comes before "a" and "~" before the UTF-8 name. Creation order
// and name order can therefore give different columns.
const char* const kNames[] = {"a",
                              "b",
                              "B",
                              "x y",
                              "a b",
                              "0",
                              "_",
                              "zz",
                              "Gr\xC3\xB6\303\237e", // octal ends where its three digits do
                              "-",
                              "block0_values",
                              "col",
                              "c",
                              "~"};

// A dataset as the model knows it.
struct Made {
    std::string path;
    std::string group;
    std::string name;
    // False for a compound even when the file type drawn for it is a number type, as WriteDataset
    // then ignores that type.
    bool numeric = false;
    bool compound = false;
    int rank = 0;
    // One entry per dimension, so empty for a scalar; an entry may be 0.
    std::vector<hsize_t> extents;
    std::size_t order = 0;      // creation order in its group
    std::vector<double> values; // row by row, numeric only
};

struct Group {
    std::string path;
    bool tracked = false;
    // Links made in this group so far, of every sort: datasets, subgroups and soft links. It is
    // also the creation order the next link will get.
    std::size_t links = 0;
    // For the root this is the file's own id, which must not be closed as a group. The others stay
    // open until the walk in this process is done.
    hid_t id = -1;
};

std::string Child(const std::string& group, const std::string& name)
{
    // The root path already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
    return group == "/" ? "/" + name : group + "/" + name;
}

// A value the type holds exactly; now and then one that is no number.
double Value(FuzzInput& in, const FileType& type)
{
    const std::int64_t pick = in.Range(0, 15);
    switch (type.kind) {
    case FileType::Signed: {
        // 64-bit values stay where a double holds them exactly.
        const std::int64_t high =
            type.bits == 64 ? std::int64_t(1) << 62 : (std::int64_t(1) << (type.bits - 1)) - 1;
        if (pick == 0)
            return double(high);
        // For 8 bits high is 127 and this is -128. For 64 bits the subtracted 1 is lost in the
        // conversion to double, which leaves -2^62, still exact.
        if (pick == 1)
            return double(-high - 1);
        return double(in.Range(-100, 100));
    }
    case FileType::Unsigned:
        // The bool type has the same kind and width as the plain 8-bit one, so only its id tells
        // them apart; it is kept to 0 and 1.
        if (type.bits == 8 && type.type() == H5T_NATIVE_HBOOL)
            return double(in.Range(0, 1));
        // The 64-bit literal rounds up to 2^64, as a double cannot hold 2^64 - 1. WriteDataset and
        // Expected compare with the same literal and use ~0ull for it, because casting 2^64 to an
        // unsigned 64-bit integer is undefined.
        if (pick == 0)
            return type.bits == 64 ? 18446744073709551615.0 : double((std::uint64_t(1) << type.bits) - 1);
        return double(in.Range(0, 200));
    case FileType::Float:
        // NaN here and the infinity below are stored as they are; a table holding either must be
        // refused by the reader.
        if (pick == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (pick == 1)
            return -std::numeric_limits<double>::infinity();
        if (pick == 2 && type.bits == 64)
            return 1e300; // past float32: read as infinity, no number
        // Eighths from -500 to 500 are exact in both float widths, so storing them as float32
        // loses nothing.
        return double(in.Range(-4000, 4000)) / 8;
    case FileType::Other:
        break;
    }
    return 0;
}

// What the reader gives for a value stored as type.
float Expected(double value, const FileType& type)
{
    if (type.kind == FileType::Signed)
        return float(static_cast<long long>(value));
    // The integer is rounded once to float: 4294967295 becomes 4294967296.0f, and ~0ull becomes
    // 2^64.
    if (type.kind == FileType::Unsigned)
        return value >= 18446744073709551615.0 ? float(~0ull) : float(static_cast<unsigned long long>(value));
    return float(value);
}

// Creates one dataset under parent and writes values if there are any; false when the creation or
// the write fails. Layout 0 keeps the default storage, 1 is chunked, 2 is chunked with shuffle and
// deflate, 3 is chunked with deflate alone. A compound takes the place of fileType.
bool WriteDataset(hid_t parent, const std::string& name, const FileType& fileType,
                  const std::vector<hsize_t>& extents, int layout, bool compound,
                  const std::vector<double>& values)
{
    const hid_t space = extents.empty() ? H5Screate(H5S_SCALAR)
                                        : H5Screate_simple(int(extents.size()), extents.data(), nullptr);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    // Chunk sides must be positive, so a dataset with a zero extent keeps the default storage
    // whatever layout asks for.
    const bool empty = std::any_of(extents.begin(), extents.end(), [](hsize_t e) { return e == 0; });
    if (layout > 0 && !extents.empty() && !empty) {
        std::vector<hsize_t> chunk = extents;
        // Halving the first side makes several chunks where it can: 5 rows give chunks of 2, so
        // three of them. One row would halve to 0 and is raised to 1.
        chunk[0] = std::max<hsize_t>(1, chunk[0] / 2);
        H5Pset_chunk(create, int(chunk.size()), chunk.data());
        // Filters run in the order they are added, so the shuffle has to be set before the deflate
        // to act on the uncompressed bytes.
        if (layout == 2)
            H5Pset_shuffle(create);
        if (layout >= 2)
            H5Pset_deflate(create, 1);
    }
    hid_t type = -1;
    if (compound) {
        type = H5Tcreate(H5T_COMPOUND, 8);
        H5Tinsert(type, "x", 0, H5T_NATIVE_FLOAT);
        H5Tinsert(type, "y", 4, H5T_NATIVE_FLOAT);
    } else if (fileType.type() == H5T_C_S1) {
        // The predefined string type is one character long and cannot be changed, so a copy is
        // given the length 4.
        type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, 4);
    } else {
        // A copy, because the type is closed below in every case and the library's predefined
        // types cannot be closed.
        type = H5Tcopy(fileType.type());
    }
    const hid_t set = H5Dcreate2(parent, name.c_str(), type, space, H5P_DEFAULT, create, H5P_DEFAULT);
    bool ok = set >= 0;
    // Strings, bitfields, compounds and datasets with a zero extent come with no values; they are
    // created but not written.
    if (ok && !values.empty()) {
        // Written from the memory type that holds each value exactly.
        if (fileType.kind == FileType::Float) {
            ok = H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
        } else if (fileType.kind == FileType::Unsigned) {
            std::vector<unsigned long long> raw;
            for (const double v : values)
                raw.push_back(v >= 18446744073709551615.0 ? ~0ull : static_cast<unsigned long long>(v));
            ok = H5Dwrite(set, H5T_NATIVE_ULLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) >= 0;
        } else {
            std::vector<long long> raw;
            for (const double v : values)
                raw.push_back(static_cast<long long>(v));
            ok = H5Dwrite(set, H5T_NATIVE_LLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) >= 0;
        }
    }
    if (set >= 0)
        H5Dclose(set);
    H5Tclose(type);
    H5Pclose(create);
    H5Sclose(space);
    return ok;
}

// The tables the rules give for what was made.
std::vector<Hdf5Catalog::Table> ModelTables(const std::vector<Made>& made,
                                            const std::map<std::string, Group>& groups)
{
    std::vector<Hdf5Catalog::Table> tables;
    std::map<std::string, std::vector<const Made*>> columns;
    // Filled by the whole first loop before it is read, since a 2-D dataset may be made after the
    // 1-D ones it rules out as columns.
    std::map<std::string, bool> hasTwoD;
    for (const Made& m : made) {
        // A dataset that is not numeric is passed over entirely: it is no table, and it does not
        // keep its numeric neighbours from forming one. Ranks 0 and 3 are passed over in the same
        // way below.
        if (!m.numeric)
            continue;
        // Rows are points and columns are dimensions: extents 3 by 4 give 3 points of 4
        // dimensions. The dataset is listed as its own single column.
        if (m.rank == 2) {
            tables.push_back(
                {m.path, {m.path}, true, std::int64_t(m.extents[0]), std::int64_t(m.extents[1])});
            hasTwoD[m.group] = true;
        } else if (m.rank == 1) {
            columns[m.group].push_back(&m);
        }
    }
    for (auto& [group, members] : columns) {
        if (hasTwoD[group])
            continue;
        const hsize_t length = members.front()->extents[0];
        // One column of another length drops the whole group, not just that column. A shared
        // length of 0 still makes a table, one with no points.
        if (!std::all_of(members.begin(), members.end(),
                         [&](const Made* m) { return m->extents[0] == length; }))
            continue;
        if (groups.at(group).tracked)
            std::sort(members.begin(), members.end(),
                      [](const Made* a, const Made* b) { return a->order < b->order; });
        else
            std::sort(members.begin(), members.end(),
                      [](const Made* a, const Made* b) { return a->name < b->name; });
        // Here each dataset is one dimension: three datasets of length 5 give 5 points of 3
        // dimensions, under the group's path.
        Hdf5Catalog::Table table{group, {}, false, std::int64_t(length), std::int64_t(members.size())};
        for (const Made* m : members)
            table.columns.push_back(m->path);
        tables.push_back(table);
    }
    // Paths are unique, a 2-D table having its dataset's and a column table its group's, so this
    // order is fixed and the results can be compared index by index.
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return tables;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// The order of the stages matters: the file is made along with its model, walked through the ids
// still open, closed, and only then listed by path and read once through a descriptor.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    // Stops the library from printing its error stack; failures are seen through the return values
    // instead.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const std::string& path = TempPath();

    // The file, its root tracking creation order or not.
    std::map<std::string, Group> groups;
    groups["/"] = {"/", in.Range(0, 1) == 1, 0, -1};
    // The root group is created with the file, so its order tracking can only be asked for in the
    // file's creation list.
    const hid_t fileCreate = H5Pcreate(H5P_FILE_CREATE);
    if (groups["/"].tracked)
        H5Pset_link_creation_order(fileCreate, H5P_CRT_ORDER_TRACKED);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fileCreate, H5P_DEFAULT);
    H5Pclose(fileCreate);
    FUZZ_CHECK(file >= 0);
    groups["/"].id = file;

    std::vector<Made> made;
    // A map cannot be indexed by number, so the paths are also kept here in the order they were
    // made.
    std::vector<std::string> order; // group paths, for picking
    order.push_back("/");
    // Runs parallel to made: both are appended to together, and one index serves both. The
    // pointers go into the static kTypes, so growth of the vector does not disturb them.
    std::vector<const FileType*> typeOf; // per made dataset
    const int steps = int(in.Range(1, 14));
    for (int step = 0; step < steps && !in.Empty(); ++step) {
        // The reference stays valid when a new group is inserted below, as a std::map does not
        // move its elements.
        Group& parent = groups[order[std::size_t(in.Range(0, std::int64_t(order.size()) - 1))]];
        const std::string name = kNames[in.Range(0, std::size(kNames) - 1)];
        const std::string childPath = Child(parent.path, name);
        // A name already taken in the group uses up the step. This keeps every path unique, which
        // the lookups by path further down rely on.
        if (H5Lexists(parent.id, name.c_str(), H5P_DEFAULT) > 0)
            continue;
        // 0 asks for a group, 1 for a soft link, the rest for a dataset. With five groups already,
        // or no dataset to link to, the step makes a dataset instead.
        const std::int64_t what = in.Range(0, 9);
        if (what == 0 && groups.size() < 5) {
            const hid_t create = H5Pcreate(H5P_GROUP_CREATE);
            const bool tracked = in.Range(0, 1) == 1;
            // The index is optional on top of tracking. The model looks only at tracking, so the
            // columns must come in creation order with or without the index.
            if (tracked)
                H5Pset_link_creation_order(create, H5P_CRT_ORDER_TRACKED |
                                                       (in.Range(0, 1) ? H5P_CRT_ORDER_INDEXED : 0));
            const hid_t group = H5Gcreate2(parent.id, name.c_str(), H5P_DEFAULT, create, H5P_DEFAULT);
            H5Pclose(create);
            FUZZ_CHECK(group >= 0);
            ++parent.links;
            groups[childPath] = {childPath, tracked, 0, group};
            order.push_back(childPath);
            continue;
        }
        if (what == 1 && !made.empty()) {
            // A soft link to a dataset: no hard link, so not walked.
            const std::string& target = made[std::size_t(in.Range(0, std::int64_t(made.size()) - 1))].path;
            FUZZ_CHECK(H5Lcreate_soft(target.c_str(), parent.id, name.c_str(), H5P_DEFAULT, H5P_DEFAULT) >=
                       0);
            // The link takes a place in the creation order too. This leaves gaps between the
            // datasets' numbers, but only their relative order is used.
            ++parent.links;
            continue;
        }
        Made m;
        m.path = childPath;
        m.group = parent.path;
        m.name = name;
        // Taken before the count goes up, so the first link of a group has order 0.
        m.order = parent.links;
        const FileType& type = kTypes[in.Range(0, std::size(kTypes) - 1)];
        m.compound = in.Range(0, 11) == 0;
        m.numeric = !m.compound && type.kind != FileType::Other;
        const std::int64_t rankPick = in.Range(0, 9);
        // 0 gives a scalar, 1 rank 3, 2 to 5 rank 1, and 6 to 9 rank 2, so most datasets can take
        // part in a table.
        m.rank = rankPick == 0 ? 0 : rankPick == 1 ? 3 : rankPick < 6 ? 1 : 2;
        for (int r = 0; r < m.rank; ++r)
            m.extents.push_back(hsize_t(in.Range(0, 9) == 0 ? 0 : in.Range(1, 5)));
        // Starting at 1 gives a scalar its single value; any zero extent brings the count to 0.
        hsize_t count = 1;
        for (const hsize_t e : m.extents)
            count *= e;
        if (m.numeric)
            for (hsize_t i = 0; i < count; ++i)
                m.values.push_back(Value(in, type));
        FUZZ_CHECK(WriteDataset(parent.id, name, type, m.extents, int(in.Range(0, 3)), m.compound, m.values));
        ++parent.links;
        made.push_back(m);
        typeOf.push_back(&type);
    }

    // The walk in this process over the file as written.
    const std::vector<Hdf5Catalog::Table> model = ModelTables(made, groups);
    const std::vector<Hdf5Catalog::Dataset> datasets = Hdf5Catalog::Datasets(file);
    // Datasets of every type and rank are listed, but not the soft links to them, so the count is
    // that of the datasets made.
    FUZZ_CHECK(datasets.size() == made.size());
    const std::vector<Hdf5Catalog::Table> found = Hdf5Catalog::Tables(datasets);
    FUZZ_CHECK(found.size() == model.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        FUZZ_CHECK(found[i].path == model[i].path);
        FUZZ_CHECK(found[i].columns == model[i].columns);
        FUZZ_CHECK(found[i].twoD == model[i].twoD);
        FUZZ_CHECK(found[i].points == model[i].points);
        FUZZ_CHECK(found[i].dims == model[i].dims);
    }
    // An open group would keep the file open in the library even after H5Fclose, and the stages
    // below open it again.
    for (auto& [name, group] : groups)
        if (group.id != file)
            H5Gclose(group.id);
    FUZZ_CHECK(H5Fclose(file) >= 0);

    // The child's listing, as the viewer asks for it.
    const Hdf5Reader::Listing listing = Hdf5Reader::Tables(path);
    FUZZ_CHECK(!listing.cancelled);
    const std::vector<Hdf5Reader::Table>& listed = listing.tables;
    FUZZ_CHECK(listed.size() == model.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        FUZZ_CHECK(listed[i].path == model[i].path);
        FUZZ_CHECK(listed[i].points == model[i].points);
        FUZZ_CHECK(listed[i].dims == model[i].dims);
    }

    // One read: a table found, none named, or a dataset that is no table.
    const std::int64_t pick = in.Range(0, std::int64_t(model.size()) + 1);
    std::string wanted;
    const Hdf5Catalog::Table* table = nullptr;
    if (pick < std::int64_t(model.size())) {
        table = &model[std::size_t(pick)];
        wanted = table->path;
    } else if (pick == std::int64_t(model.size()) && !made.empty()) {
        wanted = made[std::size_t(in.Range(0, std::int64_t(made.size()) - 1))].path;
        // The dataset named may itself be a 2-D table. A 1-D column never matches, as its table
        // goes by the group's path.
        const auto it =
            std::find_if(model.begin(), model.end(), [&](const auto& t) { return t.path == wanted; });
        table = it != model.end() ? &*it : nullptr;
    } else if (model.size() == 1) {
        // With no name given, a file with exactly one table is read as that table.
        table = &model[0];
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FeatureFileReader::Options options;
    // Far above what these files need: a table here has at most 5 points and 14 dimensions, so a
    // refusal is never put down to size.
    options.memoryLimit = std::int64_t(1) << 20;
    FeatureTable read;
    const FeatureFileReader::Result result = Hdf5Reader::Read(fd, wanted, false, read, options);
    ::close(fd);
    if (!result.Ok()) {
        FUZZ_CHECK(!read.HasData());
        FUZZ_CHECK(!result.message.empty());
        FUZZ_CHECK(result.status != FeatureFileReader::Status::Cancelled);
        FUZZ_CHECK(!Contains(result.message, "damaged")); // every file here is well formed
        // Without a name, several tables leave the choice open, and the message must name every
        // one of them.
        if (table == nullptr && wanted.empty() && model.size() > 1) {
            for (const auto& t : model)
                FUZZ_CHECK(Contains(result.message, t.path.c_str()));
        }
        if (table == nullptr && !wanted.empty()) {
            const bool compound = std::any_of(made.begin(), made.end(),
                                              [&](const Made& m) { return m.path == wanted && m.compound; });
            FUZZ_CHECK(Contains(result.message, compound ? "compound" : "no table"));
        }
        if (table != nullptr) {
            // Refused only for what it holds: no points, or a value that is no number.
            bool noNumber = false;
            for (const std::string& column : table->columns) {
                // Always found, since the model took its column paths from made; the index then
                // also picks the type.
                const std::size_t at = std::size_t(
                    std::find_if(made.begin(), made.end(), [&](const Made& m) { return m.path == column; }) -
                    made.begin());
                // Tested as the float the reader would give: 1e300 is finite as a double but not
                // after Expected.
                for (const double v : made[at].values)
                    noNumber = noNumber || !std::isfinite(Expected(v, *typeOf[at]));
            }
            // An empty table has no values at all, so the two reasons never hold together and the
            // message expected is unambiguous.
            const bool empty = table->points == 0 || table->dims == 0;
            FUZZ_CHECK(empty || noNumber);
            FUZZ_CHECK(Contains(result.message, empty ? "No data" : "is not a number"));
        }
        return 0;
    }
    FUZZ_CHECK(table != nullptr);
    FUZZ_CHECK(read.HasData());
    FUZZ_CHECK(read.pointCount == table->points && read.dimCount == table->dims);
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
        const std::size_t at =
            std::size_t(std::find_if(made.begin(), made.end(),
                                     [&](const Made& m) { return m.path == table->columns[c]; }) -
                        made.begin());
        const Made& m = made[at];
        for (std::int64_t p = 0; p < table->points; ++p)
            for (std::int64_t d = 0; d < (table->twoD ? table->dims : 1); ++d) {
                // Values lie row by row: with 4 dimensions, point 2 and dimension 1 are at 2 * 4 +
                // 1 = 9. A 1-D column has width 1, so its index is just p.
                const float want =
                    Expected(m.values[std::size_t(p * (table->twoD ? table->dims : 1) + d)], *typeOf[at]);
                // A 2-D table has one entry in columns, and d picks the column read; otherwise c
                // does. Exact equality is right, as Expected already rounds to float.
                FUZZ_CHECK(read.Column(int(table->twoD ? d : std::int64_t(c)))[std::size_t(p)] == want);
            }
    }
    // A header line is not required, but one that is given must hold the last name of each
    // column's path.
    if (table->twoD == false && !result.headerLine.empty())
        for (const std::string& column : table->columns)
            FUZZ_CHECK(Contains(result.headerLine, Hdf5Catalog::LastName(column).c_str()));
    return 0;
}
