#include "movie/CMovieRecorder.h"

#include "data/DibBlock.h"
#include "movie/AviFileService.h"
#include "movie/AviTypes.h"
#include "movie/CConstructVideo.h"
#include "movie/ColourReducer.h"
#include "movie/MovieTurn.h"
#include "platform/CPlatform.h"
#include "view/CRotatableGLWnd.h"

#include <QApplication>
#include <QProgressDialog>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The wait cursor for the whole recording, on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The buffers of one recording, zero-filled: the 24-bit capture, the frame
// header with its colour table, and the 8-bit frame.
struct FrameBuffers {
    std::vector<std::uint8_t> capture;
    std::unique_ptr<BitmapInfo256> header;
    std::vector<std::uint8_t> pixels;
};

bool Allocate(FrameBuffers& b, int width, int height)
{
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // Both pictures' byte counts must fit the 32-bit size fields of their headers.
    if (pixels * 3 > std::numeric_limits<std::uint32_t>::max())
        return false;
    try {
        b.capture.assign(std::size_t(pixels * 3), 0);
        b.header = std::make_unique<BitmapInfo256>();
        std::memset(b.header.get(), 0, sizeof(BitmapInfo256));
        b.pixels.assign(std::size_t(pixels), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

CMovieRecorder::CMovieRecorder(CRotatableGLWnd& wnd) : m_wnd(wnd)
{
}

void CMovieRecorder::Record(int framesPerSecond, int framesPer360, int axis)
{
    m_outcome = Outcome::NotCreated;
    m_nFramesWritten = 0;
    m_dMeanPsnr = 0;
    m_timings = Timings{};

    WaitCursor waitCursor;
    m_wnd.KillTimer();
    m_wnd.PaintNow();
    const float step = MovieTurn::Step(framesPer360);

    const QSize client = m_wnd.ClientSize();
    const int width = DibBlock::CaptureWidth(client.width());
    const int height = client.height() > 0 ? client.height() : 0;
    // A graph squeezed to nothing would hand empty buffers to the read-back and
    // an unfilled colour table to the file: stop before the file dialog.
    if (width == 0 || height == 0) {
        m_outcome = Outcome::TooSmall;
        CPlatform::Get().MessageBox("The graph window is too small to record a movie.", MessageIcon::Error);
        return;
    }
    CConstructVideo video; // opens nothing yet
    FrameBuffers buffers;
    if (!Allocate(buffers, width, height)) {
        m_outcome = Outcome::NoMemory;
        CPlatform::Get().MessageBox("Not enough memory to record a movie of this size.", MessageIcon::Error);
        return;
    }

    BITMAPINFOHEADER& h = buffers.header->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biSizeImage = std::uint32_t(width) * std::uint32_t(height);
    h.biClrUsed = 256;
    h.biClrImportant = 0;

    // One colour table for the whole movie, from the picture before the first
    // step: the format is declared once, so every frame must use it.
    const std::size_t pixelCount = buffers.pixels.size();
    m_wnd.CaptureFrame(buffers.capture.data(), width, height);
    ColourReducer reducer;
    reducer.Build(buffers.capture.data(), pixelCount);
    std::memcpy(buffers.header->bmiColors, reducer.Palette().data(), sizeof buffers.header->bmiColors);
    reducer.Map(buffers.capture.data(), pixelCount, buffers.pixels.data());
    h.biClrUsed = 256;

    // The file service here is our own and has everything the recording needs;
    // its version check stays for the order of the steps.
    if ((VideoForWindowsVersion() >> 16) < 0x010A) {
        CPlatform::Get().MessageBox("Video for Windows version too old", MessageIcon::Error);
        return;
    }
    if (!video.Create(&h, framesPerSecond, width, height))
        return;

    std::unique_ptr<QProgressDialog> progress;
    if (m_bShowProgress) {
        progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, framesPer360,
                                                     m_wnd.window());
        progress->setWindowTitle(QStringLiteral("Make AVI"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setLabelText(QStringLiteral("frame 0 of %1").arg(framesPer360));
        progress->setValue(0);
    }

    double psnrSum = 0;
    m_outcome = Outcome::Completed;
    for (int i = 0; i < framesPer360; ++i) {
        if (axis == 0)
            m_wnd.m_fAngleY = MovieTurn::Next(m_wnd.m_fAngleY, step);
        else
            m_wnd.m_fAngleX = MovieTurn::Next(m_wnd.m_fAngleX, step);

        auto start = Clock::now();
        m_wnd.PaintNow();
        m_timings.render += SecondsSince(start);

        start = Clock::now();
        m_wnd.CaptureFrame(buffers.capture.data(), width, height);
        m_timings.readBack += SecondsSince(start);

        start = Clock::now();
        reducer.Map(buffers.capture.data(), pixelCount, buffers.pixels.data());
        m_timings.reduction += SecondsSince(start);
        if (m_bMeasureQuality)
            psnrSum += ColourReducer::Psnr(buffers.capture.data(), buffers.pixels.data(),
                                           reducer.Palette().data(), pixelCount);

        video.m_hResult = AVIStreamWrite(video.m_pCompressedStream, i, 1, buffers.pixels.data(),
                                         std::int32_t(h.biSizeImage), AVIIF_KEYFRAME, nullptr, nullptr);
        const AviFrameTimes times = AVIStreamFrameTimes(video.m_pCompressedStream);
        m_timings.encoding += times.encoding;
        m_timings.writing += times.writing;
        if (video.m_hResult != AVIERR_OK) {
            m_outcome = Outcome::WriteFailed;
            CPlatform::Get().MessageBox("error writing video frame", MessageIcon::None);
            break;
        }
        ++m_nFramesWritten;

        if (progress) {
            progress->setLabelText(QStringLiteral("frame %1 of %2").arg(i + 1).arg(framesPer360));
            progress->setValue(i + 1); // lets the Cancel button be pressed
            if (progress->wasCanceled() && i + 1 < framesPer360) {
                m_outcome = Outcome::Cancelled;
                break;
            }
        }
    }
    if (m_bMeasureQuality && m_nFramesWritten > 0)
        m_dMeanPsnr = psnrSum / m_nFramesWritten;
    // The progress window goes first; the writer then completes the file.
}
