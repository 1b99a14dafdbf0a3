/*
 * Implements the AVI file calls on two reference-counted objects: a file, which holds the
 * AviWriter, and a stream, which either feeds that writer or stands on another stream. A frame
 * enters at the top stream, is encoded or passed on there, and reaches the writer through the raw
 * stream. Each stream holds a reference to what it stands on, so the last release, in whatever
 * order the handles go, completes the movie. Callers go through init, open, create stream,
 * optionally a compressed stream, set format, and then samples from 0. The init count and the last
 * completion are shared by all files.
 */
#include "movie/AviFileService.h"

#include "data/LittleEndianBytes.h"
#include "movie/AviFileHooks.h"
#include "movie/Rle8Codec.h"
#include "platform/CPlatform.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot distort a frame's time.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
const std::uint32_t kChunkUncompressed = MakeFourCC('0', '0', 'd', 'b');
const std::uint32_t kChunkCompressed = MakeFourCC('0', '0', 'd', 'c');

int g_initCount = 0; // AVIFileInit calls not yet matched by AVIFileExit
// Overwritten by every file object destroyed, so it must be read before the next file goes.
AviFileService::Completion g_lastCompletion;

void Record(const char* call)
{
    if (AviFileHooks* hooks = AviFileHooks::Installed())
        hooks->calls.emplace_back(call);
}

// Records the call; true (with result set) when the installed hooks make it fail.
bool Fails(const char* call, HRESULT& result)
{
    // Recorded before the check, so a call made to fail is in the log as well.
    Record(call);
    AviFileHooks* hooks = AviFileHooks::Installed();
    if (hooks && hooks->failingCall == call) {
        result = hooks->failure;
        return true;
    }
    return false;
}

// The change goes to the hooks installed at that moment; the count balances only if the same hooks
// stay installed from a file's opening to its completion.
void CountOpenFiles(int change)
{
    if (AviFileHooks* hooks = AviFileHooks::Installed())
        hooks->openFiles += change;
}

// Releases made by the service itself, not logged as calls of the program.
std::uint32_t ReleaseStream(AviStreamObject* stream);
std::uint32_t ReleaseFile(AviFileObject* file);

} // namespace

int AviFileService::InitCount()
{
    return g_initCount;
}

AviFileService::Completion AviFileService::LastCompletion()
{
    return g_lastCompletion;
}

// An open movie file with its one stream's description.
class AviFileObject {
public:
    explicit AviFileObject(const AviWriterLimits& limits) : writer(limits) { CountOpenFiles(+1); }
    // Runs when the last reference goes, and completes the movie on disk. A file that got no
    // format still gives the writer a stream description, with an empty format block.
    ~AviFileObject()
    {
        if (!formatSet)
            writer.SetStream(Header({}, 0));
        // A write that failed earlier was reported then; what counts here is
        // whether the file could be completed with the frames it took.
        const bool failedBefore = writer.Failed();
        // Close returns false after any earlier failed frame, even when it completed the file,
        // hence the "or" with failedBefore. It must also run before the frame count is read, since
        // it may give up frames at the end.
        const bool closed = writer.Close();
        g_lastCompletion = {closed || failedBefore, writer.FramesWritten()};
        CountOpenFiles(-1);
    }

    // Describes the stream to the writer from info as it stands now, so a compressor must have put
    // its handler there first. Width and height come from rcFrame, not from the bitmap header.
    AviVideoStreamHeader Header(std::vector<std::uint8_t> format, std::uint32_t chunkId) const
    {
        AviVideoStreamHeader h;
        h.fccHandler = info.fccHandler;
        h.scale = info.dwScale;
        h.rate = info.dwRate;
        h.suggestedBufferSize = info.dwSuggestedBufferSize;
        h.width = info.rcFrame.right - info.rcFrame.left;
        h.height = info.rcFrame.bottom - info.rcFrame.top;
        h.format = std::move(format);
        h.chunkId = chunkId;
        return h;
    }

    // Starts at 1 for the caller's handle; the raw stream adds another.
    std::uint32_t references = 1;
    AviWriter writer;
    AVISTREAMINFOW info{};
    // Stays set after the stream is released, so a file takes one stream in its whole life.
    bool hasStream = false;
    bool formatSet = false;
};

