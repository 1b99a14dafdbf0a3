#include "data/ColumnNames.h"

#include <cmath>

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\n' && c <= '\r'); // blank, LF, VT, FF, CR (a tab separates)
}

// Splits line at each separator (every one ends a field) or, with
// collapseRuns, at runs of separators, leading and trailing ones ignored.
std::vector<std::string> Split(std::string_view line, bool (*isSeparator)(unsigned char), bool collapseRuns)
{
    std::vector<std::string> fields;
    std::string field;
    std::size_t keep = 0; // length of field that trimming must keep
    bool started = false; // field has content or a quoted part
    bool inQuote = false;
    auto endField = [&]() {
        field.resize(keep);
        if (started || !collapseRuns)
            fields.push_back(std::move(field));
        field.clear();
        keep = 0;
        started = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (inQuote) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuote = false;
                }
            } else {
                field += c;
            }
            keep = field.size();
        } else if (c == '"') {
            inQuote = true;
            started = true;
        } else if (isSeparator(u)) {
            endField();
        } else if (IsBlank(u)) {
            if (started)
                field += c;
        } else {
            field += c;
            keep = field.size();
            started = true;
        }
    }
    if (started || !collapseRuns)
        endField();
    return fields;
}

bool IsCommaOrTab(unsigned char c)
{
    return c == ',' || c == '\t';
}

bool IsWhite(unsigned char c)
{
    return c == '\t' || IsBlank(c);
}

// True when line holds a comma or a tab outside double quotes.
bool HasCommaOrTab(std::string_view line)
{
    bool inQuote = false;
    for (const char c : line) {
        if (c == '"')
            inQuote = !inQuote; // a doubled quote toggles twice
        else if (!inQuote && IsCommaOrTab(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// Length of the valid UTF-8 sequence at the start of [p, end) and its code
// point; 0 when the bytes there start none, with *invalid set to the length of
// the maximal invalid subpart (at least 1), which one replacement stands for.
std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& code, std::size_t& invalid)
{
    const unsigned char b = p[0];
    invalid = 1;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (p + k >= end)
            return 0;
        const unsigned char c = p[k];
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi)
            return 0;
        invalid = k + 1;
        code = (code << 6) | (c & 0x3F);
    }
    return length;
}

// Characters that could change how the text around them is shown or read:
// C0 and C1 controls, DEL and the bidirectional embeddings and isolates.
bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::vector<std::string> ColumnNames::FromHeader(std::string_view line, std::int64_t dims)
{
    if (dims < 1 || std::uint64_t(dims) > line.size() + 1)
        return {};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    std::vector<std::string> names =
        HasCommaOrTab(line) ? Split(line, IsCommaOrTab, false) : Split(line, IsWhite, true);
    if (names.size() != std::size_t(dims))
        return {};
    for (std::string& name : names)
        name = Clean(name);
    return names;
}

std::string ColumnNames::Clean(std::string_view name)
{
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string text;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* const end = p + name.size();
    for (std::size_t chars = 0; p < end && chars < kMaxChars; ++chars) {
        char32_t code = 0;
        std::size_t invalid = 1;
        const std::size_t length = DecodeUtf8(p, end, code, invalid);
        if (length == 0 || IsControl(code)) {
            text += kReplacement;
            p += length == 0 ? invalid : length;
        } else {
            text.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return text;
}

std::u32string ColumnNames::Characters(std::string_view text)
{
    std::u32string characters;
    characters.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        char32_t code = 0;
        std::size_t invalid = 1;
        const std::size_t length = DecodeUtf8(p, end, code, invalid);
        characters += length == 0 ? U'\uFFFD' : code;
        p += length == 0 ? invalid : length;
    }
    return characters;
}

std::string ColumnNames::NameOf(const std::vector<std::string>& names, std::size_t d)
{
    if (d < names.size() && !names[d].empty())
        return names[d];
    return "dim" + std::to_string(d + 1);
}

bool ColumnNames::StartColours(const std::vector<std::string>& names, const FeatureTable& table,
                               std::vector<COLORREF>& colours)
{
    if (!table.HasData() || table.dimCount < 1 || names.size() != std::size_t(table.dimCount) ||
        names.back() != kColourName || table.columns.size() != std::size_t(table.dimCount))
        return false;
    const std::span<const float> column = table.columns.back();
    for (const float v : column) {
        // Every whole number up to 2^24 is exact in a float; NaN fails both tests.
        if (!(v >= 0.0f && v <= 16777215.0f) || std::floor(v) != v)
            return false;
    }
    colours.resize(column.size());
    for (std::size_t i = 0; i < column.size(); ++i)
        colours[i] = COLORREF(column[i]);
    return true;
}
