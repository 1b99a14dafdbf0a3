#include "data/Hdf5Reader.h"

#include "data/FileMapping.h"
#include "data/FiniteCheck.h"
#include "data/Hdf5Catalog.h"
#include "data/Hdf5Library.h"
#include "data/NpyReader.h"
#include "data/TableFileKind.h"

#include <hdf5.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/Hdf5Calls.h" // last: the HDF5 names mean the loaded library

namespace {

using Result = FeatureFileReader::Result;
using Status = FeatureFileReader::Status;

// A cancelled read does not come through here: its status is set directly, without a message or
// the error icon.
Result Failure(Status status, std::string message)
{
    Result result;
    result.status = status;
    result.message = std::move(message);
    result.icon = MessageIcon::Error;
    return result;
}

// What the child hands back at the start of the shared memory; the message,
// the header line and then the floats (column by column) follow.
struct Reply {
    std::int32_t status = 0; // a Status
    std::int32_t pad = 0;
    std::int64_t points = 0;
    std::int64_t dims = 0;
    std::int64_t messageLength = 0;
    std::int64_t headerLength = 0;
    // 1 when the parent reads the values from the file itself: after the
    // header line come `dims` file offsets (a group's columns, float32 in the
    // machine's order) or one (a 2-D dataset of rawType), instead of values.
    std::int32_t raw = 0;
    std::int32_t rawType = 0; // an NpyReader::Type
    std::int32_t rawItemSize = 0;
    std::int32_t rawBigEndian = 0;
};

// How far the child has come: a shared page both see, written by the child
// after each block it converts (values done of values in all).
struct ChildProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

std::int64_t ValuesOffset(const Reply& reply)
{
    const std::int64_t end = std::int64_t(sizeof(Reply)) + reply.messageLength + reply.headerLength;
    // Rounds up to a multiple of 8 so the floats are aligned in the mapping. With no message and a
    // header of 9 bytes the end is 49 and the values start at 56. Child and parent both compute
    // this from the lengths, so the two must keep using the same rule.
    return (end + 7) / 8 * 8;
}

using Found = Hdf5Catalog::Dataset;
using Candidate = Hdf5Catalog::Table;

std::string Parent(const std::string& path)
{
    return Hdf5Catalog::Parent(path);
}

std::string LastName(const std::string& path)
{
    return Hdf5Catalog::LastName(path);
}

// The names pandas keeps beside block0_values (fixed-length strings), or none.
std::vector<std::string> PandasNames(hid_t file, const Candidate& candidate)
{
    std::vector<std::string> names;
    if (!candidate.twoD || LastName(candidate.path) != "block0_values")
        return names;
    // "/df/block0_values" leads to "/df/block0_items". The root's own name is already a slash, so
    // none is added there.
    const std::string itemsPath =
        Parent(candidate.path) + (Parent(candidate.path) == "/" ? "" : "/") + "block0_items";
    if (H5Lexists(file, itemsPath.c_str(), H5P_DEFAULT) <= 0)
        return names;
    const hid_t items = H5Dopen2(file, itemsPath.c_str(), H5P_DEFAULT);
    if (items < 0)
        return names;
    const hid_t type = H5Dget_type(items);
    const hid_t space = H5Dget_space(items);
    hsize_t count = 0;
    // A variable-length string would be read as a pointer and not as characters, so the fixed-size
    // slicing below holds for fixed-length strings alone.
    if (type >= 0 && space >= 0 && H5Tget_class(type) == H5T_STRING && !H5Tis_variable_str(type) &&
        H5Sget_simple_extent_ndims(space) == 1) {
        H5Sget_simple_extent_dims(space, &count, nullptr);
        const std::size_t size = H5Tget_size(type);
        // A different number of names could not be matched to the columns, so none are taken then.
        // The bound on size also limits the buffer to 1024 bytes per column.
        if (std::int64_t(count) == candidate.dims && size > 0 && size <= 1024) {
            std::vector<char> text(count * size);
            if (H5Dread(items, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data()) >= 0) {
                for (hsize_t i = 0; i < count; ++i) {
                    std::string name(text.data() + i * size, size);
                    // A short name is padded and a full-width one has no terminator in the buffer.
                    // The std::string supplies one, so strlen stops at the first NUL or at size:
                    // "ab" followed by two NULs becomes "ab".
                    name.resize(std::strlen(name.c_str()));
                    names.push_back(name);
                }
            }
        }
    }
    if (type >= 0)
        H5Tclose(type);
    if (space >= 0)
        H5Sclose(space);
    H5Dclose(items);
    return names;
}

// A header line that ColumnNames splits back into names: each in double
// quotes, joined by commas; none when a name holds a quote or a line end.
std::string HeaderLine(const std::vector<std::string>& names)
{
    std::string line;
    for (const std::string& name : names) {
        // One unusable name drops the whole line, since leaving out a single name would move the
        // later ones onto the wrong columns.
        if (name.find_first_of("\"\r\n") != std::string::npos)
            return {};
        // The names x and y give "x","y". An empty name still adds its pair of quotes and so keeps
        // its place.
        line += (line.empty() ? "\"" : ",\"") + name + "\"";
    }
    return line;
}

// A filter the dataset needs and this build lacks, as its name; empty when all are there.
std::string MissingFilter(hid_t dataset)
{
    const hid_t plist = H5Dget_create_plist(dataset);
    if (plist < 0)
        return {};
    std::string missing;
    const int filters = H5Pget_nfilters(plist);
    for (int i = 0; i < filters && missing.empty(); ++i) {
        unsigned flags = 0;
        std::size_t elements = 0;
        unsigned config = 0;
        char name[256] = {};
        const H5Z_filter_t id =
            H5Pget_filter2(plist, unsigned(i), &flags, &elements, nullptr, sizeof name, name, &config);
        // A negative id means the filter could not be described; it is not reported as missing,
        // and the loop goes on to the next one.
        if (id >= 0 && H5Zfilter_avail(id) <= 0)
            missing = (name[0] != '\0' ? std::string(name) : std::string("unnamed")) + " (filter " +
                      std::to_string(int(id)) + ")";
    }
    H5Pclose(plist);
    return missing;
}

// Reads rows [row, row + count) of a dataset of `width` columns as the
// memory type into buffer (8 bytes a value); false on a read error.
bool ReadRows(hid_t dataset, hid_t memoryType, int rank, std::int64_t row, std::int64_t count,
              std::int64_t width, void* buffer)
{
    const hid_t fileSpace = H5Dget_space(dataset);
    hsize_t start[2] = {hsize_t(row), 0};
    hsize_t extent[2] = {hsize_t(count), hsize_t(width)};
    H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, extent, nullptr);
    // The memory space has the selection's own shape: a flat one of the same
    // count makes the library walk the values one by one.
    const hid_t memorySpace = H5Screate_simple(rank, extent, nullptr);
    const bool ok = H5Dread(dataset, memoryType, memorySpace, fileSpace, H5P_DEFAULT, buffer) >= 0;
    H5Sclose(memorySpace);
    H5Sclose(fileSpace);
    return ok;
}