// A stream: the raw one in the file, or a compressor stacked on another stream.
class AviStreamObject {
public:
    // Takes a reference on whichever of file and source is given; the destructor gives it back.
    AviStreamObject(AviFileObject* file, AviStreamObject* source, FOURCC handler)
        : file(file), source(source), handler(handler)
    {
        if (file)
            ++file->references;
        if (source)
            ++source->references;
    }
    // Releases run down the chain. With file, raw and compressed stream, the file and the raw
    // stream each have 2 references; after the caller releases both, 1 each is left, and releasing
    // the compressed stream then deletes the raw stream, which deletes the file.
    ~AviStreamObject()
    {
        if (source)
            ReleaseStream(source);
        if (file)
            ReleaseFile(file);
    }

    HRESULT SetFormat(const std::uint8_t* format, std::size_t size);
    HRESULT Write(std::int32_t start, const std::uint8_t* data, std::size_t size, bool keyFrame);

    std::uint32_t references = 1;
    AviFileObject* file;     // raw stream: its file
    AviStreamObject* source; // compressed stream: the stream it writes to
    // Consulted only on a compressed stream; a raw one returns or branches off before it is
    // tested.
    FOURCC handler;
    BITMAPINFOHEADER header{};
    bool formatSet = false;
    // The only start Write accepts; it moves on only after a successful write.
    std::int32_t nextSample = 0;
    // A member, so that its storage is reused from frame to frame.
    std::vector<std::uint8_t> encoded;
    AviFrameTimes lastFrame; // of the last frame written, successful or not
};

// Takes a format once; after a refusal another may be tried. A raw stream hands the format to the
// writer, while a compressed one checks it, marks it as RLE8 if it encodes, and passes it to its
// source.
HRESULT AviStreamObject::SetFormat(const std::uint8_t* format, std::size_t size)
{
    if (formatSet || size < sizeof(BITMAPINFOHEADER))
        return AVIERR_BADFORMAT;
    // Copied out, since the caller's bytes need not be aligned for the struct.
    std::memcpy(&header, format, sizeof header);
    if (file) {
        // The caller's header is a struct in memory; the file takes its bytes.
        LittleEndianBytes block;
        // The header is written out field by field, but what follows it, the colour table, is
        // already bytes and is copied as it is.
        block.Reserve(size);
        header.Write(block);
        block.Raw(format + sizeof header, size - sizeof header);
        file->writer.SetStream(file->Header(block.Take(), header.biCompression == BI_RGB ? kChunkUncompressed
                                                                                         : kChunkCompressed));
        file->formatSet = true;
        formatSet = true;
        return AVIERR_OK;
    }

    // A compressor takes bottom-up 8-bit frames with their colour table.
    const std::size_t colours = header.biClrUsed != 0 ? header.biClrUsed : 256;
    // A full table makes 40 + 4 x 256 = 1064 bytes, and a biClrUsed of 0 counts as 256 too.
    // Top-down frames, with a negative height, are refused.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 8 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0 || colours > 256 ||
        size != sizeof(BITMAPINFOHEADER) + 4 * colours)
        return AVIERR_BADFORMAT;
    // Rows are padded to 4 bytes: a width of 317 gives a stride of 320. The sum is done in 64 bits
    // so that large sizes cannot wrap round and match biSizeImage by accident.
    const std::uint64_t stride = (std::uint64_t(header.biWidth) + 3) & ~std::uint64_t(3);
    if (stride * std::uint64_t(header.biHeight) != header.biSizeImage)
        return AVIERR_BADFORMAT;

    // Only the compression field changes in the copy; the colour table and biSizeImage go on as
    // given.
    std::vector<std::uint8_t> out(format, format + size);
    if (handler == kHandlerRle8) {
        BITMAPINFOHEADER rle = header;
        rle.biCompression = BI_RLE8;
        std::memcpy(out.data(), &rle, sizeof rle);
        // Must come before the source's SetFormat, which copies the handler into the writer's
        // stream header. A source that is itself a compressed stream has no file.
        if (source->file)
            source->file->info.fccHandler = kHandlerRle8;
    }
    // A compressor takes only BI_RGB, so RLE8 stacked on another compressor is refused here.
    const HRESULT hr = source->SetFormat(out.data(), out.size());
    formatSet = hr == AVIERR_OK;
    return hr;
}

