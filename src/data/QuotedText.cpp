/*
 * Turns text into a form fit for one-line messages: Name returns harmless text unchanged and
 * passes the rest to Always, which escapes it byte by byte.
 */
#include "data/QuotedText.h"

namespace {

// Unsigned, since UTF-8 bytes from 0x80 up would be negative as signed char and pass for control
// bytes.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string QuotedText::Name(std::string_view name)
{
    for (const char c : name)
        if (IsControl(static_cast<unsigned char>(c)) || c == '\'' || c == '"')
            return Always(name);
    return std::string(name);
}

std::string QuotedText::Always(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (IsControl(byte)) {
            // Fixed at three digits, so a digit following in the text stays separate: 0x1B gives
            // \033.
            quoted += '\\';
            quoted += char('0' + (byte >> 6));
            quoted += char('0' + ((byte >> 3) & 7));
            quoted += char('0' + (byte & 7));
        } else if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
