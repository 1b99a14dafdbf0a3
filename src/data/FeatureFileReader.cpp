#include "data/FeatureFileReader.h"

#include "data/NumberForm.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kCannotOpen[] = "Couldn't open file";
const char kNoData[] = "No data read from file. Abandoning file.";
const char kTooFew[] = "Error reading feature file, too few numbers, or non-number in file";

// read() until the buffer is full or the file ends; retries interrupted calls.
// Returns the bytes read, or -1 on an error.
std::int64_t ReadSome(int fd, char* to, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, to, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool IsTokenSeparator(unsigned char c)
{
    return c == ',' || c == ' ' || c == '\t';
}

// Bytes the whole table would take in memory, columns and their bookkeeping.
std::int64_t TableBytes(std::int64_t dims, std::int64_t points)
{
    return dims * (points * std::int64_t(sizeof(float)) + 64);
}

std::int64_t PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(pages) * std::int64_t(pageSize);
}

} // namespace

FeatureFileReader::FeatureFileReader(std::size_t blockSize) : m_blockSize(std::max(blockSize, kMinBlockSize))
{
}

FeatureFileReader::~FeatureFileReader()
{
    Close();
}

void FeatureFileReader::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    decltype(m_buffer)().swap(m_buffer);
}

FeatureFileReader::Result FeatureFileReader::Failure(Status status, std::string message)
{
    Result result;
    result.status = status;
    result.message = std::move(message);
    result.icon = status == Status::CannotOpen ? MessageIcon::Warning : MessageIcon::Error;
    return result;
}

FeatureFileReader::Result FeatureFileReader::Open(const std::string& path)
{
    Close();
    // O_NONBLOCK so that opening a FIFO without a writer does not hang; a
    // regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(Status::CannotOpen, kCannotOpen);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure(Status::CannotOpen, kCannotOpen);
    }
    m_fd = fd;
    return Result{};
}

FeatureFileReader::Result FeatureFileReader::ReadFile(const std::string& path, FeatureTable& table)
{
    FeatureFileReader reader;
    Result opened = reader.Open(path);
    if (!opened.Ok())
        return opened;
    return reader.Read(table);
}

FeatureFileReader::Result FeatureFileReader::Read(FeatureTable& table)
{
    table.Release();
    if (m_fd < 0)
        return Failure(Status::CannotOpen, kCannotOpen);
    Result result;
    try {
        m_buffer.resize(m_blockSize);
        Layout layout;
        if (!ScanLayout(layout))
            result = Failure(Status::TooFewNumbers, kTooFew);
        else
            result = ReadNumbers(layout, table);
        if (result.Ok())
            result.headerLine = ReadHeaderLine(layout);
    } catch (const std::bad_alloc&) {
        result = Failure(Status::OutOfMemory, "Not enough memory to read the feature file. Abandoning file.");
    }
    if (!result.Ok())
        table.Release();
    Close();
    return result;
}

