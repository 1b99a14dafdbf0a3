/*
 * Writes an AVI movie to a file descriptor as a chain of RIFF chunks, each kept within the size
 * limit. The first frame writes the headers, with zeros where totals will go, and begins a frame
 * list; later frames are appended, and one that does not fit ends the current segment with its
 * indexes and begins another. Close ends the last segment and patches the totals into the headers.
 * m_pos is where the next bytes go and m_goodEnd where the last complete piece ends; after a
 * failure the file is cut back to the latter. The stream description must be set before the first
 * frame.
 */
#include "movie/AviWriter.h"

#include "data/LittleEndianBytes.h"
#include "movie/AviTypes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t AVIF_HASINDEX = 0x10;
constexpr std::uint8_t AVI_INDEX_OF_INDEXES = 0;
constexpr std::uint8_t AVI_INDEX_OF_CHUNKS = 1;
constexpr std::uint32_t kNotKeyFrame = 0x80000000u; // bit 31 of an 'ix00' size
constexpr std::size_t kMainHeaderSize = 56;
constexpr std::size_t kStreamHeaderSize = 56;
constexpr std::size_t kSuperIndexHeader = 24;
constexpr std::size_t kSuperIndexEntry = 16;
constexpr std::size_t kStdIndexHeader = 24;
constexpr std::size_t kStdIndexEntry = 8;
constexpr std::size_t kIdx1Entry = 16;
constexpr std::size_t kDmlhSize = 248;

// Takes the lowest byte first, undoing MakeFourCC, whatever the machine's byte order.
std::string ChunkIdText(std::uint32_t id)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char((id >> (8 * i)) & 0xFF);
    return s;
}

} // namespace

AviWriter::AviWriter(AviWriterLimits limits) : m_limits(limits)
{
    // Every RIFF chunk's size and every offset inside it must fit 32 bits.
    m_limits.riffBytes = std::min<std::uint64_t>(m_limits.riffBytes, 0xFFFFFFFFu);
}

// Completes an open file, but the result is lost; a caller that needs it calls Close first.
AviWriter::~AviWriter()
{
    if (IsOpen())
        Close();
}

bool AviWriter::Open(const std::string& path)
{
    if (IsOpen())
        Close();
    // Note keeps the first error only, so the old one must go before anything here can fail.
    m_error = 0;
    // Opened without O_TRUNC: a file another recording holds must not be
    // emptied under it. Whoever held the lock may have renamed a new file over
    // the name meanwhile (SafeFileWriter's commit); the lock is then on a file
    // no longer named so, and the name is opened again.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return Note(errno);
        // A lock held elsewhere fails at once instead of waiting, and is not tried again. The
        // error is saved first because close may change errno.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return Note(error);
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            ::close(fd);
            return Note(error);
        }
        // Device and inode tell whether the name still means the locked file. If the name is gone,
        // the next attempt creates it anew.
        if (::stat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
            named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        // Devices are written as they are; only a regular file is emptied.
        if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            return Note(error);
        }
        Reset(fd, true);
        return true;
    }
    return Note(EBUSY);
}

// Writes into a descriptor the caller keeps owning: it is neither locked nor emptied here and
// stays open afterwards. Writing still starts at offset 0, and Close cuts the file to the movie's
// length.
bool AviWriter::Attach(int fd)
{
    if (IsOpen())
        Close();
    m_error = 0;
    if (fd < 0)
        return Note(EBADF);
    Reset(fd, false);
    return true;
}

// Puts back the state of one recording; the limits and the stream description are kept.
void AviWriter::Reset(int fd, bool ownsFd)
{
    m_fd = fd;
    m_ownsFd = ownsFd;
    m_error = 0;
    m_failed = false;
    m_headerWritten = false;
    m_pos = m_goodEnd = 0;
    m_firstSegment = true;
    m_segmentOpen = false;
    m_segmentEntries.clear();
    m_firstEntries.clear();
    m_segments.clear();
    m_hasIdx1 = false;
    m_totalFrames = 0;
    m_largestChunk = 0;
}

// Keeps the first error, since later ones are mostly its consequences, and returns false so that
// callers can return it directly. An error of 0 becomes EIO.
bool AviWriter::Note(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    return false;
}

