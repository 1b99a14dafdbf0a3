#pragma once

#include <cstddef>

// The one number form of feature files and pasted tables, in the C locale
// whatever the user's locale is: an optional sign, digits with an optional
// decimal point (at least one digit), and an optional exponent (e or E, an
// optional sign, digits). "inf", "nan", hexadecimal floats and a decimal comma
// are not in the form. A number ends at the first character that cannot
// continue it: "12abc" reads as 12, and "1e" or "1e+" read as 1 (the exponent
// needs a digit), leaving the rest for whatever comes next.
class NumberForm {
public:
    // Length of the longest prefix of [first, last) in the number form, 0 when
    // there is none. When the prefix might still go on beyond last (every
    // character up to last could continue it), *atEnd is set so that a block
    // reader can fetch more text before deciding.
    static std::size_t Measure(const char* first, const char* last, bool* atEnd = nullptr);

    // Reads the number at the start of [first, last). Returns its length (0
    // when there is no number) and its value as the nearest 32-bit float. A
    // number too large for a 32-bit float is not a number (0 is returned); one
    // too small reads as a zero of its sign.
    static std::size_t Read(const char* first, const char* last, float& value);

    // Measure and Read in one pass, for the readers' inner loops: the length of
    // the number at the start of [first, last) and, when it is not 0, its value.
    // Sets *atEnd as Measure does; the value is then only good if the text
    // really ends at last. A number too large for a float gives 0.
    static std::size_t Parse(const char* first, const char* last, float& value, bool* atEnd = nullptr);

    // The value of [first, last), a text Measure has found to be exactly one
    // number; false when it is too large for a 32-bit float.
    static bool Value(const char* first, const char* last, float& value);

    // The C library's white space: blank, tab, line feed, vertical tab, form feed, carriage return.
    static bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    // The characters a data line may hold: white space, digits, "+-.,eE".
    static bool IsDataChar(unsigned char c)
    {
        return IsSpace(c) || IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == 'e' ||
               c == 'E';
    }
};
