#pragma once

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The tables an HDF5 file offers, found by walking every hard link of an open
// file: a numeric (integer or float) 2-D dataset at any depth, and a group's
// numeric 1-D datasets when they all have one length and the group holds no
// numeric 2-D dataset (pandas keeps its index beside block0_values; a matrix
// beside columns is the table). A group's columns come in creation order where
// the file tracks it for that group, else in name order. Datasets past
// kMaxDatasets are not looked at.
//
// The walk runs in the calling process: the library still crashes on some
// malformed files, so a file from outside is walked in a child (Hdf5Reader).
class Hdf5Catalog {
public:
    // A dataset the walk found, whatever its type and rank.
    struct Dataset {
        std::string path; // "/a/b"
        H5T_class_t typeClass = H5T_NO_CLASS;
        int rank = 0;             // -1 when the library could not tell
        std::int64_t extent0 = 0; // rank 1 and 2 only
        std::int64_t extent1 = 0; // 1 for rank 1
        std::int64_t order = 0;   // the link's creation order in its group
        bool ordered = false;     // the group tracks creation order
    };

    // A table the file offers: a 2-D dataset, or a group's 1-D datasets.
    struct Table {
        std::string path;                 // the dataset, or the group ("/" for the root)
        std::vector<std::string> columns; // the 1-D datasets in column order, or the one 2-D dataset
        bool twoD = false;
        std::int64_t points = 0;
        std::int64_t dims = 0;
    };

    static constexpr std::size_t kMaxDatasets = 100000;

    // Every dataset reached through a hard link, in name order of the walk.
    static std::vector<Dataset> Datasets(hid_t file);
    // The tables among datasets, sorted by path.
    static std::vector<Table> Tables(const std::vector<Dataset>& datasets);

    // Integer or float: a type whose values become the table's numbers.
    static bool Numeric(H5T_class_t typeClass) { return typeClass == H5T_INTEGER || typeClass == H5T_FLOAT; }
    // "/a/b" -> "/a"; "/b" -> "/".
    static std::string Parent(const std::string& path);
    // "/a/b" -> "b".
    static std::string LastName(const std::string& path);
};
