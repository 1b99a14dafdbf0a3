#include "data/NumberForm.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

// Decimal magnitude of the number text [first, last) (already known to be in
// the form): the power of ten of its first non-zero digit plus one, so that a
// negative result means |value| < 0.1. Only asked after a range error, to tell
// an underflow from an overflow.
std::int64_t Magnitude(const char* first, const char* last)
{
    const char* p = first;
    if (*p == '+' || *p == '-')
        ++p;
    std::int64_t intDigits = 0;
    bool seenNonZero = false;
    for (; p < last && NumberForm::IsDigit(static_cast<unsigned char>(*p)); ++p) {
        if (*p != '0')
            seenNonZero = true;
        if (seenNonZero)
            ++intDigits;
    }
    std::int64_t position = intDigits;
    if (p < last && *p == '.') {
        ++p;
        for (; p < last && NumberForm::IsDigit(static_cast<unsigned char>(*p)); ++p) {
            if (!seenNonZero) {
                if (*p != '0')
                    seenNonZero = true;
                else
                    --position;
            }
        }
    }
    std::int64_t exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        for (; p < last; ++p)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return position + exponent;
}

constexpr std::uint64_t kPowers10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads the run of digits at p into mantissa (mantissa * 10^n + digits; it
// wraps when the run is long, which the caller sees from the digit count).
// Eight bytes at a time where eight can be read: a number's digit runs take
// one or two steps without a branch per digit.
inline const char* DigitRun(const char* p, const char* last, std::uint64_t& mantissa)
{
    while (last - p >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if constexpr (std::endian::native != std::endian::little)
            bytes = __builtin_bswap64(bytes);
        // A byte is a digit when neither byte - '0' nor byte + ('9' ^ 0x7F)
        // sets its top bit; borrows and carries only reach bytes after the
        // first non-digit, which are not used.
        const std::uint64_t values = bytes - 0x3030303030303030ull;
        const std::uint64_t nonDigit = ((bytes + 0x4646464646464646ull) | values) & 0x8080808080808080ull;
        const int n = nonDigit ? std::countr_zero(nonDigit) / 8 : 8;
        if (n == 0)
            return p;
        // Keep the n digits, as the last n of eight (leading zeros in front).
        std::uint64_t v = n == 8 ? values : values << (8 * (8 - n));
        v = (v * 10) + (v >> 8);
        v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
        mantissa = mantissa * kPowers10[n] + v;
        p += n;
        if (n < 8)
            return p;
    }
    for (unsigned d; p < last && (d = unsigned(static_cast<unsigned char>(*p)) - '0') < 10; ++p)
        mantissa = mantissa * 10 + d;
    return p;
}

} // namespace

std::size_t NumberForm::Measure(const char* first, const char* last, bool* atEnd)
{
    const char* p = first;
    if (atEnd)
        *atEnd = false;
    auto ranOut = [&](std::size_t length) {
        if (atEnd)
            *atEnd = true;
        return length;
    };
    if (p == last)
        return ranOut(0);
    if (*p == '+' || *p == '-')
        ++p;
    const char* digitsStart = p;
    while (p < last && IsDigit(static_cast<unsigned char>(*p)))
        ++p;
    std::size_t mantissaDigits = std::size_t(p - digitsStart);
    if (p == last)
        return ranOut(mantissaDigits ? std::size_t(p - first) : 0);
    if (*p == '.') {
        ++p;
        const char* fractionStart = p;
        while (p < last && IsDigit(static_cast<unsigned char>(*p)))
            ++p;
        mantissaDigits += std::size_t(p - fractionStart);
        if (p == last)
            return ranOut(mantissaDigits ? std::size_t(p - first) : 0);
    }
    if (mantissaDigits == 0)
        return 0;
    const std::size_t mantissaLength = std::size_t(p - first);
    if (*p != 'e' && *p != 'E')
        return mantissaLength;
    ++p;
    if (p == last)
        return ranOut(mantissaLength);
    if (*p == '+' || *p == '-') {
        ++p;
        if (p == last)
            return ranOut(mantissaLength);
    }
    const char* exponentStart = p;
    while (p < last && IsDigit(static_cast<unsigned char>(*p)))
        ++p;
    if (p == exponentStart)
        return mantissaLength; // "1e" followed by something else: the exponent is not part of it
    if (p == last)
        return ranOut(std::size_t(p - first));
    return std::size_t(p - first);
}

std::size_t NumberForm::Read(const char* first, const char* last, float& value)
{
    const std::size_t length = Measure(first, last);
    if (length == 0 || !Value(first, first + length, value))
        return 0;
    return length;
}

bool NumberForm::Value(const char* first, const char* last, float& value)
{
    const char* begin = first;
    // from_chars takes a minus sign but no plus sign.
    if (*begin == '+')
        ++begin;
    float parsed = 0.0f;
    const std::from_chars_result r = std::from_chars(begin, last, parsed, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (Magnitude(first, last) >= 0)
            return false; // beyond the float range: an infinity would break every range after it
        parsed = *first == '-' ? -0.0f : 0.0f;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return false;
    }
    value = parsed;
    return true;
}

std::size_t NumberForm::Parse(const char* first, const char* last, float& value, bool* atEnd)
{
    const char* p = first;
    if (atEnd)
        *atEnd = false;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    // Up to 19 digits (leading zeros included) fit the 64-bit mantissa; longer
    // mantissas go the slow way.
    std::uint64_t mantissa = 0;
    int scale = 0; // power of ten the mantissa is to be multiplied by
    const char* digitsStart = p;
    p = DigitRun(p, last, mantissa);
    std::size_t digits = std::size_t(p - digitsStart);
    bool ranOut = p == last;
    if (!ranOut && *p == '.') {
        const char* fractionStart = ++p;
        p = DigitRun(p, last, mantissa);
        scale = -int(p - fractionStart);
        digits += std::size_t(p - fractionStart);
        ranOut = p == last;
    }
    const bool exactMantissa = digits <= 19;
    if (digits == 0) {
        if (atEnd)
            *atEnd = ranOut;
        return 0;
    }
    if (!ranOut && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < last && (*q == '+' || *q == '-'))
            negativeExponent = *q++ == '-';
        int exponent = 0;
        const char* exponentStart = q;
        for (; q < last && IsDigit(static_cast<unsigned char>(*q)); ++q)
            if (exponent < 100000)
                exponent = exponent * 10 + (*q - '0');
        if (q == last)
            ranOut = true;
        if (q != exponentStart) {
            p = q;
            scale += negativeExponent ? -exponent : exponent;
        }
    }
    if (atEnd)
        *atEnd = ranOut;
    const std::size_t length = std::size_t(p - first);

    if (exactMantissa && NearestFloat(mantissa, scale, negative, value))
        return length;
    return Value(first, p, value) ? length : 0;
}