// Writes one frame, with samples strictly in sequence: after sample 0 only 1 is accepted. A
// refused or failed frame leaves nextSample alone, so the same number is still the next one.
HRESULT AviStreamObject::Write(std::int32_t start, const std::uint8_t* data, std::size_t size, bool keyFrame)
{
    if (!formatSet || start != nextSample || (data == nullptr && size != 0))
        return AVIERR_BADPARAM;
    // Cleared so that a frame failing below does not show the times of the one before.
    lastFrame = AviFrameTimes{};
    HRESULT hr = AVIERR_OK;
    if (file) {
        const auto writeStart = Clock::now();
        const bool written = file->writer.WriteFrame(data, size, keyFrame);
        // Taken before the result is checked, so a failed write has its time too.
        lastFrame.writing = SecondsSince(writeStart);
        if (!written)
            return AVIERR_FILEWRITE;
    } else if (handler == kHandlerRle8) {
        if (size != header.biSizeImage)
            return AVIERR_BADPARAM;
        const int width = header.biWidth;
        const int height = header.biHeight;
        // Encode is given no stride, so rows with padding are packed first: at width 317 they lie
        // 320 bytes apart and 317 of each are copied.
        const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
        const auto encodeStart = Clock::now();
        encoded.clear();
        if (stride == std::size_t(width)) {
            Rle8Codec::Encode(data, width, height, encoded);
        } else {
            std::vector<std::uint8_t> packed(std::size_t(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(packed.data() + std::size_t(y) * width, data + y * stride, width);
            Rle8Codec::Encode(packed.data(), width, height, encoded);
        }
        lastFrame.encoding = SecondsSince(encodeStart);
        // The same sample number goes down, so both streams' counters must agree; a frame written
        // directly to the source would put them out of step.
        hr = source->Write(start, encoded.data(), encoded.size(), keyFrame);
        lastFrame.writing = source->lastFrame.writing;
    } else {
        if (size != header.biSizeImage)
            return AVIERR_BADPARAM;
        hr = source->Write(start, data, size, keyFrame);
        lastFrame.writing = source->lastFrame.writing;
    }
    if (hr == AVIERR_OK)
        ++nextSample;
    return hr;
}

void AVIFileInit()
{
    Record("AVIFileInit");
    ++g_initCount;
}

// Closes nothing: the count is looked at only when a file is opened, so files already open go on.
void AVIFileExit()
{
    Record("AVIFileExit");
    --g_initCount;
}

// Creates a file for writing. A failure set by the hooks returns before the arguments are looked
// at and leaves *ppfile untouched; later failures leave it null.
HRESULT AVIFileOpenW(PAVIFILE* ppfile, const std::string& path, std::uint32_t mode, const void* handler)
{
    HRESULT hr = AVIERR_OK;
    if (Fails("AVIFileOpenW", hr))
        return hr;
    if (ppfile == nullptr)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    if (g_initCount <= 0)
        return CO_E_NOTINITIALIZED;
    // Only new files are written; there is no reader and no other handler.
    if ((mode & (OF_WRITE | OF_CREATE)) != (OF_WRITE | OF_CREATE) || handler != nullptr)
        return AVIERR_UNSUPPORTED;
    const AviFileHooks* hooks = AviFileHooks::Installed();
    // The limits are copied here, so changing the hooks' limits later does not affect this file.
    // If Open fails, the object is destroyed again, which takes it off the open count and also
    // replaces the last completion.
    auto file = std::make_unique<AviFileObject>(hooks ? hooks->limits : AviWriterLimits{});
    if (!file->writer.Open(path))
        return AVIERR_FILEOPEN;
    *ppfile = file.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStreamW(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFOW* psi)
{
    HRESULT hr = AVIERR_OK;
    if (Fails("AVIFileCreateStreamW", hr))
        return hr;
    if (ppavi == nullptr)
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    // A scale or rate of 0 would give no frame duration.
    if (pfile == nullptr || psi == nullptr || psi->fccType != streamtypeVIDEO || psi->dwScale == 0 ||
        psi->dwRate == 0)
        return AVIERR_BADPARAM;
    if (pfile->hasStream)
        return AVIERR_UNSUPPORTED; // one video stream per file
    pfile->info = *psi;
    // The stream takes its own reference on the file, so the caller may release the file handle
    // first.
    pfile->hasStream = true;
    *ppavi = new AviStreamObject(pfile, nullptr, psi->fccHandler);
    return AVIERR_OK;
}

bool AVISaveOptions(void* owner, std::uint32_t flags, int streams, PAVISTREAM* ppavi,
                    AVICOMPRESSOPTIONS** options)
{
    (void)owner;
    (void)flags;
    HRESULT hr = AVIERR_OK;
    if (Fails("AVISaveOptions", hr) || streams < 1 || ppavi == nullptr || options == nullptr)
        return false;
    // One choice is asked for and given to all the streams. A failure set by the hooks looks like
    // a cancelled dialog.
    VideoCompressor chosen = VideoCompressor::FullFrames;
    if (!CPlatform::Get().ChooseVideoCompressor(chosen))
        return false;
    for (int i = 0; i < streams; ++i) {
        // Each of the option pointers must be valid; they are not checked.
        AVICOMPRESSOPTIONS& o = *options[i];
        o.fccType = streamtypeVIDEO;
        o.fccHandler = chosen == VideoCompressor::Rle8 ? kHandlerRle8 : kHandlerFullFrames;
        o.dwKeyFrameEvery = 1;
        o.dwFlags = AVICOMPRESSF_VALID;
    }
    return true;
}

// Stacks a compressor on psSource and takes a reference on it, so the caller may release the
// source handle early. A handler of 0 passes frames through, since the stream tests only for
// kHandlerRle8.
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* options, const void* handler)
{
    HRESULT hr = AVIERR_OK;
    if (Fails("AVIMakeCompressedStream", hr))
        return hr;
    if (ppsCompressed == nullptr)
        return AVIERR_BADPARAM;
    *ppsCompressed = nullptr;
    if (psSource == nullptr || options == nullptr || handler != nullptr)
        return AVIERR_BADPARAM;
    if (options->fccHandler != kHandlerRle8 && options->fccHandler != kHandlerFullFrames &&
        options->fccHandler != 0)
        return AVIERR_NOCOMPRESSOR;
    *ppsCompressed = new AviStreamObject(nullptr, psSource, options->fccHandler);
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, std::int32_t position, const void* format,
                           std::int32_t formatSize)
{
    HRESULT hr = AVIERR_OK;
    if (Fails("AVIStreamSetFormat", hr))
        return hr;
    if (pavi == nullptr || format == nullptr || formatSize <= 0 || position != 0)
        return AVIERR_BADPARAM;
    return pavi->SetFormat(static_cast<const std::uint8_t*>(format), std::size_t(formatSize));
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, std::int32_t start, std::int32_t samples, const void* buffer,
                       std::int32_t bufferSize, std::uint32_t flags, std::int32_t* samplesWritten,
                       std::int32_t* bytesWritten)
{
    HRESULT hr = AVIERR_OK;
    if (Fails("AVIStreamWrite", hr))
        return hr;
    if (pavi == nullptr || samples != 1 || bufferSize < 0)
        return AVIERR_BADPARAM;
    hr = pavi->Write(start, static_cast<const std::uint8_t*>(buffer), std::size_t(bufferSize),
                     (flags & AVIIF_KEYFRAME) != 0);
    // bytesWritten gives the size handed in, not the encoded size. Both counts are left untouched
    // by the early returns above.
    if (samplesWritten)
        *samplesWritten = hr == AVIERR_OK ? 1 : 0;
    if (bytesWritten)
        *bytesWritten = hr == AVIERR_OK ? bufferSize : 0;
    return hr;
}

namespace {

// Returns the references left. At 0 the stream is deleted, which releases its source or file in
// turn; null gives 0 as well.
std::uint32_t ReleaseStream(AviStreamObject* stream)
{
    if (stream == nullptr)
        return 0;
    const std::uint32_t left = --stream->references;
    if (left == 0)
        delete stream;
    return left;
}

std::uint32_t ReleaseFile(AviFileObject* file)
{
    if (file == nullptr)
        return 0;
    const std::uint32_t left = --file->references;
    if (left == 0)
        delete file;
    return left;
}

} // namespace

std::uint32_t AVIStreamRelease(PAVISTREAM pavi)
{
    Record("AVIStreamRelease");
    return ReleaseStream(pavi);
}

// Completes the movie only if no stream still holds the file; how that went is in
// AviFileService::LastCompletion.
std::uint32_t AVIFileRelease(PAVIFILE pfile)
{
    Record("AVIFileRelease");
    return ReleaseFile(pfile);
}

AviFrameTimes AVIStreamFrameTimes(PAVISTREAM pavi)
{
    return pavi ? pavi->lastFrame : AviFrameTimes{};
}

std::uint32_t VideoForWindowsVersion()
{
    // The high half, 0x010A, is 1 x 256 + 10.
    return 0x010A0000u;
}
