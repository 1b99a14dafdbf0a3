#pragma once

#include "movie/AviWriter.h"
#include "movie/MovieAxis.h"
#include "platform/CPlatform.h"

#include <functional>
#include <optional>
#include <string>

// Records one full turn of a view (MovieFrameSource: the viewer's GL window, or
// the batch form's off-screen picture) as an AVI movie: stops the spin, turns
// the view step by step, repaints, reads each picture back, reduces
// it to the 256 colours of one table (built from the picture before the first
// step) and writes it through CConstructVideo, which asks for the file and the
// compressor unless they are given. The platform's progress window ("frame i
// of N") offers Cancel, which ends the recording like a failed write: the
// frames so far stay in a complete file. Every outcome is shown to the user;
// nothing is thrown.
class CConstructVideo;
class MovieFrameSource;

class CMovieRecorder {
public:
    enum class Outcome {
        Completed,   // every frame written
        TooSmall,    // the window has no picture to record (width < 4 or height 0)
        NoMemory,    // the frame buffers, the colour table's or the encoder's work could not be had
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

    // The movie's file and compressor, when they are not to be asked for. The
    // movie is written to a temporary file beside it and replaces it only when
    // every frame is written and flushed: a recording that fails or is
    // cancelled leaves the file as it was. A device or a FIFO is written in
    // place. Failures are reported with the system's reason.
    struct Target {
        std::string path; // created, or replaced if it exists
        VideoCompressor compressor = VideoCompressor::Rle8;
    };

    // Records the frames of source, which must outlive the recorder.
    explicit CMovieRecorder(MovieFrameSource& source);
    ~CMovieRecorder();
    CMovieRecorder(const CMovieRecorder&) = delete;
    CMovieRecorder& operator=(const CMovieRecorder&) = delete;

    void Record(int framesPerSecond, int framesPer360, MovieAxis axis);

    bool m_bShowProgress = true;    // off for the batch form and the benchmark
    bool m_bMeasureQuality = false; // PSNR of every frame against its own capture
    // Given (the batch form): no file or compressor dialog is shown.
    std::optional<Target> m_target;
    // Where the recording's messages go instead of the platform's message
    // boxes (the batch form prints them); unset: message boxes.
    std::function<void(const std::string& text)> m_report;
    // How large the file may grow; the defaults are those of real media.
    AviWriterLimits m_limits;
    // The folder the movie's file dialog starts in (empty: the platform's
    // choice), and the file chosen there or given (empty when none was).
    std::string m_strStartFolder;
    std::string m_strFile;

    Outcome m_outcome = Outcome::NotCreated;
    int m_nFramesWritten = 0;
    double m_dMeanPsnr = 0; // when measured
    Timings m_timings;

private:
    struct Frames;

    // The buffers and the frame header with the movie's one colour table;
    // false (with the message shown) when the recording cannot go on.
    bool Prepare(Frames& frames);
    // Asks for or takes the file and the compressor and creates the file;
    // false (with the message shown, if any) when it was not created.
    bool CreateMovieFile(CConstructVideo& video, const Frames& frames, int framesPerSecond);
    // Turns, captures, reduces and writes framesPer360 frames, with the progress
    // window, until the turn is done, a write fails or the user cancels.
    void WriteFrames(CConstructVideo& video, Frames& frames, int framesPer360, MovieAxis axis);
    void Tell(const std::string& text, MessageIcon icon);
    // text, for a given file with the file's failure reason after it.
    void TellFileFailure(const std::string& text, const CConstructVideo& video);
    // Sets the NoMemory outcome and says so.
    void TellNoMemory(const Frames& frames);

    MovieFrameSource& m_source;
};
