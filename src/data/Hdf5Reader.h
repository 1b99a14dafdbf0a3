#pragma once

#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/ProgressHook.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a table out of an HDF5 file: a numeric 2-D dataset (N points of D
// dimensions) at any depth, or a group of numeric 1-D datasets of one length
// (one column each, named after them, in creation order where the file
// tracks it, else in name order; Hdf5Catalog finds them). pandas' fixed format is
// the 2-D case (block0_values), named by block0_items beside it. Contiguous,
// chunked and compressed storage alike; a filter this build lacks is named.
//
// The HDF5 library is opened in a child process: a malformed file that makes
// it crash, or hang past kTimeLimit, ends in "damaged HDF5 file" and not in
// the end of the program. The table comes back through shared memory (a
// memfd), checked against the memory guard before it is made.
class Hdf5Reader {
public:
    // Seconds the child may take.
    static constexpr int kTimeLimit = 120;

    // Reads fd (an opened HDF5 file) into table, which is released first and
    // stays released on failure. dataset: the path of the table to take ("/a/b"
    // for a 2-D dataset or a group of columns); empty to take the only one, or
    // the first when takeFirst is set. On success headerLine holds the names.
    static FeatureFileReader::Result Read(int fd, const std::string& dataset, bool takeFirst,
                                          FeatureTable& table, const FeatureFileReader::Options& options);

    // A table the file offers, as a user chooses among them.
    struct Table {
        std::string path; // what Read's dataset takes
        std::int64_t points = 0;
        std::int64_t dims = 0;
    };
    struct Listing {
        std::vector<Table> tables;
        bool cancelled = false; // progress said stop; tables is empty
    };
    // The tables of the HDF5 file at path, sorted by path, found in a child as
    // Read finds them; none when the file is no HDF5 file, cannot be opened or
    // walked, or offers none (Read then says why). progress is told 0 of 1
    // while the child works (a damaged file may hang it up to kTimeLimit);
    // when it says stop, the child is stopped and the listing is cancelled.
    static Listing Tables(const std::string& path, const ProgressHook& progress = {});
};
