#include "data/NpyReader.h"
#include "data/FileMapping.h"
#include "data/FiniteCheck.h"
#include "data/PositionalRead.h"
#include "data/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNoData[] = "No data read from file. Abandoning file.";
const char kDamaged[] = "its header is damaged";

// The header's dictionary, a Python literal: read token by token, nothing
// evaluated. Only what NumPy writes is taken: quoted keys, a quoted type
// string, True or False, and a tuple of non-negative integers.
class DictParser {
public:
    explicit DictParser(std::string_view text) : m_text(text) {}

    void SkipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    bool Take(char c)
    {
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Peek(char c)
    {
        SkipSpace();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_pos == m_text.size();
    }
    // A string in single or double quotes, without escapes.
    bool String(std::string& out)
    {
        SkipSpace();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '\'' && m_text[m_pos] != '"'))
            return false;
        const char quote = m_text[m_pos];
        const std::size_t end = m_text.find(quote, m_pos + 1);
        if (end == std::string_view::npos)
            return false;
        out.assign(m_text.substr(m_pos + 1, end - m_pos - 1));
        if (out.find('\\') != std::string::npos || out.find('\n') != std::string::npos)
            return false;
        m_pos = end + 1;
        return true;
    }
    bool Word(std::string_view word)
    {
        SkipSpace();
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        const std::size_t after = m_pos + word.size();
        if (after < m_text.size() &&
            (std::isalnum(static_cast<unsigned char>(m_text[after])) || m_text[after] == '_'))
            return false;
        m_pos = after;
        return true;
    }
    // A non-negative integer (a trailing L, as Python 2 wrote long ones, is taken).
    bool Integer(std::int64_t& out)
    {
        SkipSpace();
        std::size_t p = m_pos;
        std::int64_t value = 0;
        while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9') {
            const int digit = m_text[p] - '0';
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return false;
            value = value * 10 + digit;
            ++p;
        }
        if (p == m_pos)
            return false;
        if (p < m_text.size() && m_text[p] == 'L')
            ++p;
        m_pos = p;
        out = value;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Reads the type string ("<f4", "|u1", ">i8", "|b1" ...); false with reason.
