#pragma once

#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reads a NumPy array file (.npy, format versions 1, 2 and 3) into a
// FeatureTable: a 1-D array is one dimension of N points, a 2-D array N points
// of D dimensions. Each value becomes the 32-bit float a feature file holding
// the same number as decimal text would give (round to nearest); NaN and
// infinities, which no feature file can hold, are refused with their place.
//
// The header is checked whole before anything is allocated: its dictionary
// must hold exactly 'descr', 'fortran_order' and 'shape', and the bytes after
// it exactly what the shape and type say (a shorter file is cut, a longer one
// is not what its header says; both are refused).
//
// Float32 values in the machine's order whose columns lie one after another
// (Fortran order, or one column) are the table's own: they are mapped, not
// copied, and checked in place (see ReadValues).
class NpyReader {
public:
    // The element types that can be read.
    enum class Type { Float, Signed, Unsigned, Bool };

    struct Header {
        int major = 0; // format version: 1, 2 or 3
        Type type = Type::Float;
        int itemSize = 0; // bytes per value: 1, 2, 4 or 8
        bool bigEndian = false;
        bool fortranOrder = false;
        int rank = 0;                // 1 or 2
        std::int64_t points = 0;     // shape[0]
        std::int64_t dims = 1;       // shape[1], or 1 for a 1-D array
        std::int64_t dataOffset = 0; // where the values start
    };

    // The longest header read (NumPy itself refuses longer ones).
    static constexpr std::size_t kMaxHeader = 100000;

    // Parses the file's leading bytes (at least the whole header; more is
    // ignored). On failure returns false with reason, a short phrase such as
    // "its header is damaged".
    static bool ParseHeader(std::string_view leading, Header& header, std::string& reason);

    // Reads the open file fd (from its start) into table, which is released
    // first and stays released on failure. Options' memoryLimit and progress
    // hook count as for feature files; the other options do not apply.
    static FeatureFileReader::Result Read(int fd, FeatureTable& table,
                                          const FeatureFileReader::Options& options);

    // Reads the values header describes (points x dims of its type and order,
    // from header.dataOffset of fd) into table, which is released first and
    // stays released on failure. 32-bit floats in the machine's order whose
    // columns lie one after another (Fortran order, or one column) are mapped
    // and checked in place; anything else is converted in one pass into owned
    // columns. Either way the table counts limit bytes against its floats.
    // report is told the value bytes done (of points * dims * itemSize) and
    // answers whether to go on; cutShort is the message for a file that ends
    // before its values do.
    static FeatureFileReader::Result ReadValues(int fd, const Header& header, FeatureTable& table,
                                                std::int64_t limit,
                                                const std::function<bool(std::int64_t)>& report,
                                                const std::string& cutShort);
};
