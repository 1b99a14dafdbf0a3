#pragma once

#include "data/FeatureTable.h"
#include "data/ProgressHook.h"

#include <cstdint>
#include <string>
#include <string_view>

// Turns a table pasted as text into a FeatureTable. Unlike the file reader it
// is forgiving after the header lines: line breaks carry no meaning, tokens that
// are not numbers are passed over, and the point count is the number of numbers
// divided by the numbers of the first data line, which must divide exactly.
// Numbers have the reader's strict C-locale form (NumberForm); a token counts as
// a number when one starts it after any leading white space ("12abc" is 12). A
// byte-order mark at the very start of the text is not part of its first line.
class ClipboardImporter {
public:
    // Cancelled: the progress hook said stop; there is no message to show.
    enum class Status { Ok, NoDimension, TooFewItems, MissingItems, TooLarge, OutOfMemory, Cancelled };

    struct Result {
        Status status = Status::Ok;
        std::string message; // shown without an icon; empty on success
        // After a successful import: the last header line (a spreadsheet's
        // title row) without its line end, for the column names; empty when
        // the text has none.
        std::string headerLine = {};
        bool Ok() const { return status == Status::Ok; }
    };

    // The separators of pasted tables: comma, blank, tab, line feed.
    static constexpr std::string_view kSeparators = ", \t\n";

    // The number of tokens of text (maximal runs of characters not in
    // separators) that are numbers.
    static std::int64_t CountNumbers(std::string_view text, std::string_view separators);

    // Reads text into table. The table is released first; on success it holds
    // the new table with its counts, on failure nothing.
    static Result Import(std::string_view text, FeatureTable& table);
    // The same, telling progress (every kProgressStep bytes of text and once
    // when the table is complete; each byte counts twice: once when the
    // numbers are counted, once when they are stored). When it says stop, the
    // table is released and the result is Cancelled.
    static Result Import(std::string_view text, FeatureTable& table, const ProgressHook& progress);

    static constexpr std::size_t kProgressStep = std::size_t(1) << 20;

    // text without its header lines: from the first line (split at LF only)
    // whose characters are all data characters, or empty when there is none.
    // lastHeader, when given, gets the last header line skipped (empty when
    // none), without its LF; a CR before the LF stays.
    static std::string_view SkipHeaderLines(std::string_view text, bool& found,
                                            std::string_view* lastHeader = nullptr);

    // text without a byte-order mark at its very start.
    static std::string_view SkipByteOrderMark(std::string_view text);
};
