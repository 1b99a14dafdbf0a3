#pragma once

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// The number form written out once more from its description, for the targets
// to hold the product's readers against: an optional sign, digits with an
// optional decimal point (at least one digit in all), an optional exponent (e or
// E, an optional sign, at least one digit). The length of the longest such
// prefix of s, 0 for none.
inline std::size_t ModelNumberLength(std::string_view s)
{
    auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        while (digit(j)) {
            ++j;
            ++digits;
        }
        if (digits > 0)
            i = j;
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (digit(j)) {
            while (digit(j))
                ++j;
            i = j;
        }
    }
    return i;
}

// The C library's correctly rounded value of a text in the number form; false
// when it is too large for a float.
inline bool ModelNumberValue(std::string_view number, float& value)
{
    const std::string text(number);
    errno = 0;
    value = std::strtof(text.c_str(), nullptr);
    return !std::isinf(value);
}

// Equal floats; a value below the smallest normal float may also read as a zero
// of its sign.
inline bool SameNumber(float product, float model)
{
    if (std::memcmp(&product, &model, sizeof product) == 0)
        return true;
    return product == 0.0f && std::fabs(model) < FLT_MIN && std::signbit(product) == std::signbit(model);
}
