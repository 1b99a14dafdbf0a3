#include "platform/DialogText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text between leading and trailing blanks.
std::string_view Trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string_view(text).substr(begin, end - begin);
}

} // namespace

namespace DialogText {

std::optional<int> ParseInt(const std::string& text)
{
    std::string_view s = Trimmed(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !IsDigit(s[0]))
        return std::nullopt;
    // Read the magnitude wider than int so that INT_MIN fits and overflow shows.
    long long magnitude = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

std::optional<double> ParseNumber(const std::string& text, bool asFloat)
{
    std::string_view s = Trimmed(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only the plain decimal form: digits with an optional point and exponent.
    // from_chars alone would also take "nan", "inf" and (in hex mode) more.
    std::size_t i = 0, digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i == s.size() || !IsDigit(s[i]))
            return std::nullopt;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (end != s.data() + s.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is refused. The
        // wider type tells which side it is.
        long double wide = 0;
        auto [wideEnd, wideError] = std::from_chars(s.data(), s.data() + s.size(), wide);
        (void)wideEnd;
        if (wideError != std::errc() || std::fabs(wide) >= 1.0L)
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(value) || (asFloat && std::fabs(value) > double(FLT_MAX)))
        return std::nullopt;
    return negative ? -value : value;
}

std::string FormatInt(int value)
{
    char buffer[16];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error; // 16 characters always hold an int
    return std::string(buffer, end);
}

std::string FormatNumber(double value, int significantDigits)
{
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    if (error != std::errc())
        return std::string();
    return std::string(buffer, end);
}

} // namespace DialogText