// Writes at a given place without moving m_pos, which is what patching needs. Past diskBytes it
// acts like a full disk, writing what fits and then failing: with a limit of 1000, 20 bytes at 990
// leave 10 written and ENOSPC.
bool AviWriter::PutAt(std::uint64_t pos, const void* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    std::size_t allowed = size;
    bool full = false;
    if (pos + size > m_limits.diskBytes) {
        allowed = pos < m_limits.diskBytes ? std::size_t(m_limits.diskBytes - pos) : 0;
        full = true;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < allowed) {
        // pwrite may take fewer bytes than asked, so the rest is tried again from where it
        // stopped.
        const ssize_t n = ::pwrite(m_fd, p + done, allowed - done, off_t(pos + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Note(errno);
        }
        if (n == 0)
            return Note(ENOSPC); // a write that takes nothing makes no progress
        done += std::size_t(n);
    }
    if (full)
        return Note(ENOSPC);
    return true;
}

// Appends at m_pos, which moves only when all the bytes are written; a part left behind is
// overwritten or cut off later.
bool AviWriter::Put(const void* data, std::size_t size)
{
    const bool ok = PutAt(m_pos, data, size);
    if (ok)
        m_pos += size;
    return ok;
}

bool AviWriter::PutAt32(std::uint64_t pos, std::uint32_t value)
{
    std::uint8_t b[4];
    LittleEndianBytes::Put32(b, value);
    return PutAt(pos, b, 4);
}

bool AviWriter::Put32(std::uint32_t value)
{
    std::uint8_t b[4];
    LittleEndianBytes::Put32(b, value);
    return Put(b, 4);
}

bool AviWriter::PutFourCC(const char* fourcc)
{
    return Put(fourcc, 4);
}

// Builds the headers in memory and writes them in one go. The positions noted on the way are file
// offsets, since the block starts at 0; PatchHeader fills in the totals through them.
bool AviWriter::WriteHeader()
{
    const AviVideoStreamHeader& s = m_stream;
    // Rounded to the nearest microsecond: scale 1001 and rate 30000 give 33366.67, stored as
    // 33367.
    const std::uint32_t usPerFrame = s.rate == 0 ? 0 : std::uint32_t((1000000.0 * s.scale) / s.rate + 0.5);

    LittleEndianBytes h;
    h.FourCC("RIFF");
    h.U32(0);
    h.FourCC("AVI ");
    h.FourCC("LIST");
    // List sizes are known only once their contents are built, so the place is noted and patched
    // below. A size does not count its own 4 bytes.
    const std::size_t hdrlSize = h.Size();
    h.U32(0);
    h.FourCC("hdrl");

    h.FourCC("avih");
    h.U32(kMainHeaderSize);
    m_avihPos = h.Size();
    h.U32(usPerFrame);
    h.U32(0); // max bytes per second: completed on close
    h.U32(0); // padding granularity
    h.U32(AVIF_HASINDEX);
    h.U32(0); // frames in the first RIFF chunk: completed on close
    h.U32(0); // initial frames
    h.U32(1); // streams
    h.U32(s.suggestedBufferSize);
    h.U32(std::uint32_t(s.width));
    h.U32(std::uint32_t(s.height));
    h.Zeros(16);

    h.FourCC("LIST");
    const std::size_t strlSize = h.Size();
    h.U32(0);
    h.FourCC("strl");

    h.FourCC("strh");
    h.U32(kStreamHeaderSize);
    m_strhPos = h.Size();
    h.FourCC("vids");
    h.U32(s.fccHandler);
    h.U32(0); // flags
    h.U16(0); // priority
    h.U16(0); // language
    h.U32(0); // initial frames
    h.U32(s.scale);
    h.U32(s.rate);
    h.U32(0); // start
    h.U32(0); // length: completed on close
    h.U32(s.suggestedBufferSize);
    h.U32(0); // quality
    h.U32(0); // sample size: frames vary in size
    h.U16(0);
    h.U16(0);
    h.U16(std::uint16_t(s.width));
    h.U16(std::uint16_t(s.height));

    h.FourCC("strf");
    h.U32(std::uint32_t(s.format.size()));
    h.Raw(s.format);
    // Chunks start at even offsets; the padding byte is not counted in the chunk's size.
    if (s.format.size() % 2 != 0)
        h.U8(0);

    // Room for all the entries is reserved now, because the frames follow directly and the index
    // cannot grow later.
    const std::size_t entries = std::size_t(std::max(m_limits.superIndexEntries, 1));
    h.FourCC("indx");
    h.U32(std::uint32_t(kSuperIndexHeader + kSuperIndexEntry * entries));
    m_indxPos = h.Size();
    h.U16(4); // longs per entry
    h.U8(0);
    h.U8(AVI_INDEX_OF_INDEXES);
    h.U32(0); // entries in use: completed on close
    h.U32(s.chunkId);
    h.Zeros(12);
    h.Zeros(kSuperIndexEntry * entries);
    h.PatchU32(strlSize, std::uint32_t(h.Size() - strlSize - 4));

    h.FourCC("LIST");
    h.U32(4 + 8 + kDmlhSize);
    h.FourCC("odml");
    h.FourCC("dmlh");
    h.U32(kDmlhSize);
    m_dmlhPos = h.Size();
    h.Zeros(kDmlhSize);
    h.PatchU32(hdrlSize, std::uint32_t(h.Size() - hdrlSize - 4));

    // Starts again from 0, as Close calls this a second time when the first attempt failed.
    m_pos = 0;
    m_riffPos = 0;
    // The headers count as written only with the first frame list begun: headers
    // without it make a file no player reads, which Close must not leave behind.
    if (!Put(h.Data().data(), h.Size()) || !BeginSegment())
        return false;
    m_headerWritten = true;
    return true;
}

// Begins a frame list, and for a further segment an AVIX RIFF chunk round it; the first one's RIFF
// header comes from WriteHeader. On failure both positions go back to where the segment would have
// begun.
bool AviWriter::BeginSegment()
{
    const std::uint64_t start = m_pos;
    m_segmentEntries.clear();
    if (!m_firstSegment) {
        m_riffPos = m_pos;
        if (!PutFourCC("RIFF") || !Put32(0) || !PutFourCC("AVIX")) {
            m_pos = m_goodEnd = start;
            return false;
        }
    }
    // Points at 'LIST', so the size is at +4, 'movi' at +8 and the first frame's chunk at +12.
    m_moviPos = m_pos;
    if (!PutFourCC("LIST") || !Put32(0) || !PutFourCC("movi")) {
        m_pos = m_goodEnd = start;
        return false;
    }
    m_goodEnd = m_pos;
    m_segmentOpen = true;
    return true;
}

// The bytes EndSegment will add for this many frames. For 100 frames that is 32 + 800 = 832, and
// in the first segment another 8 + 1600 for 'idx1', 2440 in all.
std::uint64_t AviWriter::SegmentCloseBytes(std::size_t frames) const
{
    std::uint64_t bytes = 8 + kStdIndexHeader + kStdIndexEntry * frames;
    if (m_firstSegment)
        bytes += 8 + kIdx1Entry * frames;
    return bytes;
}

// Appends the segment's indexes and fills in its two sizes. On failure m_pos goes back and the
// segment stays open, so Close can try again with fewer frames.
bool AviWriter::EndSegment()
{
    const std::uint64_t start = m_pos;
    const std::size_t n = m_segmentEntries.size();
    SegmentIndex segment{start, 0, std::uint32_t(n)};
    bool ok = true;
    if (n > 0) {
        LittleEndianBytes ix;
        ix.FourCC("ix00");
        ix.U32(std::uint32_t(kStdIndexHeader + kStdIndexEntry * n));
        ix.U16(2); // longs per entry
        ix.U8(0);
        ix.U8(AVI_INDEX_OF_CHUNKS);
        ix.U32(std::uint32_t(n));
        ix.U32(m_stream.chunkId);
        ix.U64(m_moviPos); // base of the entries' offsets
        ix.U32(0);
        for (const IndexEntry& e : m_segmentEntries) {
            // Counts from 'LIST' to the frame's data, past the chunk header: 12 + 8 = 20 for the
            // first frame.
            ix.U32(std::uint32_t(e.dataPos - m_moviPos));
            ix.U32(e.size | (e.keyFrame ? 0 : kNotKeyFrame));
        }
        segment.indexSize = std::uint32_t(ix.Size());
        ok = Put(ix.Data().data(), ix.Size());
    }
    // Taken after 'ix00', which lies inside the frame list, and before 'idx1', which lies outside
    // it. The 8 bytes of id and size do not count.
    ok = ok && PutAt32(m_moviPos + 4, std::uint32_t(m_pos - m_moviPos - 8));
    if (ok && m_firstSegment) {
        LittleEndianBytes idx;
        idx.FourCC("idx1");
        idx.U32(std::uint32_t(kIdx1Entry * m_firstEntries.size()));
        const std::uint64_t moviFourCC = m_moviPos + 8;
        for (const IndexEntry& e : m_firstEntries) {
            idx.U32(m_stream.chunkId);
            idx.U32(e.keyFrame ? AVIIF_KEYFRAME : 0);
            // Counts from 'movi' to the chunk's header, unlike 'ix00': 4 for the first frame.
            idx.U32(std::uint32_t(e.dataPos - 8 - moviFourCC));
            idx.U32(e.size);
        }
        ok = Put(idx.Data().data(), idx.Size());
    }
    ok = ok && PutAt32(m_riffPos + 4, std::uint32_t(m_pos - m_riffPos - 8));
    if (!ok) {
        m_pos = start;
        return false;
    }
    if (m_firstSegment)
        m_hasIdx1 = true;
    // A segment without frames has no 'ix00', so the super index gets no entry for it.
    if (n > 0)
        m_segments.push_back(segment);
    m_goodEnd = m_pos;
    m_segmentOpen = false;
    return true;
}

// The last resort when no index fits: it only patches sizes inside bytes already written, so it
// needs no more room. The second patch is made even if the first fails.
bool AviWriter::EndSegmentWithoutIndex()
{
    m_pos = m_goodEnd;
    bool ok = PutAt32(m_moviPos + 4, std::uint32_t(m_pos - m_moviPos - 8));
    ok = PutAt32(m_riffPos + 4, std::uint32_t(m_pos - m_riffPos - 8)) && ok;
    m_segmentOpen = false;
    return ok;
}

// Appends one frame, starting a new segment when needed. A failure is final: every later frame is
// refused until another file is opened or attached.
bool AviWriter::WriteFrame(const std::uint8_t* data, std::size_t size, bool keyFrame)
{
    if (!IsOpen() || m_failed)
        return false;
    if (size > 0xFFFFFFF0u) { // a chunk size is 32 bits
        m_failed = true;
        return Note(EFBIG);
    }
    if (!m_headerWritten && !WriteHeader()) {
        m_failed = true;
        return false;
    }
    // The chunk takes its header and the padding too: a frame of 101 bytes needs 8 + 102 = 110.
    const std::uint64_t padded = size + (size % 2);
    const std::uint64_t need = 8 + padded;
    // Counts the indexes as they will be with this frame, so that ending the segment later cannot
    // pass the limit.
    auto fits = [&] {
        return (m_pos + need - m_riffPos) + SegmentCloseBytes(m_segmentEntries.size() + 1) <=
               m_limits.riffBytes;
    };
    if (!fits()) {
        // A new RIFF chunk takes a super index entry besides the current one's.
        const bool roomInIndex = int(m_segments.size()) + 2 <= m_limits.superIndexEntries;
        // The 2 stands for the current segment and the new one: with 4 entries, 2 finished
        // segments leave room for a fourth, and 3 leave none. A segment still empty is not ended
        // for another.
        if (m_segmentEntries.empty() || !roomInIndex) {
            m_failed = true;
            return Note(EFBIG);
        }
        if (!EndSegment()) {
            m_failed = true;
            return false;
        }
        // Changed only between the two calls: EndSegment needs it true to write 'idx1',
        // BeginSegment false to write an AVIX chunk.
        m_firstSegment = false;
        // A frame too large even for an empty segment is refused here.
        if (!BeginSegment() || !fits()) {
            m_failed = true;
            return Note(EFBIG);
        }
    }

    const std::uint64_t chunkPos = m_pos;
    const std::string id = ChunkIdText(m_stream.chunkId);
    const std::uint8_t pad = 0;
    if (!PutFourCC(id.c_str()) || !Put32(std::uint32_t(size)) || !Put(data, size) ||
        (size % 2 != 0 && !Put(&pad, 1))) {
        m_pos = m_goodEnd;
        m_failed = true;
        return false;
    }
    // Recorded only after all its bytes are written, so the indexes do not list a torn frame. The
    // position skips the 8-byte chunk header.
    const IndexEntry entry{chunkPos + 8, std::uint32_t(size), keyFrame};
    m_segmentEntries.push_back(entry);
    // A separate list, because PatchHeader needs the first segment's frame count after
    // m_segmentEntries has been cleared.
    if (m_firstSegment)
        m_firstEntries.push_back(entry);
    ++m_totalFrames;
    m_largestChunk = std::max(m_largestChunk, std::uint32_t(size));
    m_goodEnd = m_pos;
    return true;
}

// Fills in what was unknown when the headers were written. Each patch is tried even if an earlier
// one failed, to leave the headers as complete as possible.
bool AviWriter::PatchHeader()
{
    const AviVideoStreamHeader& s = m_stream;
    const std::uint32_t suggested = std::max(s.suggestedBufferSize, m_largestChunk);
    // An upper estimate, as if every frame were the largest: 50000 bytes at rate 30, scale 1 give
    // 1500000. It is capped at 32 bits.
    const std::uint32_t bytesPerSec =
        s.scale == 0 ? 0
                     : std::uint32_t(std::min<std::uint64_t>(std::uint64_t(m_largestChunk) * s.rate / s.scale,
                                                             0xFFFFFFFFu));
    bool ok = PutAt32(m_avihPos + 4, bytesPerSec);
    ok = PutAt32(m_avihPos + 12, m_hasIdx1 ? AVIF_HASINDEX : 0) && ok;
    // The main header counts the first RIFF chunk's frames only; the stream header and 'dmlh' get
    // the total.
    ok = PutAt32(m_avihPos + 16, std::uint32_t(m_firstEntries.size())) && ok;
    ok = PutAt32(m_avihPos + 28, suggested) && ok;
    ok = PutAt32(m_strhPos + 32, m_totalFrames) && ok;
    ok = PutAt32(m_strhPos + 36, suggested) && ok;

    LittleEndianBytes indx;
    for (const SegmentIndex& seg : m_segments) {
        indx.U64(seg.indexPos);
        indx.U32(seg.indexSize);
        indx.U32(seg.frames);
    }
    // The entries fit the reserved room, since WriteFrame begins no segment beyond it.
    ok = PutAt32(m_indxPos + 4, std::uint32_t(m_segments.size())) && ok;
    if (indx.Size() > 0)
        ok = PutAt(m_indxPos + kSuperIndexHeader, indx.Data().data(), indx.Size()) && ok;
    ok = PutAt32(m_dmlhPos, m_totalFrames) && ok;
    return ok;
}

// Completes the file and gives up the descriptor. It returns false after any failed frame, even if
// the file is whole up to that point.
bool AviWriter::Close()
{
    if (!IsOpen())
        return !m_failed;
    bool ok = !m_failed;
    if (!m_headerWritten && !WriteHeader()) {
        // Not even the headers and the frame list's start fit: leave an empty
        // file rather than a torn one.
        (void)!::ftruncate(m_fd, 0);
        Release();
        m_failed = true;
        return false;
    }
    // A failed frame may have left part of its bytes behind the last good chunk.
    m_pos = m_goodEnd;
    (void)!::ftruncate(m_fd, off_t(m_pos));
    // Each failed round drops one frame, which frees its chunk and its index entries, until the
    // indexes fit or no frame is left.
    while (m_segmentOpen && !EndSegment()) {
        ok = false;
        if (!m_segmentEntries.empty()) {
            // No room for the index: give up the last frame to make some.
            const IndexEntry last = m_segmentEntries.back();
            m_segmentEntries.pop_back();
            if (m_firstSegment)
                m_firstEntries.pop_back();
            --m_totalFrames;
            // Back to the dropped frame's chunk header, 8 bytes before its data; cutting the file
            // there frees the space.
            m_pos = m_goodEnd = last.dataPos - 8;
            (void)!::ftruncate(m_fd, off_t(m_pos));
            continue;
        }
        if (!m_firstSegment) {
            // An empty further RIFF chunk: drop it; the one before is complete.
            m_pos = m_goodEnd = m_riffPos;
            break;
        }
        EndSegmentWithoutIndex();
        break;
    }
    // Patched only now, since the loop may have lowered the frame counts.
    ok = PatchHeader() && ok;
    (void)!::ftruncate(m_fd, off_t(m_pos));
    // Release comes first in the expression, so that the descriptor is given up even when ok is
    // already false.
    return Release() && ok;
}

// Closes an owned descriptor. A borrowed one is left open with its offset at the movie's end,
// which pwrite has not moved; one that cannot seek is no error.
bool AviWriter::Release()
{
    bool ok = true;
    if (m_ownsFd) {
        // Closing drops the lock too.
        if (::close(m_fd) != 0)
            ok = Note(errno);
    } else if (::lseek(m_fd, off_t(m_pos), SEEK_SET) < 0 && errno != ESPIPE) {
        ok = Note(errno);
    }
    m_fd = -1;
    return ok;
}
