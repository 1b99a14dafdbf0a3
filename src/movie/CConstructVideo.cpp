/*
 * Turns 8-bit frames into an AVI by checking and optionally run-length encoding them, then passing
 * them to m_writer, which lays out the file. CreateAt opens the target, settles the compressor and
 * hands over the stream description; only then does m_bReady let WriteFrame accept samples,
 * strictly in order. Close fixes the result in m_completion, which also bars the object from
 * starting a second movie. For a movie written Whole, Commit must follow to put the temporary file
 * in place.
 */
#include "movie/CConstructVideo.h"

#include "data/LittleEndianBytes.h"
#include "movie/Rle8Codec.h"

#include <chrono>
#include <cstring>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t Stride(std::int32_t width)
{
    // Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8. The width must not be
    // negative, as the cast would wrap it.
    return (std::uint64_t(width) + 3) & ~std::uint64_t(3);
}

// A frame the file can describe: an uncompressed bottom-up 8-bit picture of
// the movie's size with 1 to 256 colours, its rows filled to 4 bytes.
bool IsMovieFrame(const BITMAPINFOHEADER& h, int width, int height)
{
    // The sign checks come before Stride, which relies on them, and the product is taken in 64
    // bits so it cannot wrap. A 5 x 3 frame needs biSizeImage 8 x 3 = 24.
    return h.biSize == BITMAPINFOHEADER::kSize && h.biBitCount == 8 && h.biCompression == BI_RGB &&
           h.biWidth > 0 && h.biHeight > 0 && h.biWidth == width && h.biHeight == height &&
           h.biClrUsed >= 1 && h.biClrUsed <= 256 &&
           Stride(h.biWidth) * std::uint64_t(h.biHeight) == h.biSizeImage;
}

} // namespace

CConstructVideo::CConstructVideo(AviWriterLimits limits) : m_writer(limits)
{
}

CConstructVideo::~CConstructVideo()
{
    // Must happen here in the body: m_whole is declared after m_writer and so destroyed first,
    // while the writer may still need its descriptor to complete the file.
    Close();
}

CConstructVideo::Status CConstructVideo::Create(const BitmapInfo256& format, int framesPerSecond, int width,
                                                int height)
{
    std::string path = m_strFolder;
    if (!CPlatform::Get().GetSaveFileName(kFilter, ".avi", path))
        return Status::Cancelled;
    const Status status = CreateAt(path, std::nullopt, format, framesPerSecond, width, height);
    // The message does not say which step failed.
    if (status != Status::Ready)
        CPlatform::Get().MessageBox(kCreateFailed, MessageIcon::None, MessageButtons::Ok);
    return status;
}

CConstructVideo::Status CConstructVideo::CreateAt(const std::string& path,
                                                  std::optional<VideoCompressor> compressor,
                                                  const BitmapInfo256& format, int framesPerSecond, int width,
                                                  int height, Writing writing)
{
    m_strFile = path;
    m_writing = writing;
    if (m_bReady || m_completion)
        return Status::CannotOpen;
    // Whole lends m_whole's descriptor to the writer, so closing the writer leaves it open for
    // Commit.
    if (writing == Writing::Whole) {
        if (!m_whole.Begin(path, SafeFileWriter::Lock::WaitForWriters) ||
            !m_writer.Attach(m_whole.Descriptor()))
            return Status::CannotOpen;
    } else if (!m_writer.Open(path)) {
        return Status::CannotOpen;
    }

    // The description so far goes to the file at once: a file given up before
    // its format is still a movie, one without frames.
    const BITMAPINFOHEADER& header = format.bmiHeader;
    m_stream = AviVideoStreamHeader{};
    m_stream.scale = 1;
    m_stream.rate = std::uint32_t(framesPerSecond);
    m_stream.suggestedBufferSize = header.biSizeImage;
    m_stream.width = width;
    m_stream.height = height;
    m_writer.SetStream(m_stream);
    if (framesPerSecond <= 0)
        return Status::BadFormat;

    if (compressor) {
        m_compressor = *compressor;
    } else {
        m_compressor = VideoCompressor::FullFrames;
        if (!CPlatform::Get().ChooseVideoCompressor(m_compressor))
            return Status::CompressorCancelled;
    }

    if (!IsMovieFrame(header, width, height))
        return Status::BadFormat;
    // Keeps the uncompressed header, because WriteFrame checks incoming frames against its
    // biSizeImage even when the file stores RLE8.
    m_header = header;
    // The file's format block: the header as the frames are stored, then the
    // colour table.
    BITMAPINFOHEADER stored = header;
    if (m_compressor == VideoCompressor::Rle8) {
        stored.biCompression = BI_RLE8;
        m_stream.fccHandler = kHandlerRle8;
        m_stream.chunkId = kChunkCompressed;
    } else {
        m_stream.chunkId = kChunkUncompressed;
    }
    LittleEndianBytes block;
    block.Reserve(BITMAPINFOHEADER::kSize + 4 * std::size_t(header.biClrUsed));
    stored.Write(block);
    block.Raw(reinterpret_cast<const std::uint8_t*>(format.bmiColors), 4 * std::size_t(header.biClrUsed));
    m_stream.format = block.Take();
    // Replaces the partial description given above; this works because the writer reads it only at
    // the first frame or on Close.
    m_writer.SetStream(m_stream);
    m_bReady = true;
    return Status::Ready;
}

