/*
 * Formats each line in a stack buffer, then appends it to one string reserved beforehand.
 */
#include "data/ColourList.h"

#include <charconv>

std::string ColourList::Text(int pointCount, const COLORREF* colours)
{
    std::string text;
    if (pointCount <= 0 || colours == nullptr)
        return text;
    // At most 10 + 1 + 10 + 2 characters a line.
    text.reserve(std::size_t(pointCount) * 24);
    char line[48];
    for (int i = 0; i < pointCount; ++i) {
        // With 32-bit integers neither number exceeds ten digits, so to_chars always has room
        // here.
        char* p = std::to_chars(line, line + 20, i + 1).ptr;
        *p++ = '\t';
        p = std::to_chars(p, p + 20, static_cast<unsigned>(colours[i])).ptr;
        *p++ = '\r';
        *p++ = '\n';
        text.append(line, p);
    }
    return text;
}