bool ParseDescr(const std::string& descr, NpyReader::Header& header, std::string& reason)
{
    if (descr.size() < 2) {
        reason = kDamaged;
        return false;
    }
    const char order = descr[0];
    if (order != '<' && order != '>' && order != '|' && order != '=') {
        reason = kDamaged;
        return false;
    }
    const char code = descr[1];
    const std::string sizeText = descr.substr(2);
    int size = 0;
    if (sizeText.empty() || sizeText.size() > 3 ||
        !std::all_of(sizeText.begin(), sizeText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        size = -1;
    } else {
        size = std::atoi(sizeText.c_str());
    }
    switch (code) {
    case 'c':
        reason = "complex numbers cannot be read";
        return false;
    case 'O':
        reason = "Python objects cannot be read";
        return false;
    case 'S':
    case 'a':
    case 'U':
        reason = "strings cannot be read";
        return false;
    case 'V':
        reason = "structured data types cannot be read";
        return false;
    case 'M':
    case 'm':
        reason = "dates and times cannot be read";
        return false;
    default:
        break;
    }
    bool known = false;
    if (code == 'f' && (size == 4 || size == 8)) {
        header.type = NpyReader::Type::Float;
        known = true;
    } else if (code == 'f' && size == 2) {
        reason = "16-bit floats cannot be read";
        return false;
    } else if ((code == 'i' || code == 'u') && (size == 1 || size == 2 || size == 4 || size == 8)) {
        header.type = code == 'i' ? NpyReader::Type::Signed : NpyReader::Type::Unsigned;
        known = true;
    } else if ((code == 'b' || code == '?') && size == 1) {
        header.type = NpyReader::Type::Bool;
        known = true;
    }
    if (!known) {
        reason = "data type '" + descr + "' cannot be read";
        return false;
    }
    header.itemSize = size;
    if (order == '|' && size != 1) {
        reason = kDamaged; // a type of several bytes needs its byte order
        return false;
    }
    header.bigEndian = order == '>' || (order == '=' && std::endian::native == std::endian::big);
    return true;
}

// Bytes of the value type, in the machine's order.
template <typename U> U Load(const unsigned char* p, bool swap)
{
    U bits;
    std::memcpy(&bits, p, sizeof bits);
    if (swap) {
        if constexpr (sizeof(U) == 2)
            bits = U(__builtin_bswap16(bits));
        else if constexpr (sizeof(U) == 4)
            bits = U(__builtin_bswap32(bits));
        else if constexpr (sizeof(U) == 8)
            bits = U(__builtin_bswap64(bits));
    }
    return bits;
}

// Converts count values of one type to floats. The conversions of the
// language round to nearest, as reading the value's decimal text does:
// float64 to float32, and integers beyond 2^24 to the nearest float.
// Returns the index of the first value that is not finite, or count.
template <typename Stored, typename U>
std::size_t ConvertAs(const unsigned char* from, std::size_t count, bool swap, float* to)
{
    for (std::size_t k = 0; k < count; ++k) {
        const U bits = Load<U>(from + k * sizeof(U), swap);
        Stored value;
        std::memcpy(&value, &bits, sizeof value);
        to[k] = static_cast<float>(value);
    }
    if constexpr (std::is_floating_point_v<Stored>) {
        for (std::size_t k = 0; k < count; ++k)
            if (!std::isfinite(to[k]))
                return k;
    }
    return count;
}

std::size_t Convert(const NpyReader::Header& header, const unsigned char* from, std::size_t count, float* to)
{
    const bool swap = header.bigEndian != (std::endian::native == std::endian::big);
    switch (header.type) {
    case NpyReader::Type::Float:
        return header.itemSize == 4 ? ConvertAs<float, std::uint32_t>(from, count, swap, to)
                                    : ConvertAs<double, std::uint64_t>(from, count, swap, to);
    case NpyReader::Type::Signed:
        switch (header.itemSize) {
        case 1:
            return ConvertAs<std::int8_t, std::uint8_t>(from, count, false, to);
        case 2:
            return ConvertAs<std::int16_t, std::uint16_t>(from, count, swap, to);
        case 4:
            return ConvertAs<std::int32_t, std::uint32_t>(from, count, swap, to);
        default:
            return ConvertAs<std::int64_t, std::uint64_t>(from, count, swap, to);
        }
    case NpyReader::Type::Unsigned:
        switch (header.itemSize) {
        case 1:
            return ConvertAs<std::uint8_t, std::uint8_t>(from, count, false, to);
        case 2:
            return ConvertAs<std::uint16_t, std::uint16_t>(from, count, swap, to);
        case 4:
            return ConvertAs<std::uint32_t, std::uint32_t>(from, count, swap, to);
        default:
            return ConvertAs<std::uint64_t, std::uint64_t>(from, count, swap, to);
        }
    case NpyReader::Type::Bool:
        for (std::size_t k = 0; k < count; ++k)
            to[k] = from[k] != 0 ? 1.0f : 0.0f;
        return count;
    }
    return count;
}

FeatureFileReader::Result Failure(FeatureFileReader::Status status, std::string message)
{
    FeatureFileReader::Result result;
    result.status = status;
    result.message = std::move(message);
    result.icon = MessageIcon::Error;
    return result;
}

FeatureFileReader::Result Refusal(const std::string& reason)
{
    return Failure(FeatureFileReader::Status::BadFormat, "NumPy file: " + reason + ". Abandoning file.");
}

FeatureFileReader::Result NotANumber(std::int64_t row, std::int64_t column)
{
    char text[200];
    std::snprintf(text, sizeof text, "Row %" PRId64 ", column %" PRId64 " is not a number. Abandoning file.",
                  row + 1, column + 1);
    return Failure(FeatureFileReader::Status::TooFewNumbers, text);
}

FeatureFileReader::Result Cancelled()
{
    FeatureFileReader::Result result;
    result.status = FeatureFileReader::Status::Cancelled;
    return result;
}

// Whether the values are the table's own floats, column after column: 32-bit
// floats in the machine's order (little-endian here), Fortran order or one
// column, at an offset floats can be read from.
bool Mappable(const NpyReader::Header& header)
{
    return header.type == NpyReader::Type::Float && header.itemSize == 4 &&
           header.bigEndian == (std::endian::native == std::endian::big) &&
           (header.fortranOrder || header.dims == 1) && header.dataOffset % std::int64_t(alignof(float)) == 0;
}

// Maps a Mappable file's values as the table's columns and checks each is a
// number, reporting the bytes checked. nullopt when the file cannot be mapped
// (the caller converts it instead); else the outcome, the table released
// unless it is Ok.
std::optional<FeatureFileReader::Result> ReadMapped(int fd, const NpyReader::Header& header,
                                                    FeatureTable& table,
                                                    const std::function<bool(std::int64_t)>& report)
{
    const std::int64_t bytes = header.points * header.dims * std::int64_t(sizeof(float));
    std::shared_ptr<const FileMapping> mapping = FileMapping::Map(fd, header.dataOffset, bytes);
    if (!mapping)
        return std::nullopt;
    const auto* first = reinterpret_cast<const float*>(mapping->Bytes());
    std::vector<const float*> starts(std::size_t(header.dims));
    for (std::size_t d = 0; d < starts.size(); ++d)
        starts[d] = first + d * std::size_t(header.points);
    const FileMapping* guard = mapping.get();
    if (!table.Map(std::move(mapping), std::move(starts), std::int32_t(header.points)))
        return std::nullopt;
    const FiniteCheck::Outcome check = FiniteCheck::Table(
        table, guard, [&](std::int64_t values) { return report(values * std::int64_t(sizeof(float))); });
    // The last chance to stop: the table is complete, but not yet taken.
    if (check.stopped || (check.Finite() && !report(bytes))) {
        table.Release();
        return Cancelled();
    }
    if (!check.Finite()) {
        table.Release();
        return NotANumber(check.row, check.column);
    }
    return FeatureFileReader::Result{};
}

// Converts the values of header, read from their mapping, into the owned
// columns at data, in shares side by side (one per core, two at most: the
// rest is memory's speed). Fortran order (and one column) is the table's own
// order, value for value; C order is converted a block of rows at a time and
// scattered into the columns. report is told the value bytes done, on this
// thread only. A value that is not a number is named by the first in the
// file's order: each share stops at its own first, and the earliest wins.
FeatureFileReader::Result ConvertMapped(const NpyReader::Header& header, const FileMapping& mapping,
                                        float* data, const std::function<bool(std::int64_t)>& report,
                                        const std::string& cutShort)
{
    const std::int64_t points = header.points;
    const std::int64_t dims = header.dims;
    const std::int64_t item = header.itemSize;
    const bool columnOrder = header.fortranOrder || dims == 1;
    const std::int64_t units = columnOrder ? points * dims : points; // values, or rows
    const std::int64_t unitValues = columnOrder ? 1 : dims;
    const std::int64_t blockUnits = std::max<std::int64_t>(1, (std::int64_t(1) << 16) / unitValues);
    const unsigned shares = units >= 4 * blockUnits && WorkerThreads::Available() > 1 ? 2 : 1;
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::int64_t> firstBad(shares, -1); // value index in the file's order
    auto work = [&](unsigned share, bool reports) {
        const std::int64_t from = units * share / shares;
        const std::int64_t to = units * (share + 1) / shares;
        std::vector<float> buffer(columnOrder ? 0 : std::size_t(blockUnits * dims));
        for (std::int64_t u = from; u < to && !stop.load(std::memory_order_relaxed); u += blockUnits) {
            const std::int64_t count = std::min(blockUnits, to - u);
            const std::size_t values = std::size_t(count * unitValues);
            const unsigned char* const bytes = mapping.Bytes() + u * unitValues * item;
            mapping.Populate(bytes, values * std::size_t(item));
            float* const out = columnOrder ? data + u : buffer.data();
            const std::size_t bad = Convert(header, bytes, values, out);
            if (bad < values) {
                firstBad[share] = u * unitValues + std::int64_t(bad);
                return;
            }
            if (!columnOrder) {
                for (std::int64_t d = 0; d < dims; ++d) {
                    float* const column = data + d * points + u;
                    const float* in = buffer.data() + d;
                    for (std::int64_t i = 0; i < count; ++i)
                        column[i] = in[i * dims];
                }
            }
            done.fetch_add(std::int64_t(values), std::memory_order_relaxed);
            if (reports && !report(done.load(std::memory_order_relaxed) * item))
                stop.store(true);
        }
    };
    {
        WorkerThreads threads;
        bool helped = true;
        for (unsigned share = 1; share < shares; ++share)
            if (!threads.Start([&work, share] { work(share, false); }))
                helped = false;
        if (!helped) {
            // No thread to be had: this one does every share.
            for (unsigned share = 1; share < shares; ++share)
                work(share, true);
        }
        work(0, true);
        // The other share may still run: go on telling how far it has come.
        while (helped && shares > 1 && !stop.load() && done.load() < points * dims &&
               std::none_of(firstBad.begin(), firstBad.end(), [](std::int64_t b) { return b >= 0; })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!report(done.load(std::memory_order_relaxed) * item))
                stop.store(true);
        }
        threads.Join();
    }
    if (stop.load())
        return Cancelled();
    std::int64_t bad = -1;
    for (const std::int64_t b : firstBad)
        if (b >= 0 && (bad < 0 || b < bad))
            bad = b;
    if (mapping.Changed()) // the file was cut short while it was read
        return Failure(FeatureFileReader::Status::BadFormat, cutShort);
    if (bad >= 0)
        return NotANumber(columnOrder ? bad % points : bad / dims, columnOrder ? bad / points : bad % dims);
    return FeatureFileReader::Result{};
}

} // namespace

