#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// How large an AVI file may grow. The defaults are those of real media; tests
// shrink them to reach the segment change and the full-disk path with small files.
struct AviWriterLimits {
    // Largest RIFF chunk: the first ('AVI ') and every further ('AVIX') one. Old
    // players read only the first RIFF chunk and accept 1 GB there.
    std::uint64_t riffBytes = std::uint64_t(1) << 30;
    // Room on the medium: a write that would take the file past it writes what
    // fits and fails, as on a full disk.
    std::uint64_t diskBytes = std::numeric_limits<std::uint64_t>::max();
    // Capacity of the super index: one entry per RIFF chunk.
    int superIndexEntries = 256;
};

// What the file says about its one video stream.
struct AviVideoStreamHeader {
    std::uint32_t fccHandler = 0;
    std::uint32_t scale = 1;
    std::uint32_t rate = 25;
    std::uint32_t suggestedBufferSize = 0;
    std::int32_t width = 0; // frame rectangle (0, 0, width, height)
    std::int32_t height = 0;
    std::vector<std::uint8_t> format; // the 'strf' block: BITMAPINFOHEADER and colour table
    std::uint32_t chunkId = 0;        // "00db" or "00dc"
};

// Writes an AVI file with one video stream: RIFF 'AVI ' with 'hdrl' (main header,
// stream header, format, OpenDML super index and 'odml' header), 'movi' with one
// chunk per frame and a standard index 'ix00', then the classic 'idx1'. Past the
// RIFF limit it continues in further RIFF 'AVIX' chunks, each with its own 'movi'
// and 'ix00', listed in the super index; sizes never pass 32 bits. Close (or the
// destructor) completes every size, count and index with the frames written so
// far, also after a failed write: a failed frame leaves no trace in the file.
class AviWriter {
public:
    explicit AviWriter(AviWriterLimits limits = {});
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates (or empties) the file and writes it in place, holding an
    // exclusive advisory lock (flock) on it until Close, so that no other
    // writer that respects the lock (another recording, SafeFileWriter's
    // commit) writes or replaces it meanwhile. The lock is taken before the
    // file is emptied; a file locked by another writer is refused (EWOULDBLOCK)
    // and left as it was. False with Error() set when it cannot be opened,
    // locked or emptied.
    bool Open(const std::string& path);
    // Writes on fd, which the caller opened, locked and owns (SafeFileWriter's
    // descriptor): from offset 0 of a file taken to be empty or to be cut by
    // Close. Close completes the file and leaves fd open, its offset at the
    // end of the movie.
    bool Attach(int fd);
    bool IsOpen() const { return m_fd >= 0; }

    // The stream's description; taken at the first frame or on Close.
    void SetStream(const AviVideoStreamHeader& stream) { m_stream = stream; }

    // Appends one frame as the next sample. False when the write failed or the
    // file cannot take it (frame larger than a RIFF chunk, super index full); the
    // writer then takes no further frames.
    bool WriteFrame(const std::uint8_t* data, std::size_t size, bool keyFrame);

    // Completes and closes the file. False when the indexes could not be written
    // in full (the file is then left readable without them) or a write failed before.
    bool Close();

    std::uint32_t FramesWritten() const { return m_totalFrames; }
    bool Failed() const { return m_failed; }
    // The errno of the first failure (ENOSPC for a full disk, EFBIG for a
    // frame or a file past the format's limits); 0 when none.
    int Error() const { return m_error; }

private:
    struct IndexEntry {
        std::uint64_t dataPos; // position of the chunk's data
        std::uint32_t size;
        bool keyFrame;
    };
    struct SegmentIndex {
        std::uint64_t indexPos; // position of the segment's 'ix00' chunk
        std::uint32_t indexSize;
        std::uint32_t frames;
    };

    void Reset(int fd, bool ownsFd);
    bool Note(int error);
    // Closes an owned descriptor, or leaves an attached one at the end of the movie.
    bool Release();
    bool Put(const void* data, std::size_t size);
    bool PutAt(std::uint64_t pos, const void* data, std::size_t size);
    bool Put32(std::uint32_t value);
    bool PutAt32(std::uint64_t pos, std::uint32_t value);
    bool PutFourCC(const char* fourcc);

    bool WriteHeader();
    bool BeginSegment();
    bool EndSegment();
    bool EndSegmentWithoutIndex();
    bool PatchHeader();
    std::uint64_t SegmentCloseBytes(std::size_t frames) const;

    AviWriterLimits m_limits;
    AviVideoStreamHeader m_stream;
    int m_fd = -1;
    bool m_ownsFd = true;
    int m_error = 0;
    bool m_failed = false;
    bool m_headerWritten = false; // with the first frame list begun
    std::uint64_t m_pos = 0;      // where the next byte goes
    std::uint64_t m_goodEnd = 0;  // end of the last complete chunk

    // Positions of the fields completed on close.
    std::uint64_t m_avihPos = 0;
    std::uint64_t m_strhPos = 0;
    std::uint64_t m_indxPos = 0;
    std::uint64_t m_dmlhPos = 0;

    // The RIFF chunk being written.
    std::uint64_t m_riffPos = 0;
    std::uint64_t m_moviPos = 0; // the 'LIST' of its 'movi'
    bool m_firstSegment = true;
    bool m_segmentOpen = false;
    std::vector<IndexEntry> m_segmentEntries;

    std::vector<IndexEntry> m_firstEntries; // for 'idx1'
    std::vector<SegmentIndex> m_segments;
    bool m_hasIdx1 = false;
    std::uint32_t m_totalFrames = 0;
    std::uint32_t m_largestChunk = 0;
};