void CConstructVideo::Encode(const std::uint8_t* pixels)
{
    const int width = m_header.biWidth;
    const int height = m_header.biHeight;
    const std::size_t stride = std::size_t(Stride(width));
    const auto start = Clock::now();
    const std::uint8_t* rows = pixels;
    // The encoder is told only width and height, so fill bytes must go first: a 5 x 3 frame
    // shrinks from 24 bytes to 15.
    if (stride != std::size_t(width)) {
        m_packed.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(m_packed.data() + std::size_t(y) * width, pixels + std::size_t(y) * stride,
                        std::size_t(width));
        rows = m_packed.data();
    }
    m_encoded.clear();
    Rle8Codec::Encode(rows, width, height, m_encoded);
    m_lastFrame.encoding = SecondsSince(start);
}

CConstructVideo::FrameStatus CConstructVideo::WriteFrame(int sample, const std::uint8_t* pixels,
                                                         std::size_t bytes)
{
    if (!m_bReady || sample != m_nNextSample || bytes != m_header.biSizeImage || pixels == nullptr)
        return FrameStatus::Refused;
    m_lastFrame = FrameTimes{};
    const std::uint8_t* data = pixels;
    std::size_t size = bytes;
    // The encoder's buffers grow with the frame: without memory for them the
    // frame is not written, and the file keeps the frames before it.
    if (m_compressor == VideoCompressor::Rle8) {
        try {
            Encode(pixels);
        } catch (const std::bad_alloc&) {
            // Assigning empty vectors gives the memory back, which clear() would not.
            // m_nNextSample stays put, so the same sample may be offered again.
            m_encoded = std::vector<std::uint8_t>();
            m_packed = std::vector<std::uint8_t>();
            return FrameStatus::NoMemory;
        }
        data = m_encoded.data();
        size = m_encoded.size();
    }
    const auto start = Clock::now();
    const bool written = m_writer.WriteFrame(data, size, true);
    m_lastFrame.writing = SecondsSince(start);
    if (!written)
        return FrameStatus::Failed;
    ++m_nNextSample;
    return FrameStatus::Written;
}

CConstructVideo::Completion CConstructVideo::Close()
{
    if (!m_completion) {
        // Read before closing, since Close can itself set the flag. The writer's Close also
        // returns false for an earlier failed write, which must not count as incomplete here.
        const bool failedBefore = m_writer.Failed();
        const bool closed = m_writer.Close();
        m_completion = Completion{closed || failedBefore, m_writer.FramesWritten()};
        m_bReady = false;
    }
    return *m_completion;
}

bool CConstructVideo::Commit()
{
    // Close leaves earlier frame failures out of complete, so they are checked separately: a movie
    // missing a frame must not replace the old file.
    const bool failedBefore = m_writer.Failed();
    const Completion completion = Close();
    if (m_writing == Writing::InPlace)
        return completion.complete;
    if (failedBefore || !completion.complete || !m_whole.Commit()) {
        m_whole.Cancel();
        return false;
    }
    return true;
}

std::string CConstructVideo::Error() const
{
    // The writer's errno comes first; m_whole answers when the writer has none, as when Begin or
    // the final Commit failed.
    if (m_writer.Error() != 0)
        return std::strerror(m_writer.Error());
    return m_whole.Error();
}