bool NpyReader::ParseHeader(std::string_view leading, Header& header, std::string& reason)
{
    header = Header();
    reason = kDamaged;
    if (leading.size() < 10 || leading.substr(0, 6) != std::string_view("\x93NUMPY", 6))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(leading.data());
    const int major = bytes[6];
    const int minor = bytes[7];
    if (major < 1 || major > 3 || minor != 0) {
        reason = "format version " + std::to_string(major) + "." + std::to_string(minor) + " is not known";
        return false;
    }
    header.major = major;
    std::size_t start = 10;
    std::uint64_t length = std::uint64_t(bytes[8]) | std::uint64_t(bytes[9]) << 8;
    if (major >= 2) {
        if (leading.size() < 12)
            return false;
        length |= std::uint64_t(bytes[10]) << 16 | std::uint64_t(bytes[11]) << 24;
        start = 12;
    }
    if (length > kMaxHeader) {
        reason = "its header is too long";
        return false;
    }
    if (leading.size() < start + length) {
        reason = "its header is cut short";
        return false;
    }
    header.dataOffset = std::int64_t(start + length);
    // Versions 1 and 2 hold Latin-1 text, version 3 UTF-8; every character
    // that can matter here is ASCII in both.
    DictParser parser(leading.substr(start, length));
    if (!parser.Take('{'))
        return false;
    bool haveDescr = false;
    bool haveOrder = false;
    bool haveShape = false;
    std::vector<std::int64_t> shape;
    while (!parser.Peek('}')) {
        std::string key;
        if (!parser.String(key) || !parser.Take(':'))
            return false;
        if (key == "descr" && !haveDescr) {
            haveDescr = true;
            std::string descr;
            if (parser.Peek('[')) {
                reason = "structured data types cannot be read";
                return false;
            }
            if (!parser.String(descr))
                return false;
            if (!ParseDescr(descr, header, reason))
                return false;
            reason = kDamaged;
        } else if (key == "fortran_order" && !haveOrder) {
            haveOrder = true;
            if (parser.Word("True"))
                header.fortranOrder = true;
            else if (parser.Word("False"))
                header.fortranOrder = false;
            else
                return false;
        } else if (key == "shape" && !haveShape) {
            haveShape = true;
            if (!parser.Take('('))
                return false;
            bool comma = false; // a tuple of one needs its comma: "(3)" is not a tuple
            while (!parser.Peek(')')) {
                std::int64_t value = 0;
                if (!parser.Integer(value))
                    return false;
                if (shape.size() < 16)
                    shape.push_back(value);
                else
                    shape.push_back(0); // counted, not used: refused below
                comma = parser.Take(',');
                if (!comma && !parser.Peek(')'))
                    return false;
            }
            parser.Take(')');
            if (shape.size() == 1 && !comma)
                return false;
        } else {
            return false; // an unknown or repeated key
        }
        if (!parser.Take(',') && !parser.Peek('}'))
            return false;
    }
    parser.Take('}');
    if (!parser.AtEnd() || !haveDescr || !haveOrder || !haveShape)
        return false;
    if (shape.size() != 1 && shape.size() != 2) {
        reason = std::to_string(shape.size()) + " dimensions (only 1 or 2 can be read)";
        return false;
    }
    header.rank = int(shape.size());
    header.points = shape[0];
    header.dims = shape.size() == 2 ? shape[1] : 1;
    reason.clear();
    return true;
}

