#pragma once

#include "data/Colour.h"
#include "data/FeatureTable.h"

#include <cstddef>
#include <string>
#include <vector>

// Saves a table with its points' colours as a feature file the reader loads
// back: a header line of the column names (the given ones, else dim1..dimD)
// and a last name "colour", then one line per point in file order, its values
// separated by commas and its colour last, as the colour list writes it
// (0x00BBGGRR as one decimal number). Every value is written in the shortest
// form that reads back as the same float, bit for bit. When the table's last
// column already is a colour column (see ColumnNames::StartColours), the saved
// colours replace it instead of being added as one more column.
//
// The file is written through SafeFileWriter: a failure leaves no
// half-written file and an existing target as it was.
class TableCsvWriter {
public:
    struct Result {
        bool ok = true;
        // The cause alone ("No space left on device"), for the caller to put
        // after the file's name; empty on success.
        std::string message;
    };

    // Saves table (names: one per column, or none) with colours (one per
    // point) to path.
    static Result Save(const std::string& path, const FeatureTable& table,
                       const std::vector<std::string>& names, const std::vector<COLORREF>& colours);

    // Writes the same text to an open file descriptor; an error message on a
    // failed write (errno's text), empty on success.
    static std::string Write(int fd, const FeatureTable& table, const std::vector<std::string>& names,
                             const std::vector<COLORREF>& colours);

    // The header line without its line end.
    static std::string HeaderLine(const FeatureTable& table, const std::vector<std::string>& names);

    // Columns saved as dimensions: all, or all but an existing colour column.
    static std::size_t SavedColumns(const FeatureTable& table, const std::vector<std::string>& names);
};
