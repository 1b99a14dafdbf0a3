#pragma once

#include "data/ColumnAllocator.h"
#include "data/FeatureTable.h"
#include "platform/CPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a feature file (optional header lines, then one point per line) into a
// FeatureTable. The file is read twice in large blocks through one bounded
// buffer: a first pass finds the header lines, the dimension count and the point
// count, a second pass reads the numbers straight into the table's columns.
//
// Use: Open, then (once the caller has let go of its old data) Read. A file that
// cannot be opened leaves everything as it was; once Read starts, the table
// either holds the whole new table or nothing, and the result carries the
// message and icon to show before the caller falls back to its default data.
class FeatureFileReader {
public:
    enum class Status { Ok, CannotOpen, NoData, TooFewNumbers, Surplus, TooLarge, OutOfMemory };

    struct Result {
        Status status = Status::Ok;
        std::string message; // empty on success
        MessageIcon icon = MessageIcon::None;
        // After a successful Read: the last header line without its line end
        // (empty when the file has none or it is longer than kMaxHeaderLine).
        std::string headerLine = {};
        bool Ok() const { return status == Status::Ok; }
    };

    // blockSize: bytes read from the file per block, at least kMinBlockSize. A
    // small block takes the reader across block boundaries within a small file.
    explicit FeatureFileReader(std::size_t blockSize = kBlockSize);
    ~FeatureFileReader();
    FeatureFileReader(const FeatureFileReader&) = delete;
    FeatureFileReader& operator=(const FeatureFileReader&) = delete;

    // Opens path for reading. Anything but a regular file (a directory, a FIFO,
    // a device such as an endless stream) is refused like a file that cannot be
    // opened: "Couldn't open file" with the warning icon.
    Result Open(const std::string& path);

    // Reads the opened file into table and closes it. The table is released
    // first; on failure it stays released (columns empty).
    Result Read(FeatureTable& table);

    void Close();

    // Open and Read in one; a file that cannot be opened leaves table untouched.
    static Result ReadFile(const std::string& path, FeatureTable& table);

    // Bytes read from the file per block, by default and at least. A number
    // longer than about a block less 256 bytes cannot be read.
    static constexpr std::size_t kBlockSize = std::size_t(1) << 22;
    static constexpr std::size_t kMinBlockSize = 1024;
    // Longest last header line handed to the caller (for the column names).
    static constexpr std::size_t kMaxHeaderLine = std::size_t(1) << 20;

private:
    struct Layout {
        std::int64_t dataStart = 0; // offset of the first data line
        std::int64_t dims = 0;      // tokens of the first data line
        std::int64_t points = 0;    // lines from the first data line to the end
        std::int64_t fileSize = 0;  // bytes read in the first pass

        // The last header line: offsets of its first byte and of its line feed.
        std::int64_t headerStart = -1;
        std::int64_t headerEnd = -1;
    };

    bool ScanLayout(Layout& layout);
    Result ReadNumbers(const Layout& layout, FeatureTable& table);
    std::string ReadHeaderLine(const Layout& layout);
    static Result Failure(Status status, std::string message);

    std::size_t m_blockSize;
    int m_fd = -1;
    std::vector<char, ColumnAllocator<char>> m_buffer;
};