// The memory type a dataset is read as: every value reaches this code exactly
// (integers as 64-bit, floats as they are stored), so that the one rounding to
// float32 is the same as for NumPy files, to nearest as a decimal text of the
// value would read, whatever conversions the library would offer.
hid_t MemoryType(hid_t dataset)
{
    const hid_t type = H5Dget_type(dataset);
    // The result is one of the library's predefined types, which the caller must not close, unlike
    // the type handle opened above. It stays -1 for a class that is neither float nor integer; the
    // catalog offers no such dataset as a table.
    hid_t memory = -1;
    if (H5Tget_class(type) == H5T_FLOAT)
        memory = H5Tget_size(type) <= 4 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    else if (H5Tget_class(type) == H5T_INTEGER)
        memory = H5Tget_sign(type) == H5T_SGN_NONE ? H5T_NATIVE_ULLONG : H5T_NATIVE_LLONG;
    H5Tclose(type);
    return memory;
}

// How the values of a memory type are laid out, told once per dataset: the
// library's type names are calls, too slow to ask per value.
enum class Native { Float, Double, Unsigned, Signed };

Native NativeOf(hid_t memoryType)
{
    // Comparing ids is enough because MemoryType hands out the predefined ids themselves and not
    // copies of the types.
    if (memoryType == H5T_NATIVE_FLOAT)
        return Native::Float;
    if (memoryType == H5T_NATIVE_DOUBLE)
        return Native::Double;
    return memoryType == H5T_NATIVE_ULLONG ? Native::Unsigned : Native::Signed;
}

template <typename T> float Converted(const unsigned char* p)
{
    T v;
    // Copied bytewise because the buffer is raw bytes; reading it through a T pointer would break
    // the aliasing rules.
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v);
}

