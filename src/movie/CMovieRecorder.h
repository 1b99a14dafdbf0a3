#pragma once

#include <memory>
#include <string>

// Records one full turn of a view (MovieFrameSource: the viewer's GL window, or
// the batch form's off-screen picture) as an AVI movie: stops the spin, turns
// the view step by step, repaints, reads each picture back, reduces
// it to the 256 colours of one table (built from the picture before the first
// step) and writes it through CConstructVideo, which asks for the file and the
// compressor. The platform's progress window ("frame i of N") offers Cancel,
// which ends the recording like a failed write: the frames so far stay in a
// complete file. Every outcome is shown to the user; nothing is thrown.
class CConstructVideo;
class CRotatableGLWnd;
class MovieFrameSource;

class CMovieRecorder {
public:
    enum class Outcome {
        Completed,   // every frame written
        TooSmall,    // the window has no picture to record (width < 4 or height 0)
        NoMemory,    // the frame buffers could not be had
        NotCreated,  // file dialog cancelled or the file could not be set up
        WriteFailed, // a frame write failed; the frames before it are in the file
        Cancelled,   // the user stopped it; the frames so far are in the file
    };

    // Time spent in each part of the frame loop, in seconds, over all frames.
    struct Timings {
        double render = 0;
        double readBack = 0;
        double reduction = 0;
        double encoding = 0;
        double writing = 0;
    };

    // Records the frames of source, which must outlive the recorder.
    explicit CMovieRecorder(MovieFrameSource& source);
    // Records the frames of the viewer's window wnd.
    explicit CMovieRecorder(CRotatableGLWnd& wnd);
    ~CMovieRecorder();
    CMovieRecorder(const CMovieRecorder&) = delete;
    CMovieRecorder& operator=(const CMovieRecorder&) = delete;

    // axis 0 turns the Y angle, 1 the X angle (the "Auto X" spin's axis).
    void Record(int framesPerSecond, int framesPer360, int axis);

    bool m_bShowProgress = true;    // off for the batch form and the benchmark
    bool m_bMeasureQuality = false; // PSNR of every frame against its own capture
    // The folder the movie's file dialog starts in (empty: the platform's
    // choice), and the file chosen there (empty when none was).
    std::string m_strStartFolder;
    std::string m_strFile;

    Outcome m_outcome = Outcome::NotCreated;
    int m_nFramesWritten = 0;
    double m_dMeanPsnr = 0; // when measured
    Timings m_timings;

private:
    struct Frames;

    // The buffers, the frame header with the movie's one colour table, and the
    // version check; false (with the message shown) when the recording cannot go on.
    bool Prepare(Frames& frames);
    // Turns, captures, reduces and writes framesPer360 frames, with the progress
    // window, until the turn is done, a write fails or the user cancels.
    void WriteFrames(CConstructVideo& video, Frames& frames, int framesPer360, int axis);

    std::unique_ptr<MovieFrameSource> m_ownSource; // the window's, when made from one
    MovieFrameSource& m_source;
};
