#include "data/FeatureFileReader.h"

#include "data/ColumnNames.h"
#include "data/FileMapping.h"
#include "data/Hdf5Reader.h"
#include "data/NpyReader.h"
#include "data/NumberForm.h"
#include "data/NumberScanner.h"
#include "data/PositionalRead.h"
#include "data/TableFileKind.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The bytes a read has gone over, added by every thread; only the thread that
// called Read hands them on to the progress hook, and every thread sees a stop
// at its next block.
class FeatureFileReader::Meter {
public:
    Meter(const ProgressHook& hook, std::int64_t total)
        : m_hook(hook), m_total(std::max<std::int64_t>(total, 0))
    {
    }

    void Add(std::int64_t bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
    // Where a pass starts (while no other thread runs).
    void MoveTo(std::int64_t done) { m_done.store(done, std::memory_order_relaxed); }
    // On the calling thread only. Bytes gone over twice (a share parsed again)
    // hold the count at the total until Finish. False once the hook said stop.
    bool Report()
    {
        if (m_hook && !Stopped()) {
            const std::int64_t done = std::min(m_done.load(std::memory_order_relaxed), m_total);
            if (!m_hook(done, m_total))
                m_stop.store(true, std::memory_order_relaxed);
        }
        return !Stopped();
    }
    // The table is complete: the last word of the hook.
    bool Finish()
    {
        MoveTo(m_total);
        return Report();
    }
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }
    bool Reports() const { return bool(m_hook); }

private:
    const ProgressHook& m_hook;
    const std::int64_t m_total;
    std::atomic<std::int64_t> m_done{0};
    std::atomic<bool> m_stop{false};
};

// The file's bytes from offset 0 when it is mapped, with NumberScanner's
// margins readable around them; null when it is read instead.
struct FeatureFileReader::Mapped {
    const char* bytes = nullptr;
    std::int64_t size = 0;
    const FileMapping* mapping = nullptr;
};

namespace {

using Meter = FeatureFileReader::Meter;

const char kCannotOpen[] = "Couldn't open file";
const char kNoData[] = "No data read from file. Abandoning file.";
const char kTooFew[] = "Error reading feature file, too few numbers, or non-number in file";
const char kChanged[] = "The file changed while it was read. Abandoning file.";

// Every block buffer has margins before and after the bytes read into it,
// which NumberScanner may read (and ignore) around a block's text.
constexpr std::size_t kFrontMargin = 64;
constexpr std::size_t kBackMargin = NumberScanner::kAfter;
static_assert(kFrontMargin >= NumberScanner::kBefore);

template <typename Buffer> char* BlockOf(Buffer& buffer)
{
    return buffer.data() + kFrontMargin;
}

template <typename Buffer> std::size_t BlockSizeOf(const Buffer& buffer)
{
    return buffer.size() - kFrontMargin - kBackMargin;
}

// An end offset that means "to the end of the file".
constexpr std::int64_t kToEnd = std::numeric_limits<std::int64_t>::max();

// Bytes to ask for at offset without passing end.
std::size_t Want(std::size_t room, std::int64_t offset, std::int64_t end)
{
    return std::size_t(std::min<std::int64_t>(std::int64_t(room), end - offset));
}

bool IsTokenSeparator(unsigned char c)
{
    return c == ',' || c == ' ' || c == '\t';
}

// What separates numbers: white space, line ends and commas.
bool IsNumberSeparator(unsigned char c)
{
    return NumberForm::IsSpace(c) || c == ',';
}

// Whether the file fd of size bytes may be mapped: an ordinary file, but
// under an address space limit (RLIMIT_AS) only when it is small next to it,
// since there the mapping would take the room the table needs, which reading
// does not.
bool MappingFits(int fd, std::int64_t size)
{
    // The files of the kernel's own file systems make up their sizes and
    // bytes as they are read (and a mapping of some reaches a device's
    // memory): those are read.
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
        return false;
    default:
        break;
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return std::uint64_t(size) <= std::uint64_t(limit.rlim_cur) / 16;
}

// The first number of a file of figures, or -1 when there is none ("max").
std::int64_t ReadFigure(const std::string& path)
{
    std::ifstream in(path);
    long long value = -1;
    if (!(in >> value) || value < 0)
        return -1;
    return std::int64_t(value);
}

// Runs job(index, worker) for every index below count on up to workers
// threads (the calling one included, as worker 0); worker tells which of the
// caller's buffers to use. A thread that cannot be started (start fails)
// leaves its jobs to the others. job must not throw. Once the calling thread
// has no job left, it reports to meter every few milliseconds until the others
// are done.
template <typename Job>
void RunShares(std::size_t count, std::size_t workers, Meter& meter,
               const WorkerThreads::StartFunction& start, const Job& job)
{
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1));
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0; // threads started and not done, under mutex
    auto work = [&](std::size_t worker) {
        for (std::size_t i; (i = next.fetch_add(1)) < count;)
            job(i, worker);
    };
    auto helper = [&](std::size_t worker) {
        work(worker);
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_one();
    };
    // Declared after what the helpers use, so that they are joined before it
    // goes on any way out.
    WorkerThreads threads(start);
    for (std::size_t w = 1; w < workers; ++w) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        if (!threads.Start([&helper, w] { helper(w); })) {
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    work(0);
    if (meter.Reports()) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
            lock.unlock();
            meter.Report();
            lock.lock();
        }
    }
    threads.Join();
}