float ToFloat(Native native, const unsigned char* p)
{
    switch (native) {
    case Native::Float:
        return Converted<float>(p);
    case Native::Double:
        return Converted<double>(p);
    case Native::Unsigned:
        // Integers beyond 24 bits may round: under the usual round-to-nearest mode 16777217
        // becomes 16777216.
        return Converted<unsigned long long>(p);
    case Native::Signed:
        break;
    }
    return Converted<long long>(p);
}

// The standard type a dataset's values are stored as, in NpyReader's terms;
// false for any other (a bit field, an odd precision or offset, ...).
bool StandardType(hid_t type, NpyReader::Header& raw)
{
    struct Known {
        hid_t type;
        NpyReader::Type kind;
        int size;
        bool bigEndian;
    };
    const Known known[] = {
        {H5T_IEEE_F32LE, NpyReader::Type::Float, 4, false},
        {H5T_IEEE_F32BE, NpyReader::Type::Float, 4, true},
        {H5T_IEEE_F64LE, NpyReader::Type::Float, 8, false},
        {H5T_IEEE_F64BE, NpyReader::Type::Float, 8, true},
        {H5T_STD_I8LE, NpyReader::Type::Signed, 1, false},
        {H5T_STD_I8BE, NpyReader::Type::Signed, 1, true},
        {H5T_STD_I16LE, NpyReader::Type::Signed, 2, false},
        {H5T_STD_I16BE, NpyReader::Type::Signed, 2, true},
        {H5T_STD_I32LE, NpyReader::Type::Signed, 4, false},
        {H5T_STD_I32BE, NpyReader::Type::Signed, 4, true},
        {H5T_STD_I64LE, NpyReader::Type::Signed, 8, false},
        {H5T_STD_I64BE, NpyReader::Type::Signed, 8, true},
        {H5T_STD_U8LE, NpyReader::Type::Unsigned, 1, false},
        {H5T_STD_U8BE, NpyReader::Type::Unsigned, 1, true},
        {H5T_STD_U16LE, NpyReader::Type::Unsigned, 2, false},
        {H5T_STD_U16BE, NpyReader::Type::Unsigned, 2, true},
        {H5T_STD_U32LE, NpyReader::Type::Unsigned, 4, false},
        {H5T_STD_U32BE, NpyReader::Type::Unsigned, 4, true},
        {H5T_STD_U64LE, NpyReader::Type::Unsigned, 8, false},
        {H5T_STD_U64BE, NpyReader::Type::Unsigned, 8, true},
    };
    for (const Known& k : known) {
        if (H5Tequal(type, k.type) > 0) {
            raw.type = k.kind;
            raw.itemSize = k.size;
            raw.bigEndian = k.bigEndian;
            return true;
        }
    }
    return false;
}

// Where a dataset's values lie in the file, when they lie there as they are:
// contiguous, unfiltered, in the file itself (not an external one), all
// written, of a standard type. -1 otherwise (the library must read them).
std::int64_t RawOffset(hid_t dataset, std::int64_t values, NpyReader::Header& raw)
{
    const hid_t plist = H5Dget_create_plist(dataset);
    if (plist < 0)
        return -1;
    const bool plain = H5Pget_layout(plist) == H5D_CONTIGUOUS && H5Pget_nfilters(plist) == 0 &&
                       H5Pget_external_count(plist) == 0;
    H5Pclose(plist);
    if (!plain)
        return -1;
    const hid_t type = H5Dget_type(dataset);
    const bool standard = type >= 0 && StandardType(type, raw);
    if (type >= 0)
        H5Tclose(type);
    const haddr_t at = H5Dget_offset(dataset);
    if (!standard || at == HADDR_UNDEF || at > haddr_t(std::numeric_limits<std::int64_t>::max()) ||
        H5Dget_storage_size(dataset) != hsize_t(values) * hsize_t(raw.itemSize))
        return -1;
    return std::int64_t(at);
}

// The offsets of the chosen table's values when the parent can read them from
// the file itself (setting reply's raw fields), else none: a 2-D dataset of a
// standard type, or a group whose columns are all 32-bit floats in the
// machine's order at offsets floats can be read from (those are mapped; any
// other group is converted here).
std::vector<std::int64_t> RawOffsets(const std::vector<hid_t>& datasets, const Candidate& chosen,
                                     Reply& reply)
{
    std::vector<std::int64_t> offsets;
    NpyReader::Header raw;
    for (const hid_t dataset : datasets) {
        const std::int64_t at =
            RawOffset(dataset, chosen.twoD ? chosen.points * chosen.dims : chosen.points, raw);
        const bool mappable = raw.type == NpyReader::Type::Float && raw.itemSize == 4 &&
                              raw.bigEndian == (std::endian::native == std::endian::big) &&
                              at % std::int64_t(alignof(float)) == 0;
        if (at < 0 || (!chosen.twoD && !mappable))
            return {};
        offsets.push_back(at);
    }
    reply.raw = 1;
    reply.rawType = std::int32_t(raw.type);
    reply.rawItemSize = raw.itemSize;
    reply.rawBigEndian = raw.bigEndian ? 1 : 0;
    return offsets;
}

