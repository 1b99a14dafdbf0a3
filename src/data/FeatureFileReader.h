#pragma once

#include "data/ColumnAllocator.h"
#include "data/FeatureTable.h"
#include "data/MessageIcon.h"
#include "data/ProgressHook.h"
#include "data/WorkerThreads.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a feature file (optional header lines, then one point per line) into a
// FeatureTable, on all processor cores. A first pass finds the header lines and
// the dimension count, then counts the lines in shares of the data side by side;
// a second pass parses the shares side by side straight into the table's
// columns. Shares are cut at line starts. Each share assumes that the lines
// before it hold D numbers each, which places its first number; when a file
// breaks that (a point that continues on the next line), the shares are parsed
// again from their true places, so every file reads exactly as one sequence of
// numbers read from the start would. Each share holds one bounded block of the
// file at a time and never reads past the file's bytes. An ordinary file is
// looked at through a read-only mapping of it, in the same blocks (no copy out
// of the page cache, and only the blocks at hand in the process's memory); a
// file changed while it is read ends in Status::Changed.
//
// A file is taken by its content, whatever its name: a NumPy array file goes
// to NpyReader, an HDF5 file to its reader (TableFileKind decides), anything
// else is read as text.
//
// Use: Open, then (once the caller has let go of its old data) Read. A file that
// cannot be opened leaves everything as it was; once Read starts, the table
// either holds the whole new table or nothing, and the result carries the
// message and icon to show before the caller falls back to its default data.
class FeatureFileReader {
public:
    // Cancelled: the progress hook said stop; there is no message to show.
    // BadFormat: a binary table (TableFileKind) whose content cannot be taken.
    // Changed: the text file was cut short or written to while it was read.
    enum class Status {
        Ok,
        CannotOpen,
        NoData,
        TooFewNumbers,
        Surplus,
        TooLarge,
        OutOfMemory,
        Cancelled,
        BadFormat,
        Changed
    };

    struct Result {
        Status status = Status::Ok;
        std::string message; // empty on success
        MessageIcon icon = MessageIcon::None;
        // After a successful Read: the last header line without its line end
        // (empty when the file has none or it is longer than kMaxHeaderLine).
        std::string headerLine = {};
        bool Ok() const { return status == Status::Ok; }
    };

    // How a read is cut up; the defaults suit every caller, tests and fuzzing
    // set them to reach the edges with small files.
    struct Options {
        // Bytes each share reads at a time. A number longer than this is not a number.
        std::size_t blockSize = kBlockSize;
        // Reads a text file through a read-only mapping of it, block by block
        // as if read; false reads it with pread() into block buffers, as a file
        // that cannot be mapped is read anyway. Both give the same table and
        // messages. Reading is the default: copying a block out of the page
        // cache into a buffer that stays in the processor's cache costs less
        // than mapping the block's pages and letting them go again (a third
        // less time for the line count of a large table, and a tenth less for
        // the numbers).
        bool mapFile = false;
        // Shares parsed at once; 0 for one per processor this process may use.
        unsigned threads = 0;
        // File offsets where the data are cut into shares, each moved on to the
        // next line start (offsets before the data or past the end cut
        // nothing). Empty: equal shares, kSharesPerThread for each thread,
        // none under kMinShare.
        std::vector<std::int64_t> splits;
        // Most bytes the table may take; 0 for MemoryLimit(CurrentMemory()).
        std::int64_t memoryLimit = 0;
        // Told how far the read has come: before the first byte is read, after
        // each block the calling thread reads and every few milliseconds while
        // it waits for the other threads, and once more when the table is
        // complete. Every byte of the file counts twice (once when the lines
        // are counted, once when the numbers are read). When it says stop, the
        // other threads stop at their next block and Read ends in Cancelled.
        ProgressHook progress;
        // An HDF5 file's table ("/group/dataset", or a group of columns);
        // empty for its only one. With several and none named, the read fails
        // listing them, unless firstDataset takes the first.
        std::string dataset;
        bool firstDataset = false;
        // Starts the helper threads; empty for std::jthread. A start that
        // fails leaves the work to the threads that did start.
        WorkerThreads::StartFunction startThread;
    };

    // What the system lets this process take now, in bytes; -1 where a figure
    // is not known or there is no limit.
    struct MemoryFigures {
        std::int64_t available = -1;    // memory the system could give (MemAvailable)
        std::int64_t addressLimit = -1; // the address-space limit (RLIMIT_AS)
        std::int64_t mapped = 0;        // address space the process maps already (told with a limit)
        // The control group nearest to its limit, of this process's group and
        // those above it: its memory.max and memory.current.
        std::int64_t groupMax = -1;
        std::int64_t groupUsed = 0;
    };
    static MemoryFigures CurrentMemory();
    // Most bytes a table may take: half of the least room the figures leave
    // (memory available, address space left, control group room), so that the
    // table leaves room for what is built from it; 0 when one of them has none
    // left; the largest int64 when none is known.
    static std::int64_t MemoryLimit(const MemoryFigures& figures);

    // How far a read has come, for Options::progress (kept in the source).
    class Meter;
    // A text file's bytes where it is mapped (kept in the source).
    struct Mapped;

    FeatureFileReader() = default;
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
    Result Read(FeatureTable& table, const Options& options);

    void Close();

    // Open and Read in one; a file that cannot be opened leaves table untouched.
    static Result ReadFile(const std::string& path, FeatureTable& table);
    static Result ReadFile(const std::string& path, FeatureTable& table, const Options& options);

    // Bytes read from the file per block and share.
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;
    // Longest last header line handed to the caller (for the column names).
    static constexpr std::size_t kMaxHeaderLine = std::size_t(1) << 20;
    // The smallest share worth a thread of its own.
    static constexpr std::int64_t kMinShare = std::int64_t(1) << 20;
    // Shares are taken by whichever thread is free: several for each thread
    // keep both busy to the end when one of them gets less of its core (a
    // machine shared with other work), at the cost of a line count each.
    static constexpr std::int64_t kSharesPerThread = 8;

private:
    struct Layout;
    struct Share;

    using Buffer = std::vector<char, ColumnAllocator<char>>;

    bool ScanHeader(Layout& layout, Buffer& buffer, Meter& meter) const;
    bool CountLines(Layout& layout, const Options& options, const Mapped& mapped,
                    std::vector<Buffer>& buffers, Meter& meter) const;
    std::string ReadHeaderLine(const Layout& layout) const;
    Result ReadNumbers(const Layout& layout, const Options& options, const Mapped& mapped,
                       std::vector<Buffer>& buffers, FeatureTable& table, Meter& meter) const;
    static Result Failure(Status status, std::string message);

    int m_fd = -1;
};
