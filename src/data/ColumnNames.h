#pragma once

#include "data/Colour.h"
#include "data/FeatureTable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The names of a table's columns, taken from the last header line of a feature
// file. Names are plain text for display: never interpreted, at most
// kMaxChars characters, always valid UTF-8.
class ColumnNames {
public:
    // Characters (code points) a name keeps; longer names are cut.
    static constexpr std::size_t kMaxChars = 64;
    // Bytes a cleaned name takes at most (4 bytes a character).
    static constexpr std::size_t kMaxBytes = 4 * kMaxChars;
    // The name of a last column that holds the points' colours.
    static constexpr std::string_view kColourName = "colour";

    // The dims names of a header line when it holds exactly dims names; none
    // (empty) otherwise, also for no line or dims < 1. The line is split at
    // commas and tabs when it holds any (outside double quotes), each one ending
    // a name, so "a,,b" holds three names, the second empty; else at runs of
    // blanks. Double quotes are stripped and keep separators inside a name
    // ("first name"), two double quotes inside quotes stand for one. Blanks
    // around a name are dropped; a leading byte-order mark is ignored.
    static std::vector<std::string> FromHeader(std::string_view line, std::int64_t dims);

    // Reads length bytes at offset into to; returns the bytes read (at most
    // length), 0 or less when nothing more can be read.
    using ReadPiece = std::function<std::int64_t(std::int64_t offset, char* to, std::size_t length)>;
    // The same names from a line of length bytes that is read in pieces of at
    // most kPieceBytes (twice) and never held whole: what is kept is bounded
    // by dims names of what Clean keeps, however long the line. failed tells
    // that the line could not be read (then there are no names).
    static std::vector<std::string> FromHeader(const ReadPiece& read, std::int64_t length, std::int64_t dims,
                                               bool& failed);
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 16;

    // A header line that FromHeader reads back as names (each quoted, quotes
    // doubled, separated by commas), for names that are already clean.
    static std::string ToHeader(const std::vector<std::string>& names);

    // name as safe display text: bytes that are not valid UTF-8 and control
    // characters each become U+FFFD, and the text is cut after kMaxChars
    // characters, on a character boundary.
    static std::string Clean(std::string_view name);

    // The characters (code points) of UTF-8 text, in order, as they are drawn:
    // each invalid part (as Clean finds them) becomes one U+FFFD; nothing is
    // cut and control characters are kept.
    static std::u32string Characters(std::string_view text);

    // The name to show and save for dimension d (counted from 0): the given
    // name when there is a non-empty one, else "dim" and d + 1.
    static std::string NameOf(const std::vector<std::string>& names, std::size_t d);

    // True when the table's last column holds start colours: its name (the last
    // of names, which must name every column) is "colour" and every value is a
    // whole number from 0 to 16777215. colours then holds one COLORREF per point.
    static bool StartColours(const std::vector<std::string>& names, const FeatureTable& table,
                             std::vector<COLORREF>& colours);
};