// The child's work: find the table, check it, and write the reply into fd.
void ReadInChild(const std::string& path, const std::string& wanted, bool takeFirst, std::int64_t limit,
                 int out, ChildProgress* progress)
{
    Reply reply;
    std::string message;
    std::string header;
    auto fail = [&](Status status, std::string text) {
        reply.status = std::int32_t(status);
        message = std::move(text);
    };
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    std::vector<Candidate> candidates;
    const Candidate* chosen = nullptr;
    if (file < 0) {
        fail(Status::BadFormat, "Cannot read a damaged HDF5 file. Abandoning file.");
    } else {
        const std::vector<Found> found = Hdf5Catalog::Datasets(file);
        candidates = Hdf5Catalog::Tables(found);
        std::string compound;
        for (const Found& entry : found)
            if (entry.typeClass == H5T_COMPOUND && compound.empty())
                compound = entry.path;
        if (!wanted.empty()) {
            for (const Candidate& c : candidates)
                if (c.path == wanted || c.path + "/" == wanted)
                    chosen = &c;
            if (chosen == nullptr) {
                const bool isCompound = std::any_of(found.begin(), found.end(), [&](const Found& f) {
                    return f.path == wanted && f.typeClass == H5T_COMPOUND;
                });
                fail(Status::BadFormat,
                     isCompound ? "HDF5 file: " + wanted +
                                      " is a compound dataset, which cannot be read. Abandoning file."
                                : "HDF5 file: no table " + wanted + ". Abandoning file.");
            }
        } else if (candidates.empty()) {
            fail(Status::BadFormat,
                 !compound.empty() ? "HDF5 file: " + compound +
                                         " is a compound dataset, which cannot be read. Abandoning file."
                                   : "HDF5 file: no numeric dataset of 1 or 2 dimensions. Abandoning file.");
        } else if (candidates.size() == 1 || takeFirst) {
            chosen = &candidates.front();
        } else {
            std::string list;
            for (const Candidate& c : candidates)
                list += (list.empty() ? "" : " ") + c.path;
            fail(Status::BadFormat, "HDF5 file holds several tables, choose one with --dataset: " + list);
        }
    }
    std::vector<hid_t> datasets;
    std::vector<std::int64_t> rawOffsets;
    if (chosen != nullptr) {
        if (chosen->points == 0 || chosen->dims == 0) {
            fail(Status::NoData, "No data read from file. Abandoning file.");
            chosen = nullptr;
        } else if (chosen->points > std::numeric_limits<std::int32_t>::max() ||
                   chosen->dims > std::numeric_limits<std::int32_t>::max()) {
            fail(Status::TooLarge, "Feature file too large: " + std::to_string(chosen->points) +
                                       " points of " + std::to_string(chosen->dims) +
                                       " dimensions; at most " +
                                       std::to_string(std::numeric_limits<std::int32_t>::max()) +
                                       " of each can be held. Abandoning file.");
            chosen = nullptr;
        } else if (chosen->points * chosen->dims > limit / std::int64_t(sizeof(float))) {
            fail(Status::OutOfMemory, "Not enough memory for " + std::to_string(chosen->dims) + " * " +
                                          std::to_string(chosen->points) + " numbers. Abandoning file.");
            chosen = nullptr;
        } else {
            // A chunk cache that keeps a chunk between the row blocks that
            // share it: a chunk of 1 MiB or more (h5py makes them up to that)
            // does not fit the library's default cache and would be
            // decompressed once per block. 8 MiB per dataset, however many
            // columns stay open.
            const hid_t access = H5Pcreate(H5P_DATASET_ACCESS);
            H5Pset_chunk_cache(access, 521, std::size_t(8) << 20, 1.0);
            for (const std::string& column : chosen->columns) {
                const hid_t dataset = H5Dopen2(file, column.c_str(), access);
                datasets.push_back(dataset);
                const std::string missing = dataset >= 0 ? MissingFilter(dataset) : std::string();
                if (dataset < 0 || !missing.empty()) {
                    fail(Status::BadFormat, dataset < 0
                                                ? "Cannot read a damaged HDF5 file. Abandoning file."
                                                : "HDF5 file: " + column + " needs the filter " + missing +
                                                      ", which this build lacks. Abandoning file.");
                    chosen = nullptr;
                    break;
                }
            }
            H5Pclose(access);
            if (chosen != nullptr) {
                std::vector<std::string> names;
                if (chosen->twoD) {
                    names = PandasNames(file, *chosen);
                } else {
                    for (const std::string& column : chosen->columns)
                        names.push_back(LastName(column));
                }
                header = HeaderLine(names);
                reply.points = chosen->points;
                reply.dims = chosen->dims;
                rawOffsets = RawOffsets(datasets, *chosen, reply);
            }
        }
    }
    reply.messageLength = std::int64_t(message.size());
    reply.headerLength = std::int64_t(header.size());
    const std::int64_t offset = ValuesOffset(reply);
    if (reply.raw != 0) {
        // The parent reads the file: only the offsets go back.
        for (const hid_t dataset : datasets)
            H5Dclose(dataset);
        const std::size_t offsetBytes = rawOffsets.size() * sizeof(std::int64_t);
        const std::int64_t size = offset + std::int64_t(offsetBytes);
        if (::ftruncate(out, off_t(size)) != 0)
            ::_exit(3);
        void* map = ::mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, out, 0);
        if (map == MAP_FAILED)
            ::_exit(3);
        auto* bytes = static_cast<unsigned char*>(map);
        std::memcpy(bytes, &reply, sizeof reply);
        std::memcpy(bytes + sizeof reply + message.size(), header.data(), header.size());
        std::memcpy(bytes + offset, rawOffsets.data(), offsetBytes);
        ::_exit(0);
    }
    const std::int64_t total = offset + reply.points * reply.dims * std::int64_t(sizeof(float));
    progress->total.store(reply.points * reply.dims);
    if (::ftruncate(out, off_t(total)) != 0)
        ::_exit(3);
    void* map = ::mmap(nullptr, std::size_t(total), PROT_READ | PROT_WRITE, MAP_SHARED, out, 0);
    if (map == MAP_FAILED)
        ::_exit(3);
    auto* bytes = static_cast<unsigned char*>(map);
    if (chosen != nullptr) {
        auto* values = reinterpret_cast<float*>(bytes + offset);
        const std::int64_t points = chosen->points;
        const std::int64_t dims = chosen->dims;
        constexpr std::int64_t kBlock = 1 << 17; // values read at a time
        std::vector<unsigned char> buffer(std::size_t(kBlock) * 8);
        for (std::size_t c = 0; c < datasets.size() && reply.status == 0; ++c) {
            const hid_t memoryType = MemoryType(datasets[c]);
            const std::int64_t width = chosen->twoD ? dims : 1;
            const std::int64_t rowsAtOnce = std::max<std::int64_t>(1, kBlock / width);
            if (width > kBlock)
                buffer.resize(std::size_t(width) * 8);
            const std::size_t item = H5Tget_size(memoryType);
            const Native native = NativeOf(memoryType);
            for (std::int64_t row = 0; row < points && reply.status == 0; row += rowsAtOnce) {
                const std::int64_t count = std::min(rowsAtOnce, points - row);
                if (!ReadRows(datasets[c], memoryType, chosen->twoD ? 2 : 1, row, count, width,
                              buffer.data())) {
                    fail(Status::BadFormat, "Cannot read a damaged HDF5 file. Abandoning file.");
                    break;
                }
                for (std::int64_t i = 0; i < count; ++i) {
                    for (std::int64_t d = 0; d < width; ++d) {
                        const float v = ToFloat(native, buffer.data() + std::size_t(i * width + d) * item);
                        const std::int64_t column = chosen->twoD ? d : std::int64_t(c);
                        if (!std::isfinite(v)) {
                            fail(Status::TooFewNumbers, "Row " + std::to_string(row + i + 1) + ", column " +
                                                            std::to_string(column + 1) +
                                                            " is not a number. Abandoning file.");
                            break;
                        }
                        values[column * points + row + i] = v;
                    }
                    if (reply.status != 0)
                        break;
                }
                progress->done.fetch_add(count * width, std::memory_order_relaxed);
            }
        }
        if (reply.status != 0) {
            // The message is longer now than the room kept for it: start again without values.
            for (const hid_t dataset : datasets)
                if (dataset >= 0)
                    H5Dclose(dataset);
            ::munmap(map, std::size_t(total));
            reply.points = reply.dims = 0;
            reply.messageLength = std::int64_t(message.size());
            reply.headerLength = 0;
            const std::int64_t small = ValuesOffset(reply);
            if (::ftruncate(out, off_t(small)) != 0)
                ::_exit(3);
            map = ::mmap(nullptr, std::size_t(small), PROT_READ | PROT_WRITE, MAP_SHARED, out, 0);
            if (map == MAP_FAILED)
                ::_exit(3);
            bytes = static_cast<unsigned char*>(map);
            header.clear();
            datasets.clear();
        }
    }
    for (const hid_t dataset : datasets)
        if (dataset >= 0)
            H5Dclose(dataset);
    std::memcpy(bytes, &reply, sizeof reply);
    std::memcpy(bytes + sizeof reply, message.data(), message.size());
    std::memcpy(bytes + sizeof reply + message.size(), header.data(), header.size());
    ::_exit(0);
}