FeatureFileReader::Result NpyReader::Read(int fd, FeatureTable& table,
                                          const FeatureFileReader::Options& options)
{
    using Status = FeatureFileReader::Status;
    table.Release();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failure(Status::CannotOpen, "Couldn't open file");
    const std::int64_t fileSize = info.st_size;
    const std::int64_t total = std::max<std::int64_t>(fileSize, 0);
    auto report = [&](std::int64_t done) { return !options.progress || options.progress(done, total); };
    if (!report(0))
        return Cancelled();

    try {
        std::string leading(std::size_t(std::min<std::int64_t>(fileSize, 12 + kMaxHeader)), '\0');
        const std::int64_t got = ReadFully(fd, leading.data(), leading.size(), 0);
        if (got < 0)
            return Refusal("it cannot be read");
        leading.resize(std::size_t(got));
        Header header;
        std::string reason;
        if (!ParseHeader(leading, header, reason))
            return Refusal(reason);

        // The shape against the bytes that are there, before anything is allocated.
        const std::int64_t dataBytes = fileSize - header.dataOffset;
        const std::int64_t item = header.itemSize;
        std::int64_t values = 0;
        bool tooMany = false;
        if (header.points != 0 && header.dims != 0) {
            tooMany = header.points > std::numeric_limits<std::int64_t>::max() / item / header.dims;
            if (!tooMany)
                values = header.points * header.dims;
        }
        if (tooMany || values * item > dataBytes)
            return Refusal("the file is shorter than its header says");
        if (values * item < dataBytes)
            return Refusal("the file is longer than its header says");
        if (values == 0)
            return Failure(Status::NoData, kNoData);

        constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
        if (header.dims > kMax32 || header.points > kMax32) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Feature file too large: %" PRId64 " points of %" PRId64
                          " dimensions; at most %" PRId64 " of each can be held. Abandoning file.",
                          header.points, header.dims, kMax32);
            return Failure(Status::TooLarge, text);
        }
        const std::int64_t limit = options.memoryLimit > 0
                                       ? options.memoryLimit
                                       : FeatureFileReader::MemoryLimit(FeatureFileReader::CurrentMemory());
        return ReadValues(
            fd, header, table, limit, [&](std::int64_t done) { return report(header.dataOffset + done); },
            "NumPy file: the file is shorter than its header says. Abandoning file.");
    } catch (const std::bad_alloc&) {
        table.Release();
        return Failure(Status::OutOfMemory, "Not enough memory to read the feature file. Abandoning file.");
    }
}

