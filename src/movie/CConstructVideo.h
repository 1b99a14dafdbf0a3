#pragma once

#include "data/SafeFileWriter.h"
#include "movie/AviTypes.h"
#include "movie/AviWriter.h"
#include "platform/CPlatform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes one movie of 8-bit frames: asks for the file name and the compressor,
// creates the file with one video stream, and declares the frame format once.
// The caller then writes frames 0, 1, 2, ... (each a key frame) and closes the
// writer, which completes the file with the frames written so far; the
// destructor closes a writer not closed. The writer never owns frame memory.
class CConstructVideo {
public:
    // What creating the file came to.
    enum class Status {
        Ready,               // the file is open and takes frames
        Cancelled,           // the save dialog was cancelled: no file, no message
        CannotOpen,          // the file could not be created
        CompressorCancelled, // the compressor dialog was cancelled
        BadFormat,           // not a bottom-up 8-bit frame with its colour table, or no positive rate
    };
    // How the file is written.
    enum class Writing {
        // The file itself, emptied at once and held under an exclusive
        // advisory lock until it is closed: a failure keeps the frames so far
        // in a complete file (Make AVI). In place rather than through a
        // temporary file, because the chosen file must exist (without frames)
        // as soon as creating it fails late, and keep the frames written
        // before a failed write, which a rename at the end cannot give; the
        // lock instead keeps every other writer's bytes out of it.
        InPlace,
        // A temporary file beside it (SafeFileWriter), put in its place by
        // Commit only: a failure leaves the old file as it was and no
        // temporary file. A device or a FIFO is written in place (--movie).
        Whole,
    };
    // What writing one frame came to.
    enum class FrameStatus {
        Written,
        Refused,  // not the next sample, not biSizeImage bytes, or no file ready: nothing written
        Failed,   // the file could not take it (full disk, a size limit); no further frame is taken
        NoMemory, // no memory to encode it: nothing written
    };
    // How the file was completed. complete is false when its indexes could not
    // all be written (a full disk): frames at its end were then given up to
    // keep it readable. A frame write that failed before does not count here:
    // it was reported when it happened. frames is what the file holds.
    struct Completion {
        bool complete = true;
        std::uint32_t frames = 0;
    };
    // The last frame's run-length encoding (0 for uncompressed frames) and
    // file write, in seconds.
    struct FrameTimes {
        double encoding = 0;
        double writing = 0;
    };

    static constexpr const char* kCreateFailed = "Got an error in ConstructVideo::Create";
    static constexpr const char* kFilter = "AVI Files (*.avi)|*.avi||";

    // limits: how large the file may grow (the defaults are those of real media).
    explicit CConstructVideo(AviWriterLimits limits = {});
    virtual ~CConstructVideo();
    CConstructVideo(const CConstructVideo&) = delete;
    CConstructVideo& operator=(const CConstructVideo&) = delete;

    // Asks for the file (the save dialog starts in m_strFolder) and then for
    // the compressor through the platform, and creates the file. format's
    // header is followed by its biClrUsed colours; the format block is
    // biSize + 4 x biClrUsed bytes. On any failure but a cancelled save dialog
    // shows kCreateFailed; a file created before the failure is completed as a
    // movie without frames.
    Status Create(const BitmapInfo256& format, int framesPerSecond, int width, int height);

    // The same without the save dialog and without a message (the caller
    // reports the status and Error()): the file is path, written as writing
    // says; the compressor is asked for only when none is given.
    Status CreateAt(const std::string& path, std::optional<VideoCompressor> compressor,
                    const BitmapInfo256& format, int framesPerSecond, int width, int height,
                    Writing writing = Writing::InPlace);

    // Writes the frame's bottom-up 8-bit rows as sample number sample, which
    // must be the next one (0 first).
    FrameStatus WriteFrame(int sample, const std::uint8_t* pixels, std::size_t bytes);

    // Completes and closes the file; later calls give the same answer. A
    // movie written Whole and not committed is dropped when the writer goes.
    Completion Close();

    // Closes the file and, written Whole, puts it in place of the file asked
    // for once it is flushed to the disk (waiting for a recording that holds
    // that file locked). False, with Error() set and the old file left as it
    // was, when the movie is not whole (a failed frame, indexes that did not
    // fit) or could not be put in place. In place: Close's completeness.
    bool Commit();

    // The system's reason for the file's first failure ("No space left on
    // device"); empty when it had none.
    std::string Error() const;

    // The folder the save dialog starts in (empty: the platform's choice), and
    // the file chosen in it or given (empty until one is, also after a Cancel).
    std::string m_strFolder;
    std::string m_strFile;

    AviVideoStreamHeader m_stream; // the stream's description, as the file gets it
    VideoCompressor m_compressor = VideoCompressor::FullFrames;
    FrameTimes m_lastFrame;

private:
    // Run-length encodes the frame into m_encoded; throws std::bad_alloc.
    void Encode(const std::uint8_t* pixels);

    AviWriter m_writer;
    SafeFileWriter m_whole; // the temporary file of a movie written Whole
    Writing m_writing = Writing::InPlace;
    BITMAPINFOHEADER m_header{};
    bool m_bReady = false;
    int m_nNextSample = 0;
    std::vector<std::uint8_t> m_packed;  // rows without their fill, for the encoder
    std::vector<std::uint8_t> m_encoded; // the last frame, run-length encoded
    std::optional<Completion> m_completion;
};
