#include "data/ColumnNames.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\n' && c <= '\r'); // blank, LF, VT, FF, CR (a tab separates)
}

// Splits a line handed over in pieces at each separator (every one ends a
// field) or, with collapseRuns, at runs of separators, leading and trailing
// ones ignored. Of each field it keeps only the first kKeptBytes bytes: Clean
// keeps at most kMaxChars characters of at most 4 bytes each and looks at no
// byte past them, so a field and its first kKeptBytes bytes clean alike. That
// bounds the memory by the number of fields, however long the line; past
// maxFields fields it stops keeping any (the line is not the table's names).
class Splitter {
public:
    static constexpr std::size_t kKeptBytes = ColumnNames::kMaxBytes;

    Splitter(bool (*isSeparator)(unsigned char), bool collapseRuns, std::size_t maxFields)
        : m_isSeparator(isSeparator), m_collapseRuns(collapseRuns), m_maxFields(maxFields)
    {
    }

    void Feed(std::string_view piece)
    {
        for (const char c : piece) {
            if (m_tooMany)
                return;
            Take(c);
        }
    }

    // The fields; empty when there were more than maxFields.
    std::vector<std::string> Finish()
    {
        m_pendingQuote = false;
        if (m_started || !m_collapseRuns)
            EndField();
        if (m_tooMany)
            return {};
        return std::move(m_fields);
    }

private:
    void Take(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (m_pendingQuote) {
            // A quote inside quotes: doubled it stands for one, else it ends them.
            m_pendingQuote = false;
            if (c == '"') {
                Append(c);
                m_keep = m_field.size();
                return;
            }
            m_inQuote = false;
        }
        if (m_inQuote) {
            if (c == '"') {
                m_pendingQuote = true;
            } else {
                Append(c);
                m_keep = m_field.size();
            }
        } else if (c == '"') {
            m_inQuote = true;
            m_started = true;
        } else if (m_isSeparator(u)) {
            EndField();
        } else if (IsBlank(u)) {
            if (m_started)
                Append(c);
        } else {
            Append(c);
            m_keep = m_field.size();
            m_started = true;
        }
    }

    void Append(char c)
    {
        if (m_field.size() < kKeptBytes)
            m_field += c;
    }

    void EndField()
    {
        m_field.resize(m_keep);
        if (m_started || !m_collapseRuns) {
            if (m_fields.size() == m_maxFields)
                m_tooMany = true;
            else
                m_fields.push_back(std::move(m_field));
        }
        m_field.clear();
        m_keep = 0;
        m_started = false;
    }

    bool (*const m_isSeparator)(unsigned char);
    const bool m_collapseRuns;
    const std::size_t m_maxFields;
    std::vector<std::string> m_fields;
    std::string m_field;
    std::size_t m_keep = 0; // length of the field that trimming must keep
    bool m_started = false; // the field has content or a quoted part
    bool m_inQuote = false;
    bool m_pendingQuote = false; // a quote inside quotes, meaning told by the next byte
    bool m_tooMany = false;
};

bool IsCommaOrTab(unsigned char c)
{
    return c == ',' || c == '\t';
}

bool IsWhite(unsigned char c)
{
    return c == '\t' || IsBlank(c);
}

// True when piece holds a comma or a tab outside double quotes; inQuote
// carries the quoting from piece to piece of one line.
bool HasCommaOrTab(std::string_view piece, bool& inQuote)
{
    for (const char c : piece) {
        if (c == '"')
            inQuote = !inQuote; // a doubled quote toggles twice
        else if (!inQuote && IsCommaOrTab(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The names of the fields, cleaned, when there are exactly dims.
std::vector<std::string> CleanNames(std::vector<std::string> names, std::int64_t dims)
{
    if (names.size() != std::size_t(dims))
        return {};
    for (std::string& name : names)
        name = ColumnNames::Clean(name);
    return names;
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
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    bool inQuote = false;
    Splitter splitter = HasCommaOrTab(line, inQuote) ? Splitter(IsCommaOrTab, false, std::size_t(dims))
                                                     : Splitter(IsWhite, true, std::size_t(dims));
    splitter.Feed(line);
    return CleanNames(splitter.Finish(), dims);
}

std::vector<std::string> ColumnNames::FromHeader(const ReadPiece& read, std::int64_t length,
                                                 std::int64_t dims, bool& failed)
{
    failed = false;
    if (dims < 1 || dims > length + 1)
        return {};
    std::string piece(std::size_t(std::min<std::int64_t>(length, kPieceBytes)), '\0');
    // Calls f with every piece of the line from offset from on; false when
    // the line cannot be read or f says stop.
    auto forEachPiece = [&](std::int64_t from, auto f) {
        for (std::int64_t offset = from; offset < length;) {
            const std::size_t want = std::size_t(std::min<std::int64_t>(length - offset, kPieceBytes));
            const std::int64_t got = read(offset, piece.data(), want);
            if (got <= 0) {
                failed = true;
                return false;
            }
            if (!f(std::string_view(piece.data(), std::size_t(got))))
                return true;
            offset += got;
        }
        return true;
    };
    std::int64_t from = 0;
    const bool marked = forEachPiece(0, [&](std::string_view first) {
        // A mark split over two pieces is not looked for: pieces are large.
        if (first.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            from = std::int64_t(kByteOrderMark.size());
        return false;
    });
    bool inQuote = false;
    bool commas = false;
    if (!marked || !forEachPiece(from, [&](std::string_view p) {
            commas = HasCommaOrTab(p, inQuote);
            return !commas;
        }))
        return {};
    Splitter splitter = commas ? Splitter(IsCommaOrTab, false, std::size_t(dims))
                               : Splitter(IsWhite, true, std::size_t(dims));
    if (!forEachPiece(from, [&](std::string_view p) {
            splitter.Feed(p);
            return true;
        }))
        return {};
    return CleanNames(splitter.Finish(), dims);
}

std::string ColumnNames::ToHeader(const std::vector<std::string>& names)
{
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (i > 0)
            line += ',';
        line += '"';
        for (const char c : name) {
            line += c;
            if (c == '"')
                line += '"';
        }
        line += '"';
    }
    return line;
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
