#include "movie/CMovieRecorder.h"

#include "data/DibBlock.h"
#include "movie/AviTypes.h"
#include "movie/CConstructVideo.h"
#include "movie/ColourReducer.h"
#include "movie/MovieFrameSource.h"
#include "movie/MovieTurn.h"
#include "platform/CPlatform.h"
#include "platform/CProgress.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The wait cursor for the whole recording, on every way out. A batch run may
// have no GUI application (nor a cursor to show): then it does nothing.
class WaitCursor {
public:
    WaitCursor() : m_bSet(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_bSet)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_bSet)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_bSet;
};

std::string FrameLabel(int done, int frames)
{
    return "frame " + std::to_string(done) + " of " + std::to_string(frames);
}

} // namespace

// What one recording works on, zero-filled: the 24-bit capture, the frame
// header with its colour table, the 8-bit frame, and the reduction of every
// capture to that one table.
struct CMovieRecorder::Frames {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> capture;
    std::unique_ptr<BitmapInfo256> header;
    std::vector<std::uint8_t> pixels;
    ColourReducer reducer;

    std::size_t PixelCount() const { return pixels.size(); }

    bool Allocate()
    {
        const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
        // Both pictures' byte counts must fit the 32-bit size fields of their headers.
        if (count * 3 > std::numeric_limits<std::uint32_t>::max())
            return false;
        try {
            capture.assign(std::size_t(count * 3), 0);
            header = std::make_unique<BitmapInfo256>();
            std::memset(header.get(), 0, sizeof(BitmapInfo256));
            pixels.assign(std::size_t(count), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
};

CMovieRecorder::CMovieRecorder(MovieFrameSource& source) : m_source(source)
{
}

CMovieRecorder::~CMovieRecorder() = default;

void CMovieRecorder::Record(int framesPerSecond, int framesPer360, MovieAxis axis)
{
    m_outcome = Outcome::NotCreated;
    m_nFramesWritten = 0;
    m_dMeanPsnr = 0;
    m_timings = Timings{};
    m_strFile.clear();

    WaitCursor waitCursor;
    m_source.StopSpin();
    // One brightness scale for every frame, the first one's.
    m_source.HoldPictureScale(true);
    struct ScaleRelease {
        MovieFrameSource& source;
        ~ScaleRelease() { source.HoldPictureScale(false); }
    } scaleRelease{m_source};
    m_source.PaintNow();

    // The writer completes the file when it goes, after the buffers.
    CConstructVideo video(m_limits); // opens nothing yet
    Frames frames;
    if (!Prepare(frames) || !CreateMovieFile(video, frames, framesPerSecond))
        return;
    WriteFrames(video, frames, framesPer360, axis);

    if (m_target) {
        // Given a file, the movie replaces it whole or not at all: an
        // unfinished one is dropped with its temporary file, the old file
        // left as it was.
        const bool completed = m_outcome == Outcome::Completed;
        const CConstructVideo::Completion completion = video.Close();
        if (completed && video.Commit()) {
            m_nFramesWritten = int(completion.frames);
            return;
        }
        if (completed) {
            m_outcome = Outcome::WriteFailed;
            TellFileFailure("error writing video frame", video);
        }
        m_nFramesWritten = 0;
        return;
    }
    // A full disk can still refuse the file's indexes when it is completed:
    // frames at its end are then given up to keep it readable, which is a
    // failed write like any other.
    const CConstructVideo::Completion completion = video.Close();
    if (!completion.complete && m_outcome != Outcome::WriteFailed) {
        m_outcome = Outcome::WriteFailed;
        Tell("error writing video frame", MessageIcon::None);
    }
    m_nFramesWritten = int(completion.frames);
}

void CMovieRecorder::Tell(const std::string& text, MessageIcon icon)
{
    if (m_report)
        m_report(text);
    else
        CPlatform::Get().MessageBox(text, icon);
}

void CMovieRecorder::TellFileFailure(const std::string& text, const CConstructVideo& video)
{
    // A given file is reported with the system's reason; the viewer's
    // messages stay as they are.
    const std::string reason = m_target ? video.Error() : std::string();
    Tell(reason.empty() ? text : text + ": " + reason, MessageIcon::None);
}

void CMovieRecorder::TellNoMemory(const Frames& frames)
{
    m_outcome = Outcome::NoMemory;
    if (m_target)
        Tell("not enough memory for a " + std::to_string(frames.width) + "x" + std::to_string(frames.height) +
                 " movie frame",
             MessageIcon::Error);
    else
        Tell("Not enough memory to record a movie of this size.", MessageIcon::Error);
}

bool CMovieRecorder::Prepare(Frames& frames)
{
    const QSize client = m_source.PictureSize();
    frames.width = DibBlock::CaptureWidth(client.width());
    frames.height = std::max(client.height(), 0);
    // A graph squeezed to nothing would hand empty buffers to the read-back and
    // an unfilled colour table to the file: stop before the file dialog.
    if (frames.width == 0 || frames.height == 0) {
        m_outcome = Outcome::TooSmall;
        Tell("The graph window is too small to record a movie.", MessageIcon::Error);
        return false;
    }
    if (!frames.Allocate()) {
        TellNoMemory(frames);
        return false;
    }
    // The format block carries all 256 colours: 40 + 256 x 4 = 1064 bytes.
    frames.header->bmiHeader = BITMAPINFOHEADER::BottomUp(frames.width, frames.height, 8, 256);

    // One colour table for the whole movie, from the picture before the first
    // step: the format is declared once, so every frame must use it.
    m_source.CaptureFrame(frames.capture.data(), frames.width, frames.height);
    if (!frames.reducer.Build(frames.capture.data(), frames.PixelCount())) {
        TellNoMemory(frames);
        return false;
    }
    std::memcpy(frames.header->bmiColors, frames.reducer.Palette().data(), sizeof frames.header->bmiColors);
    frames.reducer.Map(frames.capture.data(), frames.PixelCount(), frames.pixels.data());
    return true;
}

bool CMovieRecorder::CreateMovieFile(CConstructVideo& video, const Frames& frames, int framesPerSecond)
{
    if (!m_target) {
        video.m_strFolder = m_strStartFolder;
        const CConstructVideo::Status status =
            video.Create(*frames.header, framesPerSecond, frames.width, frames.height);
        m_strFile = video.m_strFile;
        return status == CConstructVideo::Status::Ready;
    }
    const CConstructVideo::Status status =
        video.CreateAt(m_target->path, m_target->compressor, *frames.header, framesPerSecond, frames.width,
                       frames.height, CConstructVideo::Writing::Whole);
    m_strFile = video.m_strFile;
    if (status != CConstructVideo::Status::Ready) {
        TellFileFailure(CConstructVideo::kCreateFailed, video);
        return false;
    }
    return true;
}

void CMovieRecorder::WriteFrames(CConstructVideo& video, Frames& frames, int framesPer360, MovieAxis axis)
{
    const float step = MovieTurn::Step(framesPer360);
    const std::size_t pixelCount = frames.PixelCount();
    const std::uint8_t* capture = frames.capture.data();
    // Closed before the writer completes the file.
    CProgress progress("Make AVI", FrameLabel(0, framesPer360), framesPer360, m_bShowProgress);

    double psnrSum = 0;
    m_outcome = Outcome::Completed;
    for (int i = 0; i < framesPer360; ++i) {
        m_source.SetAngle(axis, MovieTurn::Next(m_source.Angle(axis), step));

        auto start = Clock::now();
        m_source.PaintNow();
        m_timings.render += SecondsSince(start);

        start = Clock::now();
        m_source.CaptureFrame(frames.capture.data(), frames.width, frames.height);
        m_timings.readBack += SecondsSince(start);

        start = Clock::now();
        frames.reducer.Map(capture, pixelCount, frames.pixels.data());
        m_timings.reduction += SecondsSince(start);
        if (m_bMeasureQuality)
            psnrSum += ColourReducer::Psnr(capture, frames.pixels.data(), frames.reducer.Palette().data(),
                                           pixelCount);

        const CConstructVideo::FrameStatus written =
            video.WriteFrame(i, frames.pixels.data(), frames.header->bmiHeader.biSizeImage);
        m_timings.encoding += video.m_lastFrame.encoding;
        m_timings.writing += video.m_lastFrame.writing;
        if (written == CConstructVideo::FrameStatus::NoMemory) {
            TellNoMemory(frames);
            break;
        }
        if (written != CConstructVideo::FrameStatus::Written) {
            m_outcome = Outcome::WriteFailed;
            TellFileFailure("error writing video frame", video);
            break;
        }
        ++m_nFramesWritten;

        // A Cancel pressed while the last frame was being written changes nothing.
        if (progress.Step(i + 1, FrameLabel(i + 1, framesPer360)) && i + 1 < framesPer360) {
            m_outcome = Outcome::Cancelled;
            break;
        }
    }
    if (m_bMeasureQuality && m_nFramesWritten > 0)
        m_dMeanPsnr = psnrSum / m_nFramesWritten;
}
