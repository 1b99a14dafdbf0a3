/*
 * Collects the datasets of an open HDF5 file and then decides which of them form tables. Datasets
 * runs the library's link walk, which calls Visit for each link with the result vector as its user
 * data. Tables works on that vector alone, with no library calls, in two passes: one sorts
 * datasets by rank and parent group, the next turns the groups that qualify into tables.
 */
#include "data/Hdf5Catalog.h"

#include <algorithm>
#include <map>

#include "data/Hdf5Calls.h" // last: the HDF5 names mean the loaded library

namespace {

// Returning 0 keeps the walk going, so an object that cannot be opened costs only its own entry.
herr_t Visit(hid_t group, const char* name, const H5L_info_t* info, void* data)
{
    auto* found = static_cast<std::vector<Hdf5Catalog::Dataset>*>(data);
    if (info->type != H5L_TYPE_HARD || found->size() >= Hdf5Catalog::kMaxDatasets)
        return 0;
    const hid_t object = H5Oopen(group, name, H5P_DEFAULT);
    if (object < 0)
        return 0;
    if (H5Iget_type(object) == H5I_DATASET) {
        Hdf5Catalog::Dataset entry;
        // The walk gives names relative to its starting group without a leading slash: "a/b"
        // becomes "/a/b".
        entry.path = std::string("/") + name;
        entry.order = std::int64_t(info->corder);
        entry.ordered = info->corder_valid;
        const hid_t type = H5Dget_type(object);
        const hid_t space = H5Dget_space(object);
        entry.typeClass = type >= 0 ? H5Tget_class(type) : H5T_NO_CLASS;
        const int rank = space >= 0 ? H5Sget_simple_extent_ndims(space) : -1;
        entry.rank = rank;
        // The bound protects extents, since the library writes one value per dimension. Other
        // ranks are still recorded, with both extents left at 0.
        if (rank >= 1 && rank <= 2) {
            hsize_t extents[2] = {0, 0};
            H5Sget_simple_extent_dims(space, extents, nullptr);
            entry.extent0 = std::int64_t(extents[0]);
            entry.extent1 = rank == 2 ? std::int64_t(extents[1]) : 1;
        }
        if (type >= 0)
            H5Tclose(type);
        if (space >= 0)
            H5Sclose(space);
        found->push_back(entry);
    }
    H5Oclose(object);
    return 0;
}

} // namespace

std::string Hdf5Catalog::Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Hdf5Catalog::LastName(const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

std::vector<Hdf5Catalog::Dataset> Hdf5Catalog::Datasets(hid_t file)
{
    std::vector<Dataset> found;
    H5Lvisit(file, H5_INDEX_NAME, H5_ITER_INC, Visit, &found);
    return found;
}

std::vector<Hdf5Catalog::Table> Hdf5Catalog::Tables(const std::vector<Dataset>& datasets)
{
    std::vector<Table> out;
    // The pointers refer into the caller's vector, which must not change meanwhile.
    std::map<std::string, std::vector<const Dataset*>> groups; // numeric 1-D datasets by group
    std::map<std::string, bool> hasTwoD;
    for (const Dataset& entry : datasets) {
        if (!Numeric(entry.typeClass))
            continue;
        if (entry.rank == 2) {
            out.push_back({entry.path, {entry.path}, true, entry.extent0, entry.extent1});
            hasTwoD[Parent(entry.path)] = true;
        } else if (entry.rank == 1) {
            groups[Parent(entry.path)].push_back(&entry);
        }
    }
    // This needs the first pass complete: 1-D "/g/a" is met before 2-D "/g/m", which rules out the
    // group.
    for (auto& [group, members] : groups) {
        if (hasTwoD.count(group) != 0)
            continue;
        const std::int64_t length = members.front()->extent0;
        if (!std::all_of(members.begin(), members.end(),
                         [&](const Dataset* m) { return m->extent0 == length; }))
            continue;
        // The walk gives name order; a group that tracks creation order gives
        // every one of its links an order, which then decides.
        if (std::all_of(members.begin(), members.end(), [](const Dataset* m) { return m->ordered; }))
            std::stable_sort(members.begin(), members.end(),
                             [](const Dataset* a, const Dataset* b) { return a->order < b->order; });
        // Three columns of 500 values give 500 points and 3 dims.
        Table table{group, {}, false, length, std::int64_t(members.size())};
        for (const Dataset* m : members)
            table.columns.push_back(m->path);
        out.push_back(table);
    }
    // Groups were appended after the 2-D datasets; Hdf5Reader takes the front entry when asked for
    // the first table.
    std::sort(out.begin(), out.end(), [](const Table& a, const Table& b) { return a.path < b.path; });
    return out;
}