// The line ends of one stretch of the file.
struct LineCount {
    std::int64_t begin = 0;
    std::int64_t end = 0;           // kToEnd: to the end of the file
    std::int64_t bytes = 0;         // bytes read
    std::int64_t lineEnds = 0;      // LF bytes
    std::int64_t firstLineEnd = -1; // offset of the first LF, -1 when none
    unsigned char lastByte = '\n';  // the last byte read
    bool failed = false;            // a read error
};

// The line feeds of [first, last): 16 bytes at a time, the matches added up
// in byte counters that are summed before they could wrap.
std::int64_t CountLineFeeds(const char* first, const char* last)
{
    std::int64_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i lf = _mm_set1_epi8('\n');
    while (last - first >= 16) {
        const std::size_t steps = std::min<std::size_t>(std::size_t(last - first) / 16, 255);
        __m128i counters = _mm_setzero_si128();
        for (std::size_t k = 0; k < steps; ++k, first += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    return count + std::count(first, last, '\n');
}

// Stops early (as if at the end) once the meter says stop; the calling
// thread (reports) hands on the progress after every block. With the file
// mapped (mapped.bytes) the blocks are looked at where they lie.
void CountLineEnds(int fd, const FeatureFileReader::Mapped& mapped, LineCount& count, char* buffer,
                   std::size_t capacity, Meter& meter, bool reports)
{
    std::int64_t offset = count.begin;
    std::int64_t released = offset; // a mapped file's pages before this are let go
    const std::int64_t end = mapped.bytes != nullptr ? std::min(count.end, mapped.size) : count.end;
    while (offset < end && !meter.Stopped()) {
        const char* block = buffer;
        std::int64_t got;
        if (mapped.bytes != nullptr) {
            block = mapped.bytes + offset;
            got = std::int64_t(Want(capacity, offset, end));
            // The block's pages in one call; then the pages before it are let
            // go (after: mapping them may map a few pages around them).
            mapped.mapping->Populate(block, std::size_t(got));
            mapped.mapping->Release(mapped.bytes + released, std::size_t(offset - released));
            released = offset;
        } else {
            got = ReadSome(fd, buffer, Want(capacity, offset, end), offset);
        }
        if (got < 0) {
            count.failed = true;
            return;
        }
        if (got == 0)
            break;
        const char* const last = block + got;
        if (count.firstLineEnd < 0) {
            const void* lf = std::memchr(block, '\n', std::size_t(got));
            if (lf != nullptr)
                count.firstLineEnd = offset + (static_cast<const char*>(lf) - block);
        }
        if (count.firstLineEnd >= 0)
            count.lineEnds += CountLineFeeds(block, last);
        count.lastByte = static_cast<unsigned char>(last[-1]);
        offset += got;
        meter.Add(got);
        if (reports)
            meter.Report();
    }
    count.bytes = offset - count.begin;
    if (mapped.bytes != nullptr)
        mapped.mapping->Release(mapped.bytes + count.begin, std::size_t(count.bytes));
}

// Where the numbers of the table go: number k of the file's sequence is
// dimension k % dims of point k / dims.
struct Target {
    float* block = nullptr;
    std::int64_t dims = 0;
    std::int64_t points = 0;
};

struct ShareNumbers {
    std::int64_t count = 0; // numbers read
    bool stopped = false;   // ended at something that is not a number
};

// Parses the numbers of the file's bytes [begin, end) (which start a line, and
// end with a line end unless they end the file) into the table, the first as
// number base of the sequence; numbers from storeEnd on (the next share's
// place, or the end of the table) are counted, not stored, so that shares
// never write the same float. Stops at the first thing that is not a number,
// and at the next block once the meter says stop.
//
// A mapped file (mapped.bytes) is gone over in the same blocks, each the
// capacity from the first unread byte on, without copying them: the text is
// the mapping, and positions in it are file offsets. So a number longer than
// the capacity fails alike either way.
class ShareParser {
public:
    ShareParser(int fd, const FeatureFileReader::Mapped& mapped, char* buffer, std::size_t capacity,
                const Target& target, Meter& meter, bool reports)
        : m_fd(fd), m_buffer(buffer), m_text(mapped.bytes != nullptr ? mapped.bytes : buffer),
          m_mapping(mapped.mapping), m_mapped(mapped.bytes != nullptr), m_capacity(capacity),
          m_target(target), m_meter(meter), m_reports(reports)
    {
    }

    ShareNumbers Parse(std::int64_t begin, std::int64_t end, std::int64_t base, std::int64_t storeEnd)
    {
        m_offset = begin;
        m_endOffset = end;
        m_pos = m_end = m_limit = m_released = m_mapped ? std::size_t(begin) : 0;
        m_eof = false;
        PlaceAt(base, storeEnd);

        ShareNumbers result = Numbers();
        if (m_mapped) // the share's pages were not needed before and are not after
            m_mapping->Release(m_text + begin, std::size_t(end - begin));
        return result;
    }

private:
    ShareNumbers Numbers()
    {
        ShareNumbers result;
        const char* const buffer = m_text;
        for (;;) {
            // Every number that starts before m_limit ends before it: a
            // separator lies there, and no number runs over a separator.
            // The scanner takes the plain numbers; a token it leaves is read
            // here number by number up to its end.
            while (m_pos < m_limit) {
                m_pos = NumberScanner::Scan(buffer, m_pos, m_limit, [&](float value) {
                    Store(value);
                    ++result.count;
                });
                if (m_pos == m_limit)
                    break;
                // The token ends at a separator, or at the end of the share.
                std::size_t tokenEnd = m_pos;
                while (tokenEnd < m_limit && !IsNumberSeparator(static_cast<unsigned char>(buffer[tokenEnd])))
                    ++tokenEnd;
                while (m_pos < tokenEnd) {
                    float value;
                    const std::size_t length = NumberForm::Parse(buffer + m_pos, buffer + m_end, value);
                    if (length == 0) {
                        result.stopped = true;
                        return result;
                    }
                    m_pos += length;
                    Store(value);
                    ++result.count;
                }
            }
            float value;
            const int got = Careful(value);
            if (got == 0)
                return result;
            if (got < 0) {
                result.stopped = true;
                return result;
            }
            Store(value);
            ++result.count;
        }
    }

    void PlaceAt(std::int64_t base, std::int64_t storeEnd)
    {
        m_remaining = base < storeEnd ? storeEnd - base : 0;
        if (m_remaining > 0) {
            m_dim = base % m_target.dims;
            m_point = base / m_target.dims;
            m_to = m_target.block + m_dim * m_target.points + m_point;
        }
    }

    void Store(float value)
    {
        if (m_remaining == 0)
            return;
        *m_to = value;
        --m_remaining;
        if (++m_dim == m_target.dims) {
            m_dim = 0;
            m_to = m_target.block + ++m_point;
        } else {
            m_to += m_target.points;
        }
    }

    // Keeps the unread text [m_pos, m_end), moves it to the front and appends
    // the next bytes of the share (a mapped file's window grows over them
    // instead). False when nothing could be added: at the end of the share
    // (m_eof) or with a full buffer.
    bool Refill()
    {
        if (m_eof)
            return false;
        if (m_pos > 0 && !m_mapped) {
            std::memmove(m_buffer, m_buffer + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        const std::size_t front = m_mapped ? m_pos : 0; // where the window starts
        m_limit = front;
        if (m_end - front == m_capacity)
            return false;
        const std::size_t want = Want(m_capacity - (m_end - front), m_offset, m_endOffset);
        // A read error ends the numbers like the end of the file; so does a
        // stop (the caller throws away what was read).
        std::int64_t got = 0;
        if (want != 0 && !m_meter.Stopped()) {
            if (m_mapped) {
                // The next pages are mapped in one call, those gone over let go.
                m_mapping->Populate(m_text + m_end, want);
                m_mapping->Release(m_text + m_released, m_pos - m_released);
                m_released = std::max(m_released, m_pos);
                got = std::int64_t(want);
            } else {
                got = ReadSome(m_fd, m_buffer + m_end, want, m_offset);
            }
        }
        if (got > 0) {
            m_offset += got;
            m_end += std::size_t(got);
            m_meter.Add(got);
            if (m_reports)
                m_meter.Report();
        }
        if (got <= 0 || m_offset == m_endOffset) {
            m_eof = true;
            m_limit = m_end;
            return got > 0;
        }
        for (std::size_t i = m_end; i > front; --i) {
            if (IsNumberSeparator(static_cast<unsigned char>(m_text[i - 1]))) {
                m_limit = i;
                break;
            }
        }
        return true;
    }

    // One number from m_pos on, fetching text as needed: 1 with value, 0 at
    // the end of the share, -1 at something that is not a number (a number
    // longer than the buffer included).
    int Careful(float& value)
    {
        for (;;) {
            while (m_pos < m_end && IsNumberSeparator(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
            if (m_pos < m_end)
                break;
            if (!Refill())
                return 0;
        }
        for (;;) {
            bool atEnd = false;
            const std::size_t length = NumberForm::Parse(m_text + m_pos, m_text + m_end, value, &atEnd);
            if (!atEnd || m_eof) {
                m_pos += length;
                return length != 0 ? 1 : -1;
            }
            if (!Refill() && !m_eof)
                return -1;
        }
    }

    const int m_fd;
    char* const m_buffer;     // the block buffer a file is read into
    const char* const m_text; // the text: the buffer, or the mapped file
    const FileMapping* const m_mapping;
    const bool m_mapped;
    const std::size_t m_capacity;
    const Target m_target;
    Meter& m_meter;
    const bool m_reports;

    std::int64_t m_offset = 0;    // file offset of the next byte to read
    std::int64_t m_endOffset = 0; // end of the share
    std::size_t m_pos = 0;        // next unread byte of the text
    std::size_t m_end = 0;        // end of the text read so far
    std::size_t m_limit = 0;      // just past the last separator read (m_end at the share's end)
    bool m_eof = false;           // the share's last byte is in the buffer
    std::size_t m_released = 0;   // a mapped file's pages before this are let go

    std::int64_t m_remaining = 0; // numbers that still have a place in the table
    std::int64_t m_dim = 0;
    std::int64_t m_point = 0;
    float* m_to = nullptr;
};

} // namespace

struct FeatureFileReader::Layout {
    std::int64_t dataStart = 0;   // offset of the first data line
    std::int64_t afterFirst = -1; // offset after its line end, -1 when it ends the file
    std::int64_t dims = 0;        // tokens of the first data line
    std::int64_t points = 0;      // lines from the first data line to the end
    std::int64_t fileSize = 0;    // bytes seen
    // The last header line: offsets of its first byte and of its line feed.
    std::int64_t headerStart = -1;
    std::int64_t headerEnd = -1;
    // The shares of the data: each starts a line; the first is the first data
    // line. lineEnds[j] counts the line ends between the first data line and
    // shareStarts[j], so a file of D numbers a line has number lineEnds[j] * D
    // as the share's first.
    std::vector<std::int64_t> shareStarts;
    std::vector<std::int64_t> lineEnds;
};

FeatureFileReader::MemoryFigures FeatureFileReader::CurrentMemory()
{
    MemoryFigures figures;
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        long long kib = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %lld kB", &kib) == 1 && kib >= 0)
            figures.available = std::int64_t(kib) * 1024;
    }
    if (figures.available < 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        if (pages > 0 && pageSize > 0)
            figures.available = std::int64_t(pages) * pageSize;
    }

    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= rlim_t(std::numeric_limits<std::int64_t>::max())) {
        figures.addressLimit = std::int64_t(limit.rlim_cur);
        // The first figure of statm is the pages mapped (VmSize).
        const std::int64_t pages = ReadFigure("/proc/self/statm");
        if (pages > 0 && pageSize > 0)
            figures.mapped = pages * pageSize;
    }

    // cgroup v2: the line "0::/path" names the group under /sys/fs/cgroup;
    // every group above it limits it as well.
    std::ifstream groups("/proc/self/cgroup");
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) != 0)
            continue;
        std::string path = line.substr(3);
        for (;;) {
            const std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
            const std::int64_t max = ReadFigure(dir + "/memory.max");
            const std::int64_t used = std::max<std::int64_t>(ReadFigure(dir + "/memory.current"), 0);
            if (max >= 0 && (figures.groupMax < 0 || max - used < figures.groupMax - figures.groupUsed)) {
                figures.groupMax = max;
                figures.groupUsed = used;
            }
            const std::size_t slash = path.find_last_of('/');
            if (path.size() <= 1 || slash == std::string::npos)
                break;
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
        break;
    }
    return figures;
}

std::int64_t FeatureFileReader::MemoryLimit(const MemoryFigures& figures)
{
    std::int64_t room = std::numeric_limits<std::int64_t>::max();
    bool known = false;
    auto take = [&](std::int64_t bytes) {
        room = std::min(room, std::max<std::int64_t>(bytes, 0));
        known = true;
    };
    if (figures.available >= 0)
        take(figures.available);
    if (figures.addressLimit >= 0)
        take(figures.addressLimit - std::max<std::int64_t>(figures.mapped, 0));
    if (figures.groupMax >= 0)
        take(figures.groupMax - std::max<std::int64_t>(figures.groupUsed, 0));
    return known ? room / 2 : room;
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
    return ReadFile(path, table, Options());
}

FeatureFileReader::Result FeatureFileReader::ReadFile(const std::string& path, FeatureTable& table,
                                                      const Options& options)
{
    FeatureFileReader reader;
    Result opened = reader.Open(path);
    if (!opened.Ok())
        return opened;
    return reader.Read(table, options);
}

FeatureFileReader::Result FeatureFileReader::Read(FeatureTable& table)
{
    return Read(table, Options());
}

FeatureFileReader::Result FeatureFileReader::Read(FeatureTable& table, const Options& options)
{
    table.Release();
    if (m_fd < 0)
        return Failure(Status::CannotOpen, kCannotOpen);
    switch (TableFileKind::Of(m_fd)) {
    case TableFileKind::Kind::Npy: {
        Result result = NpyReader::Read(m_fd, table, options);
        Close();
        return result;
    }
    case TableFileKind::Kind::Hdf5: {
        Result result = Hdf5Reader::Read(m_fd, options.dataset, options.firstDataset, table, options);
        Close();
        return result;
    }
    case TableFileKind::Kind::Text:
        break;
    }
    struct stat info {};
    const bool known = ::fstat(m_fd, &info) == 0;
    const std::int64_t size = known ? std::int64_t(info.st_size) : 0;
    Meter meter(options.progress, 2 * size);
    // A regular file is read through a mapping where it can be; what cannot
    // be mapped (an empty file, a size the system makes up) is read.
    std::shared_ptr<const FileMapping> mapping;
    if (options.mapFile && known && size > 0 && MappingFits(m_fd, size))
        mapping = FileMapping::Map(m_fd, 0, size, FileMapping::Source::File, kFrontMargin + kBackMargin);
    Mapped mapped;
    if (mapping) {
        mapped.bytes = reinterpret_cast<const char*>(mapping->Bytes());
        mapped.size = size;
        mapped.mapping = mapping.get();
    }
    // Whether the file was cut short under the mapping, or its size or time
    // of change moved since the read began: its bytes were not one file's.
    auto changed = [&] {
        struct stat now {};
        return (mapping && mapping->Changed()) ||
               (known && ::fstat(m_fd, &now) == 0 &&
                (now.st_size != info.st_size || now.st_mtim.tv_sec != info.st_mtim.tv_sec ||
                 now.st_mtim.tv_nsec != info.st_mtim.tv_nsec));
    };
    Result result;
    try {
        std::vector<Buffer> buffers(1);
        buffers[0].resize(std::max<std::size_t>(options.blockSize, 1) + kFrontMargin + kBackMargin);
        Layout layout;
        if (!meter.Report()) {
            // Cancelled before the first byte.
        } else if (!ScanHeader(layout, buffers[0], meter) ||
                   !CountLines(layout, options, mapped, buffers, meter)) {
            result = Failure(Status::TooFewNumbers, kTooFew);
        } else if (!meter.Stopped() && !changed()) {
            meter.MoveTo(layout.fileSize + layout.dataStart);
            result = ReadNumbers(layout, options, mapped, buffers, table, meter);
        }
        if (result.Ok() && !meter.Stopped())
            result.headerLine = ReadHeaderLine(layout);
        if (!meter.Stopped() && changed())
            result = Failure(Status::Changed, kChanged);
        // The last chance to stop: the table is complete, but not yet taken.
        if (result.Ok())
            meter.Finish();
        if (meter.Stopped()) {
            result = Result{};
            result.status = Status::Cancelled;
        }
    } catch (const std::bad_alloc&) {
        result = Failure(Status::OutOfMemory, "Not enough memory to read the feature file. Abandoning file.");
    }
    if (!result.Ok())
        table.Release();
    Close();
    return result;
}

// Skips the header lines and counts the tokens of the first data line.
// False only when the file cannot be read; a stop ends it early.
bool FeatureFileReader::ScanHeader(Layout& layout, Buffer& buffer, Meter& meter) const
{
    std::int64_t offset = 0;    // file offset of the block's first byte
    std::int64_t lineStart = 0; // offset of the line being tested
    bool lineIsHeader = false;  // a character outside the data set was seen
    bool inToken = false;
    bool pendingCr = false; // a CR that is dropped if an LF follows (CR LF = one line end)
    std::int64_t tokens = 0;

    auto tokenChar = [&](unsigned char c) {
        if (IsTokenSeparator(c)) {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++tokens;
        }
    };

    // A byte-order mark at the very start (spreadsheets write one before
    // UTF-8 text) belongs to no line; anywhere else its bytes are text.
    char* const data = BlockOf(buffer);
    {
        char mark[3];
        const std::int64_t got = ReadSome(m_fd, mark, sizeof mark, 0);
        if (got < 0)
            return false;
        if (got == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
            offset = lineStart = 3;
    }
    for (;;) {
        if (offset > 0) {
            meter.MoveTo(offset);
            if (!meter.Report())
                return true;
        }
        const std::int64_t got = ReadSome(m_fd, data, BlockSizeOf(buffer), offset);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const std::size_t n = std::size_t(got);
        std::size_t i = 0;
        while (i < n) {
            if (lineIsHeader) {
                const void* lf = std::memchr(data + i, '\n', n - i);
                if (lf == nullptr) {
                    i = n;
                    break;
                }
                i = std::size_t(static_cast<const char*>(lf) - data) + 1;
                layout.headerStart = lineStart;
                layout.headerEnd = offset + std::int64_t(i) - 1;
                lineStart = offset + std::int64_t(i);
                lineIsHeader = inToken = pendingCr = false;
                tokens = 0;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(data[i++]);
            if (c == '\n') {
                // The first data line; its CR, if any, was the line end's.
                layout.dataStart = lineStart;
                layout.afterFirst = offset + std::int64_t(i);
                layout.dims = tokens;
                meter.MoveTo(layout.afterFirst);
                return true;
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
        offset += got;
    }

    // The last line has no line end. A header line there leaves only the
    // empty line of the end of the file; anything else is the first data line.
    if (lineIsHeader) {
        tokens = 0;
        lineStart = offset;
    } else if (pendingCr) {
        tokenChar('\r');
    }
    layout.dataStart = lineStart;
    layout.afterFirst = -1;
    layout.dims = tokens;
    layout.points = 1;
    layout.fileSize = offset;
    layout.shareStarts = {lineStart};
    layout.lineEnds = {0};
    meter.MoveTo(offset);
    return true;
}

// The last header line, without its line end; empty when there is none or it
// cannot be read. A line longer than kMaxHeaderLine is never held whole: its
// names are read from the file in pieces and handed over as a line of only
// those names, which ColumnNames reads back alike (or empty when it does not
// hold one name per dimension, as such a line gives no names either).
std::string FeatureFileReader::ReadHeaderLine(const Layout& layout) const
{
    const std::int64_t length = layout.headerEnd - layout.headerStart;
    if (layout.headerStart < 0 || length <= 0)
        return {};
    if (length > std::int64_t(kMaxHeaderLine)) {
        const ColumnNames::ReadPiece read = [&](std::int64_t offset, char* to, std::size_t size) {
            return ReadSome(m_fd, to, size, layout.headerStart + offset);
        };
        // A CR before the LF is white space to the names, so it may stay.
        bool failed = false;
        const std::vector<std::string> names = ColumnNames::FromHeader(read, length, layout.dims, failed);
        return failed ? std::string() : ColumnNames::ToHeader(names);
    }
    std::string line(std::size_t(length), '\0');
    std::size_t done = 0;
    while (done < line.size()) {
        const std::int64_t n =
            ReadSome(m_fd, line.data() + done, line.size() - done, layout.headerStart + std::int64_t(done));
        if (n <= 0)
            return {};
        done += std::size_t(n);
    }
    if (line.back() == '\r')
        line.pop_back();
    return line;
}

// Counts the lines after the first data line, in stretches side by side, and
// cuts the data into shares at line starts. False when the file cannot be read.
bool FeatureFileReader::CountLines(Layout& layout, const Options& options, const Mapped& mapped,
                                   std::vector<Buffer>& buffers, Meter& meter) const
{
    if (layout.afterFirst < 0)
        return true; // the first data line ends the file
    const std::int64_t from = layout.afterFirst;
    struct stat info {};
    const std::int64_t size = mapped.bytes != nullptr     ? mapped.size
                              : ::fstat(m_fd, &info) == 0 ? std::int64_t(info.st_size)
                                                          : from;
    const std::size_t threads = options.threads != 0 ? options.threads : WorkerThreads::Available();

    std::vector<std::int64_t> cuts;
    if (!options.splits.empty()) {
        cuts = options.splits;
    } else {
        const std::int64_t shares = std::min<std::int64_t>(
            std::int64_t(threads) * kSharesPerThread, std::max<std::int64_t>(1, (size - from) / kMinShare));
        for (std::int64_t k = 1; k < shares; ++k)
            cuts.push_back(from + (size - from) / shares * k);
    }
    std::erase_if(cuts, [&](std::int64_t cut) { return cut <= from || cut >= size; });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<LineCount> counts(cuts.size() + 1);
    for (std::size_t j = 0; j < counts.size(); ++j) {
        counts[j].begin = j == 0 ? from : cuts[j - 1];
        counts[j].end = j < cuts.size() ? cuts[j] : kToEnd;
    }
    const std::size_t workers = std::min(threads, counts.size());
    while (buffers.size() < workers)
        buffers.emplace_back(buffers.front().size());
    RunShares(counts.size(), workers, meter, options.startThread, [&](std::size_t j, std::size_t worker) {
        CountLineEnds(m_fd, mapped, counts[j], BlockOf(buffers[worker]), BlockSizeOf(buffers[worker]), meter,
                      worker == 0);
    });
    if (meter.Stopped())
        return true;

    for (std::size_t j = 0; j + 1 < counts.size(); ++j) {
        // A stretch cut short means the file shrank while it was read.
        if (counts[j].failed || counts[j].bytes != counts[j].end - counts[j].begin)
            return false;
    }
    if (counts.back().failed)
        return false;
    layout.fileSize = counts.back().begin + counts.back().bytes;

    std::int64_t lineEnds = 1; // the first data line's
    unsigned char last = '\n';
    layout.shareStarts = {layout.dataStart};
    layout.lineEnds = {0};
    for (std::size_t j = 0; j < counts.size(); ++j) {
        if (j > 0) {
            // The share starts after the first line end at or after the cut's
            // byte before: right at the cut when that byte is a line end.
            // Without a line end after the cut the share is empty.
            std::int64_t start = counts[j].begin;
            std::int64_t before = lineEnds;
            if (last != '\n') {
                start = std::max(start, layout.fileSize);
                for (std::size_t m = j; m < counts.size(); ++m) {
                    if (counts[m].firstLineEnd >= 0) {
                        start = counts[m].firstLineEnd + 1;
                        ++before;
                        break;
                    }
                }
            }
            layout.shareStarts.push_back(start);
            layout.lineEnds.push_back(before);
        }
        lineEnds += counts[j].lineEnds;
        if (counts[j].bytes > 0)
            last = counts[j].lastByte;
    }
    layout.points = lineEnds + (last != '\n' ? 1 : 0);
    return true;
}

// Reads D x N numbers into the table, then counts any surplus.
FeatureFileReader::Result FeatureFileReader::ReadNumbers(const Layout& layout, const Options& options,
                                                         const Mapped& mapped, std::vector<Buffer>& buffers,
                                                         FeatureTable& table, Meter& meter) const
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
    // The header line's names are held beside the table: the line itself up
    // to kMaxHeaderLine, a longer one as at most dims names of what Clean
    // keeps, twice over (the names and the line rebuilt from them).
    const std::int64_t headerLength = layout.headerStart < 0 ? 0 : layout.headerEnd - layout.headerStart;
    const std::int64_t headerBytes =
        headerLength <= std::int64_t(kMaxHeaderLine)
            ? headerLength
            : std::min(headerLength, dims * 2 * std::int64_t(ColumnNames::kMaxBytes + 3));
    const std::int64_t limit = options.memoryLimit > 0 ? options.memoryLimit : MemoryLimit(CurrentMemory());
    if (expected > (limit - headerBytes) / std::int64_t(sizeof(float)) ||
        !table.Allocate(std::int32_t(dims), std::int32_t(points))) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Not enough memory for %" PRId64 " * %" PRId64 " numbers. Abandoning file.", dims,
                      points);
        return Failure(Status::OutOfMemory, text);
    }

    const Target target{table.MutableData(), dims, points};
    const std::size_t shares = layout.shareStarts.size();
    std::vector<std::int64_t> bases(shares);
    for (std::size_t j = 0; j < shares; ++j)
        bases[j] = layout.lineEnds[j] * dims;
    std::vector<std::int64_t> storeEnds(shares);
    for (std::size_t j = 0; j < shares; ++j)
        storeEnds[j] = j + 1 < shares ? std::min(bases[j + 1], expected) : expected;
    std::vector<ShareNumbers> found(shares);
    auto parse = [&](std::size_t j, std::size_t worker) {
        const std::int64_t end = j + 1 < shares ? layout.shareStarts[j + 1] : layout.fileSize;
        ShareParser parser(m_fd, mapped, BlockOf(buffers[worker]), BlockSizeOf(buffers[worker]), target,
                           meter, worker == 0);
        found[j] = parser.Parse(layout.shareStarts[j], end, bases[j], storeEnds[j]);
    };
    const std::size_t workers = std::min(buffers.size(), shares);
    RunShares(shares, workers, meter, options.startThread, parse);
    if (meter.Stopped())
        return Result{}; // Read makes it Cancelled

    // The sequence ends in the first share that stopped at a non-number. When
    // a share's numbers did not start where its lines said, ran past the next
    // share's place, or a share after the end stored any, parse again from
    // the true places.
    std::size_t last = shares - 1;
    for (std::size_t j = 0; j < shares; ++j) {
        if (found[j].stopped) {
            last = j;
            break;
        }
    }
    std::vector<std::int64_t> places(last + 1);
    bool misplaced = false;
    std::int64_t count = 0;
    for (std::size_t j = 0; j < shares; ++j) {
        const bool stored = found[j].count > 0 && bases[j] < expected;
        if (j <= last) {
            places[j] = count;
            const std::int64_t room = std::max<std::int64_t>(0, storeEnds[j] - bases[j]);
            if (found[j].count > 0) {
                misplaced = misplaced || (bases[j] != count && (stored || count < expected));
                misplaced = misplaced || (found[j].count > room && count + room < expected);
            }
            count += found[j].count;
        } else {
            misplaced = misplaced || stored;
        }
    }
    if (misplaced) {
        bases.assign(places.begin(), places.end());
        storeEnds.resize(last + 1);
        for (std::size_t j = 0; j <= last; ++j)
            storeEnds[j] = std::min(places[j] + found[j].count, expected);
        found.resize(last + 1);
        RunShares(last + 1, std::min(workers, last + 1), meter, options.startThread, parse);
        if (meter.Stopped())
            return Result{};
        count = 0;
        for (const ShareNumbers& share : found)
            count += share.count;
    }

    if (count < expected)
        return Failure(Status::TooFewNumbers, kTooFew);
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