// Reads the values the child found lying in the file as they are. One offset:
// all the values in row order (a 2-D dataset, or one column), read as a NumPy
// file's are (mapped when they are one column of 32-bit floats). One offset a
// column: a group's float columns, mapped in place and checked.
Result ReadRaw(int fd, int shared, const Reply& reply, std::int64_t offsetsAt, std::int64_t sharedSize,
               std::int64_t limit, FeatureTable& table, const ProgressHook& progress)
{
    const Result damaged = Failure(Status::BadFormat, "Cannot read a damaged HDF5 file. Abandoning file.");
    const std::int64_t count = (sharedSize - offsetsAt) / std::int64_t(sizeof(std::int64_t));
    if (reply.points <= 0 || reply.dims <= 0 || (count != 1 && count != reply.dims))
        return damaged;
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    const std::size_t offsetBytes = offsets.size() * sizeof(std::int64_t);
    if (::pread(shared, offsets.data(), offsetBytes, off_t(offsetsAt)) != ssize_t(offsetBytes))
        return damaged;
    const std::int64_t values = reply.points * reply.dims;
    const std::int64_t valueBytes = values * std::int64_t(sizeof(float));
    auto report = [&](std::int64_t done) {
        return !progress || progress(done, std::max<std::int64_t>(valueBytes, 1));
    };
    if (count == 1) {
        NpyReader::Header header;
        header.type = NpyReader::Type(reply.rawType);
        header.itemSize = reply.rawItemSize;
        header.bigEndian = reply.rawBigEndian != 0;
        header.fortranOrder = false;
        header.rank = 2;
        header.points = reply.points;
        header.dims = reply.dims;
        header.dataOffset = offsets[0];
        if (header.itemSize != 1 && header.itemSize != 2 && header.itemSize != 4 && header.itemSize != 8)
            return damaged;
        // Progress counts the table's bytes, whatever the stored width.
        return NpyReader::ReadValues(
            fd, header, table, limit,
            [&](std::int64_t done) { return report(done / header.itemSize * std::int64_t(sizeof(float))); },
            damaged.message);
    }

    if (values > limit / std::int64_t(sizeof(float)))
        return Failure(Status::OutOfMemory, "Not enough memory for " + std::to_string(reply.dims) + " * " +
                                                std::to_string(reply.points) + " numbers. Abandoning file.");
    // One mapping from the first column to the end of the last: the columns of
    // a group usually lie side by side, and what lies between costs address
    // space only.
    const std::int64_t columnBytes = reply.points * std::int64_t(sizeof(float));
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = 0;
    for (const std::int64_t at : offsets) {
        if (at < 0 || at > std::numeric_limits<std::int64_t>::max() - columnBytes ||
            at % std::int64_t(alignof(float)) != 0)
            return damaged;
        low = std::min(low, at);
        high = std::max(high, at + columnBytes);
    }
    std::shared_ptr<const FileMapping> mapping = FileMapping::Map(fd, low, high - low);
    if (!mapping)
        return damaged; // past the file's end
    std::vector<const float*> starts;
    for (const std::int64_t at : offsets)
        starts.push_back(reinterpret_cast<const float*>(mapping->Bytes() + (at - low)));
    const FileMapping* guard = mapping.get();
    if (!table.Map(std::move(mapping), std::move(starts), std::int32_t(reply.points)))
        return damaged;
    const FiniteCheck::Outcome check = FiniteCheck::Table(
        table, guard, [&](std::int64_t done) { return report(done * std::int64_t(sizeof(float))); });
    if (check.stopped) {
        Result result;
        result.status = Status::Cancelled;
        return result;
    }
    if (!check.Finite())
        return Failure(Status::TooFewNumbers, "Row " + std::to_string(check.row + 1) + ", column " +
                                                  std::to_string(check.column + 1) +
                                                  " is not a number. Abandoning file.");
    return Result{};
}

} // namespace

