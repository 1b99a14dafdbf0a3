#pragma once

#include <cstdint>
#include <string_view>

// What kind of table a file holds, told by its content whatever its name ends
// in, so that every load (the viewer's, --info, --snapshot, --movie) takes a
// file the same way.
class TableFileKind {
public:
    enum class Kind {
        Text, // a feature file: anything that is neither of the others
        Npy,  // NumPy's array file: "\x93NUMPY" at the start
        Hdf5, // HDF5: its signature at offset 0, 512, 1024, 2048, ...
    };

    // The kind of the open file fd (read with pread: its offset is not moved).
    // A file that cannot be read is Text, whose reader then says why.
    static Kind Of(int fd);
    // The kind told by a file's leading bytes alone (the HDF5 signature only
    // at offset 0).
    static Kind OfBytes(std::string_view leading);
    // "NumPy", "HDF5" or "text", for messages.
    static const char* Name(Kind kind);

    static constexpr std::string_view kNpyMagic{"\x93NUMPY", 6};
    static constexpr std::string_view kHdf5Signature{"\x89HDF\r\n\x1a\n", 8};
};