// First pass: skips the header lines, counts the tokens of the first data line
// and the lines from there to the end. Holds no more than one block.
// False only when the file cannot be read.
bool FeatureFileReader::ScanLayout(Layout& layout)
{
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;

    std::int64_t offset = 0;    // file offset of the block's first byte
    std::int64_t lineStart = 0; // offset of the line being tested
    bool lineIsHeader = false;  // a character outside the data set was seen
    bool lineHasChars = false;
    bool inToken = false;
    bool pendingCr = false; // a CR that is dropped if an LF follows (CR LF = one line end)
    std::int64_t tokens = 0;
    bool dataLineFound = false;
    std::int64_t linesAfter = 0; // line ends after the first data line
    char last = '\n';            // the last byte after the first data line

    auto tokenChar = [&](unsigned char c) {
        lineHasChars = true;
        if (IsTokenSeparator(c)) {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++tokens;
        }
    };

    char* buffer = m_buffer.data();
    for (;;) {
        const std::int64_t got = ReadSome(m_fd, buffer, m_buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const std::size_t n = std::size_t(got);
        std::size_t i = 0;
        while (!dataLineFound && i < n) {
            if (lineIsHeader) {
                const void* lf = std::memchr(buffer + i, '\n', n - i);
                if (lf == nullptr) {
                    i = n;
                    break;
                }
                i = std::size_t(static_cast<const char*>(lf) - buffer) + 1;
                layout.headerStart = lineStart;
                layout.headerEnd = offset + std::int64_t(i) - 1;
                lineStart = offset + std::int64_t(i);
                lineIsHeader = lineHasChars = inToken = pendingCr = false;
                tokens = 0;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(buffer[i++]);
            if (c == '\n') {
                dataLineFound = true; // its CR, if any, was the line end's
                break;
            }
            if (pendingCr) {
                pendingCr = false;
                tokenChar('\r');
            }
            if (c == '\r')
                pendingCr = true;
            else if (!NumberForm::IsDataChar(c))
                lineIsHeader = true;
            else
                tokenChar(c);
        }
        if (dataLineFound && i < n) {
            linesAfter += std::count(buffer + i, buffer + n, '\n');
            last = buffer[n - 1];
        }
        offset += got;
    }
    layout.fileSize = offset;

    if (!dataLineFound) {
        // The last line has no line end. A header line there leaves only the
        // empty line of the end of the file; anything else is the first data line.
        if (lineIsHeader) {
            tokens = 0;
            lineStart = offset;
        } else if (pendingCr) {
            tokenChar('\r');
        }
        layout.dataStart = lineStart;
        layout.dims = tokens;
        layout.points = 1;
        return true;
    }
    layout.dataStart = lineStart;
    layout.dims = tokens;
    layout.points = 1 + linesAfter + (last != '\n' ? 1 : 0);
    return true;
}

// The last header line, without its line end; empty when there is none, when
// it is longer than kMaxHeaderLine or cannot be read.
std::string FeatureFileReader::ReadHeaderLine(const Layout& layout)
{
    std::int64_t length = layout.headerEnd - layout.headerStart;
    if (layout.headerStart < 0 || length <= 0 || length > std::int64_t(kMaxHeaderLine))
        return {};
    std::string line(std::size_t(length), '\0');
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n =
            ::pread(m_fd, line.data() + done, line.size() - done, off_t(layout.headerStart) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        done += std::size_t(n);
    }
    if (line.back() == '\r')
        line.pop_back();
    return line;
}

// Second pass: reads D x N numbers into the table, then counts any surplus.
FeatureFileReader::Result FeatureFileReader::ReadNumbers(const Layout& layout, FeatureTable& table)
{
    const std::int64_t dims = layout.dims;
    const std::int64_t points = layout.points;
    if (dims == 0 || points == 0)
        return Failure(Status::NoData, kNoData);

    // Every number takes a digit and is followed by a character that is not a
    // digit, so the bytes from the first data line hold at most half their
    // count (rounded up) in numbers. A table larger than that would run out of
    // numbers anyway: say so before allocating it (D x N in 64 bits, without
    // overflow, since both are at most the file size).
    const std::int64_t maxNumbers = (layout.fileSize - layout.dataStart + 1) / 2;
    if (points > maxNumbers / dims)
        return Failure(Status::TooFewNumbers, kTooFew);
    const std::int64_t expected = dims * points;

    constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
    if (dims > kMax32 || points > kMax32) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Feature file too large: %" PRId64 " points of %" PRId64 " dimensions; at most %" PRId64
                      " of each can be held. Abandoning file.",
                      points, dims, kMax32);
        return Failure(Status::TooLarge, text);
    }
    if (TableBytes(dims, points) > PhysicalMemory() ||
        !table.Allocate(std::int32_t(dims), std::int32_t(points))) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Not enough memory for %" PRId64 " * %" PRId64 " numbers. Abandoning file.", dims,
                      points);
        return Failure(Status::OutOfMemory, text);
    }

    if (::lseek(m_fd, off_t(layout.dataStart), SEEK_SET) != off_t(layout.dataStart))
        return Failure(Status::TooFewNumbers, kTooFew);

    char* const buffer = m_buffer.data();
    const std::size_t capacity = m_buffer.size();
    std::size_t pos = 0;
    std::size_t end = 0;
    bool eof = false;

    // Keeps the unread text [pos, end), moves it to the front and appends the
    // next bytes of the file. False when nothing could be added.
    auto refill = [&]() -> bool {
        if (eof)
            return false;
        if (pos > 0) {
            std::memmove(buffer, buffer + pos, end - pos);
            end -= pos;
            pos = 0;
        }
        if (end == capacity)
            return false;
        const std::int64_t got = ReadSome(m_fd, buffer + end, capacity - end);
        if (got <= 0) {
            eof = true; // a read error ends the numbers like the end of the file
            return false;
        }
        end += std::size_t(got);
        return true;
    };

    // Skips white space and commas and reads one number; false at a character
    // that starts no number, at the end of the file, and for a number too long
    // for the buffer. Short numbers never reach the end of the buffer: it is
    // refilled while fewer than kMargin bytes are left.
    constexpr std::size_t kMargin = 256;
    auto next = [&](float& value) -> bool {
        for (;;) {
            while (pos < end &&
                   (NumberForm::IsSpace(static_cast<unsigned char>(buffer[pos])) || buffer[pos] == ','))
                ++pos;
            if (end - pos < kMargin && !eof)
                refill();
            if (pos < end &&
                !(NumberForm::IsSpace(static_cast<unsigned char>(buffer[pos])) || buffer[pos] == ','))
                break;
            if (pos == end && eof)
                return false;
        }
        for (;;) {
            bool atEnd = false;
            const std::size_t length = NumberForm::Parse(buffer + pos, buffer + end, value, &atEnd);
            if (!atEnd || eof) {
                pos += length;
                return length != 0;
            }
            if (!refill() && !eof)
                return false;
        }
    };

    float value = 0.0f;
    const std::size_t n = std::size_t(points);
    const std::size_t d = std::size_t(dims);
    std::vector<float*> columns(d);
    for (std::size_t k = 0; k < d; ++k)
        columns[k] = table.columns[k].data();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < d; ++k) {
            if (!next(value))
                return Failure(Status::TooFewNumbers, kTooFew);
            columns[k][i] = value;
        }
    }

    std::int64_t count = expected;
    while (next(value))
        ++count;
    if (count != expected) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Error: expected to read %" PRId64 " * %" PRId64 " = %" PRId64 " numbers, read %" PRId64
                      " instead",
                      dims, points, expected, count);
        return Failure(Status::Surplus, text);
    }
    return Result{};
}