Result Hdf5Reader::Read(int fd, const std::string& dataset, bool takeFirst, FeatureTable& table,
                        const FeatureFileReader::Options& options)
{
    table.Release();
    std::string why;
    if (!Hdf5Library::Load(&why))
        return Failure(Status::BadFormat, "HDF5 files cannot be read: " + why + ". Abandoning file.");
    const std::int64_t limit = options.memoryLimit > 0
                                   ? options.memoryLimit
                                   : FeatureFileReader::MemoryLimit(FeatureFileReader::CurrentMemory());
    const Result noMemory =
        Failure(Status::OutOfMemory, "Not enough memory to read the feature file. Abandoning file.");
    const int shared = ::memfd_create("kordane-hdf5", MFD_CLOEXEC);
    if (shared < 0)
        return noMemory;
    void* page =
        ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        ::close(shared);
        return noMemory;
    }
    auto* progress = new (page) ChildProgress();
    auto finish = [&](Result result) {
        ::munmap(page, sizeof(ChildProgress));
        ::close(shared);
        if (!result.Ok())
            table.Release();
        return result;
    };
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const pid_t child = ::fork();
    if (child < 0)
        return finish(noMemory);
    if (child == 0)
        ReadInChild(path, dataset, takeFirst, limit, shared, progress);

    // Wait for the child, telling the progress hook the values it has
    // converted (0 of 1 while it looks for the table) and stopping the child on
    // Cancel or past the limit. A child that only finds the table is done in
    // a few milliseconds: the waits start short.
    auto told = [&] {
        const std::int64_t total = progress->total.load(std::memory_order_relaxed);
        return !options.progress ||
               (total > 0 ? options.progress(std::min(progress->done.load(), total), total)
                          : options.progress(0, 1));
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimit);
    int status = 0;
    bool cancelled = !told();
    bool late = false;
    auto wait = std::chrono::microseconds(500);
    while (true) {
        const pid_t done = ::waitpid(child, &status, cancelled || late ? 0 : WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (cancelled || late)
            continue;
        std::this_thread::sleep_for(wait);
        wait = std::min(wait * 2, std::chrono::microseconds(20000));
        if (!told()) {
            cancelled = true;
            ::kill(child, SIGKILL);
        } else if (std::chrono::steady_clock::now() > deadline) {
            late = true;
            ::kill(child, SIGKILL);
        }
    }
    const Result damaged = Failure(Status::BadFormat, "Cannot read a damaged HDF5 file. Abandoning file.");
    if (cancelled) {
        Result result;
        result.status = Status::Cancelled;
        return finish(result);
    }
    if (late || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return finish(damaged);

    struct stat info {};
    Reply reply;
    if (::fstat(shared, &info) != 0 || info.st_size < std::int64_t(sizeof reply) ||
        ::pread(shared, &reply, sizeof reply, 0) != ssize_t(sizeof reply))
        return finish(damaged);
    const std::int64_t offsetsAt = ValuesOffset(reply);
    if (reply.messageLength < 0 || reply.headerLength < 0 || reply.points < 0 || reply.dims < 0 ||
        reply.points > std::numeric_limits<std::int32_t>::max() ||
        reply.dims > std::numeric_limits<std::int32_t>::max() || offsetsAt > info.st_size)
        return finish(damaged);
    std::string text(std::size_t(reply.messageLength + reply.headerLength), '\0');
    if (!text.empty() && ::pread(shared, text.data(), text.size(), sizeof reply) != ssize_t(text.size()))
        return finish(damaged);
    if (reply.status != 0)
        return finish(Failure(Status(reply.status), text.substr(0, std::size_t(reply.messageLength))));

    Result result;
    if (reply.raw == 0) {
        // The values follow, converted: the table keeps the shared memory
        // the child filled as its columns, without a copy.
        const std::int64_t bytes = reply.points * reply.dims * std::int64_t(sizeof(float));
        if (offsetsAt + bytes > info.st_size || offsetsAt % std::int64_t(alignof(float)) != 0)
            return finish(damaged);
        std::shared_ptr<const FileMapping> mapping =
            FileMapping::Map(shared, offsetsAt, bytes, FileMapping::Source::Memory);
        if (!mapping)
            return finish(noMemory);
        const auto* first = reinterpret_cast<const float*>(mapping->Bytes());
        std::vector<const float*> starts(std::size_t(reply.dims));
        for (std::size_t d = 0; d < starts.size(); ++d)
            starts[d] = first + d * std::size_t(reply.points);
        if (!table.Map(std::move(mapping), std::move(starts), std::int32_t(reply.points)))
            return finish(noMemory);
    } else {
        result = ReadRaw(fd, shared, reply, offsetsAt, info.st_size, limit, table, options.progress);
        if (!result.Ok())
            return finish(result);
    }
    result.headerLine = text.substr(std::size_t(reply.messageLength));
    if (options.progress && !options.progress(1, 1)) {
        result = Result{};
        result.status = Status::Cancelled;
    }
    return finish(result);
}

namespace {

// The child's listing of the tables: a count, then per table its points, its
// dimensions, the length of its path and the path's bytes.
void ListInChild(const std::string& path, int out)
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    // Leaves without a listing; the parent sees the non-zero code and returns an empty one.
    if (file < 0)
        ::_exit(4);
    const std::vector<Candidate> tables = Hdf5Catalog::Tables(Hdf5Catalog::Datasets(file));
    std::string bytes;
    // Numbers go out in the machine's own byte order, which is enough between two processes of the
    // same program.
    auto put = [&bytes](std::int64_t value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // The count comes first so the reader knows when to stop. One table named "/x" makes 34 bytes:
    // 8 for the count, 24 for its three numbers and 2 for the path.
    put(std::int64_t(tables.size()));
    for (const Candidate& table : tables) {
        put(table.points);
        put(table.dims);
        put(std::int64_t(table.path.size()));
        bytes += table.path;
    }
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ::_exit(3);
        done += std::size_t(n);
    }
    ::_exit(0);
}

} // namespace

