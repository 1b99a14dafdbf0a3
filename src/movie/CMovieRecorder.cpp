#include "movie/CMovieRecorder.h"

#include "data/DibBlock.h"
#include "movie/AviFileService.h"
#include "movie/AviTypes.h"
#include "movie/CConstructVideo.h"
#include "movie/ColourReducer.h"
#include "movie/GLWndFrameSource.h"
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

CMovieRecorder::CMovieRecorder(CRotatableGLWnd& wnd)
    : m_ownSource(std::make_unique<GLWndFrameSource>(wnd)), m_source(*m_ownSource)
{
}

CMovieRecorder::~CMovieRecorder() = default;

void CMovieRecorder::Record(int framesPerSecond, int framesPer360, int axis)
{
    m_outcome = Outcome::NotCreated;
    m_nFramesWritten = 0;
    m_dMeanPsnr = 0;
    m_timings = Timings{};
    m_strFile.clear();

    WaitCursor waitCursor;
    m_source.StopSpin();
    m_source.PaintNow();

    // The writer completes the file when it goes, after the buffers.
    CConstructVideo video; // opens nothing yet
    Frames frames;
    if (!Prepare(frames))
        return;
    video.m_strFolder = m_strStartFolder;
    const bool created =
        video.Create(&frames.header->bmiHeader, framesPerSecond, frames.width, frames.height);
    m_strFile = video.m_strFile;
    if (!created)
        return;
    WriteFrames(video, frames, framesPer360, axis);

    // The file is completed when it is released, and a full disk can still
    // refuse its indexes then: frames at its end are given up to keep it
    // readable, which is a failed write like any other.
    video.Close();
    const AviFileService::Completion completion = AviFileService::LastCompletion();
    if (!completion.complete && m_outcome != Outcome::WriteFailed) {
        m_outcome = Outcome::WriteFailed;
        CPlatform::Get().MessageBox("error writing video frame", MessageIcon::None);
    }
    m_nFramesWritten = int(completion.frames);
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
        CPlatform::Get().MessageBox("The graph window is too small to record a movie.", MessageIcon::Error);
        return false;
    }
    if (!frames.Allocate()) {
        m_outcome = Outcome::NoMemory;
        CPlatform::Get().MessageBox("Not enough memory to record a movie of this size.", MessageIcon::Error);
        return false;
    }
    // The format block carries all 256 colours: 40 + 256 x 4 = 1064 bytes.
    frames.header->bmiHeader = BITMAPINFOHEADER::BottomUp(frames.width, frames.height, 8, 256);

    // One colour table for the whole movie, from the picture before the first
    // step: the format is declared once, so every frame must use it.
    m_source.CaptureFrame(frames.capture.data(), frames.width, frames.height);
    frames.reducer.Build(frames.capture.data(), frames.PixelCount());
    std::memcpy(frames.header->bmiColors, frames.reducer.Palette().data(), sizeof frames.header->bmiColors);
    frames.reducer.Map(frames.capture.data(), frames.PixelCount(), frames.pixels.data());

    // The file service here is our own and has everything the recording needs;
    // its version check stays for the order of the steps.
    if ((VideoForWindowsVersion() >> 16) < 0x010A) {
        CPlatform::Get().MessageBox("Video for Windows version too old", MessageIcon::Error);
        return false;
    }
    return true;
}

void CMovieRecorder::WriteFrames(CConstructVideo& video, Frames& frames, int framesPer360, int axis)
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

        video.m_hResult = AVIStreamWrite(video.m_pCompressedStream, i, 1, frames.pixels.data(),
                                         std::int32_t(frames.header->bmiHeader.biSizeImage), AVIIF_KEYFRAME,
                                         nullptr, nullptr);
        const AviFrameTimes times = AVIStreamFrameTimes(video.m_pCompressedStream);
        m_timings.encoding += times.encoding;
        m_timings.writing += times.writing;
        if (video.m_hResult != AVIERR_OK) {
            m_outcome = Outcome::WriteFailed;
            CPlatform::Get().MessageBox("error writing video frame", MessageIcon::None);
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