FeatureFileReader::Result NpyReader::ReadValues(int fd, const Header& header, FeatureTable& table,
                                                std::int64_t limit,
                                                const std::function<bool(std::int64_t)>& report,
                                                const std::string& cutShort)
{
    using Status = FeatureFileReader::Status;
    table.Release();
    const std::int64_t item = header.itemSize;
    if (header.points <= 0 || header.dims <= 0 || item <= 0 ||
        header.points > std::numeric_limits<std::int64_t>::max() / item / header.dims)
        return Failure(Status::BadFormat, cutShort);
    const std::int64_t values = header.points * header.dims;
    try {
        // A mapped table counts against the guard as if it were owned: it
        // takes as much of the page cache, and anything built from it the same.
        auto outOfMemory = [&] {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Not enough memory for %" PRId64 " * %" PRId64 " numbers. Abandoning file.",
                          header.dims, header.points);
            return Failure(Status::OutOfMemory, text);
        };
        if (values > limit / std::int64_t(sizeof(float)))
            return outOfMemory();
        if (Mappable(header)) {
            std::optional<FeatureFileReader::Result> mapped = ReadMapped(fd, header, table, report);
            if (mapped)
                return *mapped;
        }
        if (!table.Allocate(std::int32_t(header.dims), std::int32_t(header.points)))
            return outOfMemory();

        float* const data = table.MutableData();
        if (const std::shared_ptr<const FileMapping> source =
                FileMapping::Map(fd, header.dataOffset, values * item)) {
            FeatureFileReader::Result result = ConvertMapped(header, *source, data, report, cutShort);
            // The last chance to stop: the table is complete, but not yet taken.
            if (result.Ok() && !report(values * item))
                result = Cancelled();
            if (!result.Ok())
                table.Release();
            return result;
        }

        // Where the file cannot be mapped: stream the values through one
        // block. Fortran order (and any 1-D array) is the table's own column
        // order, C order is scattered.
        const std::int64_t points = header.points;
        const std::int64_t dims = header.dims;
        const bool columnOrder = header.fortranOrder || dims == 1;
        // A small array takes a buffer of its own size, not a whole block.
        const std::size_t blockValues = std::size_t(std::min<std::int64_t>(
            values, std::int64_t(std::max<std::size_t>(FeatureFileReader::kBlockSize / 8, 1))));
        std::vector<unsigned char> raw(blockValues * std::size_t(item));
        std::vector<float> converted(columnOrder ? 0 : blockValues);
        std::int64_t done = 0; // values converted
        std::int64_t row = 0;  // C order: the point and dimension of value done
        std::int64_t column = 0;
        while (done < values) {
            const std::size_t count =
                std::size_t(std::min<std::int64_t>(values - done, std::int64_t(blockValues)));
            const std::size_t bytes = count * std::size_t(item);
            const std::int64_t offset = header.dataOffset + done * item;
            const std::int64_t after = (done + std::int64_t(count)) * item;
            if (ReadFully(fd, reinterpret_cast<char*>(raw.data()), bytes, offset) != std::int64_t(bytes)) {
                table.Release();
                return Failure(Status::BadFormat, cutShort);
            }
            float* const to = columnOrder ? data + done : converted.data();
            const std::size_t bad = Convert(header, raw.data(), count, to);
            if (bad < count) {
                const std::int64_t at = done + std::int64_t(bad);
                const std::int64_t badRow = columnOrder ? at % points : at / dims;
                const std::int64_t badColumn = columnOrder ? at / points : at % dims;
                table.Release();
                return NotANumber(badRow, badColumn);
            }
            if (!columnOrder) {
                for (std::size_t k = 0; k < count; ++k) {
                    data[column * points + row] = converted[k];
                    if (++column == dims) {
                        column = 0;
                        ++row;
                    }
                }
            }
            done += std::int64_t(count);
            if (!report(after)) {
                table.Release();
                return Cancelled();
            }
        }
        // The last chance to stop: the table is complete, but not yet taken.
        if (!report(values * item)) {
            table.Release();
            return Cancelled();
        }
    } catch (const std::bad_alloc&) {
        table.Release();
        return Failure(Status::OutOfMemory, "Not enough memory to read the feature file. Abandoning file.");
    }
    return FeatureFileReader::Result{};
}
