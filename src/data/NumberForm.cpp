#include "data/NumberForm.h"

#include <charconv>
#include <cstdint>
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
