#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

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

    // The nearest float to (-1 if negative) * mantissa * 10^scale, the short
    // way: true with value set, false when this way cannot be sure of the
    // rounding (the caller then reads the text with Value). Every parser of
    // the form goes through here first, so that all of them give the same
    // float for the same digits. Inline: it sits in the readers' inner loops.
    static bool NearestFloat(std::uint64_t mantissa, int scale, bool negative, float& value)
    {
        // One double multiplication of the exact mantissa by the power of
        // ten: exact powers up, correctly rounded reciprocals down, so the
        // product lies within two units in the last place of the true value.
        // Rounding it to float gives the nearest float unless a float
        // midpoint (low 29 bits of the double's mantissa 1000...0) lies that
        // close. The range is within the normal floats, and zero passes too.
        // Tried first for every number, whatever its scale, so that the way
        // taken does not depend on the digits (a branch no predictor guesses
        // where a column mixes exponents); it saves a division's latency too.
        if (mantissa <= (std::uint64_t(1) << 53) && unsigned(scale + 22) <= 44u) {
            const double d = double(std::int64_t(mantissa)) * kPowersOfTen[scale + 22];
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
            constexpr std::uint64_t kLow = (std::uint64_t(1) << 29) - 1;
            constexpr std::uint64_t kMidpoint = std::uint64_t(1) << 28;
            constexpr std::uint64_t kMargin = 4;
            if ((bits & kLow) - (kMidpoint - kMargin) > 2 * kMargin) {
                // The sign goes on without a branch: it is as often one as the other.
                value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(float(d)) |
                                             (std::uint32_t(negative) << 31));
                return true;
            }
        }
        // Close to a midpoint: a mantissa and a power of ten that are both
        // exact floats still take one multiplication or division (the other
        // operand is 1), which rounds the exact result once, to the nearest
        // float; the rest are read from the text.
        if (kSingleRounding && mantissa <= (std::uint64_t(1) << 24) && unsigned(scale + 10) <= 20u) {
            const float m = float(std::int32_t(mantissa));
            const float f = m * kFloatPowers[scale > 0 ? scale : 0] / kFloatPowers[scale < 0 ? -scale : 0];
            value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) | (std::uint32_t(negative) << 31));
            return true;
        }
        return false;
    }

    // The C library's white space: blank, tab, line feed, vertical tab, form feed, carriage return.
    static bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    // The characters a data line may hold: white space, digits, "+-.,eE".
    static bool IsDataChar(unsigned char c)
    {
        return IsSpace(c) || IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == 'e' ||
               c == 'E';
    }

    // Whether float arithmetic rounds to float at each step (not through a
    // wider format, as the x87 unit does), which the one-division way needs.
    static constexpr bool kSingleRounding = FLT_EVAL_METHOD == 0;
    // 10^0 to 10^10, all exact floats.
    static constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

    // 10^-22 to 10^22 as doubles: from 10^0 up exact, below it the doubles
    // nearest to the negative powers.
    static constexpr double kPowersOfTen[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14,
                                              1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
                                              1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
                                              1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                                              1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
};