Hdf5Reader::Listing Hdf5Reader::Tables(const std::string& path, const ProgressHook& progress)
{
    Listing listing;
    std::vector<Table>& tables = listing.tables;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return listing;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        TableFileKind::Of(fd) != TableFileKind::Kind::Hdf5) {
        ::close(fd);
        return listing;
    }
    listing.cancelled = progress && !progress(0, 1);
    if (listing.cancelled || !Hdf5Library::Load()) { // without the library Read says why
        ::close(fd);
        return listing;
    }
    const int shared = ::memfd_create("kordane-hdf5-tables", MFD_CLOEXEC);
    const pid_t child = shared >= 0 ? ::fork() : -1;
    if (child == 0)
        ListInChild("/proc/self/fd/" + std::to_string(fd), shared);
    ::close(fd);
    if (child < 0) {
        if (shared >= 0)
            ::close(shared);
        return listing;
    }
    // A walk that hangs past the limit is stopped; Read then meets the same file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimit);
    int status = 0;
    bool stopped = false;
    while (true) {
        const pid_t done = ::waitpid(child, &status, stopped ? 0 : WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (stopped)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        listing.cancelled = progress && !progress(0, 1);
        if (listing.cancelled || std::chrono::steady_clock::now() > deadline) {
            stopped = true;
            ::kill(child, SIGKILL);
        }
    }
    std::string bytes;
    if (!stopped && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        char block[65536];
        ssize_t n = 0;
        off_t offset = 0;
        // The listing is bounded by the walk's own limit on datasets.
        while ((n = ::pread(shared, block, sizeof block, offset)) > 0) {
            bytes.append(block, std::size_t(n));
            offset += n;
        }
    }
    ::close(shared);
    std::size_t at = 0;
    auto take = [&](std::int64_t& value) {
        if (bytes.size() - at < sizeof value)
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    std::int64_t count = 0;
    if (!take(count) || count < 0 || count > std::int64_t(Hdf5Catalog::kMaxDatasets))
        return listing;
    for (std::int64_t i = 0; i < count; ++i) {
        Table table;
        std::int64_t length = 0;
        if (!take(table.points) || !take(table.dims) || !take(length) || length < 0 ||
            std::int64_t(bytes.size() - at) < length) {
            tables.clear();
            return listing;
        }
        table.path.assign(bytes, at, std::size_t(length));
        at += std::size_t(length);
        tables.push_back(std::move(table));
    }
    return listing;
}
