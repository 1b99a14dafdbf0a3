// Per-frame cost of recording a movie: render, read-back, colour reduction,
// RLE8 encoding and writing, for a turn of a scatter graph. Needs a display
// (run under xvfb-run). Usage:
//   bench_movie [frames=120] [width=800] [height=600] [points=100000]
#include "movie/CMovieRecorder.h"
#include "movie/MovieSceneData.h"
#include "support/CScriptedPlatform.h"
#include "view/COpenGLWnd.h"
#include "view/GLWndFrameSource.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Times one recording. The recorder pulls its frames from the graph through GLWndFrameSource and
// keeps running totals for each stage. Those totals are divided by the frames written and printed
// as one row, followed by any messages the platform collected on the way.
void Run(CGLScatterGraph& graph, CScriptedPlatform& platform, const char* name, VideoCompressor compressor,
         int frames)
{
    const std::string path = (std::filesystem::temp_directory_path() / "kordane-movie-bench.avi").string();
    // Neither the path nor the compressor is handed to Record, so both have to be queued on the
    // platform before it is called.
    platform.saveFiles.push_back(path);
    platform.compressors.push_back(compressor);
    // Drops what earlier runs left, so the messages listed under the row belong to this one.
    platform.messages.clear();
    // Each run sets out from the same angles, so two compressors given the same data are compared
    // on the same turn.
    graph.SetAngles(10.0f, -15.0f);

    GLWndFrameSource source(graph);
    CMovieRecorder recorder(source);
    recorder.m_bShowProgress = false;
    recorder.m_bMeasureQuality = true;
    recorder.Record(25, frames, MovieAxis::AngleY);

    // With no frames written the divisor becomes 1 and the row shows plain totals instead of a
    // division by zero.
    const double n = recorder.m_nFramesWritten > 0 ? recorder.m_nFramesWritten : 1;
    const auto& t = recorder.m_timings;
    // The totals are in seconds and 1e3 turns them into milliseconds: 2.4 s of encoding over 120
    // frames prints as 20.00.
    const double rest = t.readBack + t.reduction + t.encoding + t.writing;
    std::printf("%-28s frames %4d  ms/frame: render %7.2f  read-back %6.2f  reduction %6.2f  encoding %6.2f  "
                "writing %6.2f  (all but render %6.2f)  PSNR %.2f dB  file %.1f MB\n",
                name, recorder.m_nFramesWritten, 1e3 * t.render / n, 1e3 * t.readBack / n,
                1e3 * t.reduction / n, 1e3 * t.encoding / n, 1e3 * t.writing / n, 1e3 * rest / n,
                recorder.m_dMeanPsnr, double(std::filesystem::file_size(path)) / 1e6);
    for (const auto& m : platform.MessageTexts())
        std::printf("  message: %s\n", m.c_str());
    // All runs share this one path, so the file goes before the next run starts.
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    const int width = argc > 2 ? std::atoi(argv[2]) : 800;
    const int height = argc > 3 ? std::atoi(argv[3]) : 600;
    const int points = argc > 4 ? std::atoi(argv[4]) : 100000;

    COpenGLWnd::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    CScriptedPlatform platform;
    // Install gets only the address. The platform is declared before the graph and so is destroyed
    // after it.
    CPlatform::Install(&platform);

    CGLScatterGraph graph;
    graph.resize(width, height);
    graph.show();
    if (!QTest::qWaitForWindowExposed(&graph) || !graph.HasContext()) {
        std::fprintf(stderr, "no GL window (run under xvfb-run)\n");
        return 1;
    }
    std::printf("%d x %d, %d frames\n", width, height, frames);

    MovieSceneData coloured = MovieSceneData::Coloured(points, 5);
    coloured.AttachTo(graph);
    const std::string label = std::to_string(points) + " points";
    // The joined label is a temporary that lives until the whole call has ended, so the pointer
    // from c_str() stays valid throughout Run.
    Run(graph, platform, (label + ", RLE8").c_str(), VideoCompressor::Rle8, frames);
    Run(graph, platform, (label + ", uncompressed").c_str(), VideoCompressor::FullFrames, frames);

    // The points argument has no effect on this last run; window size and frame count stay as
    // before.
    MovieSceneData defaults = MovieSceneData::Default();
    defaults.AttachTo(graph);
    Run(graph, platform, "default data, RLE8", VideoCompressor::Rle8, frames);
    return 0;
}
