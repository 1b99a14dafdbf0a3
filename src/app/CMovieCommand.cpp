/*
 * Records a movie of the scatter graph from the command line, with no dialog. The first argument
 * names the output and the rest are options; the table comes from the named file or the default
 * data, and its points and colours go to a graph kept off screen while CMovieRecorder runs. A
 * scripted platform, installed for that time, answers the recorder's questions. The exit code is 0
 * for a completed recording, 2 for unusable arguments and 1 for other failures.
 */
#include "app/CMovieCommand.h"

#include "app/MovieOptions.h"
#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/PlotArrays.h"
#include "graph/CGLScatterGraph.h"
#include "movie/CMovieRecorder.h"
#include "platform/CScriptedPlatform.h"

#include <QApplication>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

constexpr const char* kUsage = "usage: kordane --movie OUT.avi [--frames N] [--fps F] [--axis y|z] "
                               "[--codec raw|rle8] [--size WxH] [--dims X,Y,Z[,C]] [--angles AX,AY] "
                               "[--projection ortho|persp] [--point-size N] [--background RRGGBB] [FILE]";

// Puts a platform in for the recording and gives the previous one back.
class PlatformSwap {
public:
    explicit PlatformSwap(CPlatform* platform) : m_previous(CPlatform::Installed())
    {
        CPlatform::Install(platform);
    }
    ~PlatformSwap() { CPlatform::Install(m_previous); }
    PlatformSwap(const PlatformSwap&) = delete;
    PlatformSwap& operator=(const PlatformSwap&) = delete;

private:
    CPlatform* m_previous;
};

} // namespace

int CMovieCommand::Run(int argc, char** argv)
{
    std::vector<std::string> args;
    // Skips the program name and the switch: "kordane --movie a.avi --fps 25" gives "a.avi",
    // "--fps", "25".
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, std::cerr);
}

int CMovieCommand::Run(const std::vector<std::string>& args, std::ostream& err)
{
    // An output name starting with '-' is taken for an option, so such a file has to be given as
    // "./-a.avi".
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        err << kUsage << '\n';
        return 2;
    }
    const std::string output = args[0];
    MovieOptions options;
    std::string error;
    if (!options.Parse(std::vector<std::string>(args.begin() + 1, args.end()), error)) {
        err << error << '\n';
        return 2;
    }
    const CRenderOptions& view = options.render;

    FeatureTable table;
    if (view.file.empty()) {
        if (!PlotArrays::FillDefaultTable(table)) {
            err << "kordane: out of memory\n";
            return 1;
        }
    } else {
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(view.file, table);
        if (!result.Ok()) {
            err << result.message << '\n';
            return 1;
        }
    }
    // Has to wait for the table, whose dimension count it needs; view refers to the same options,
    // so it shows the dimensions as this call leaves them.
    if (!options.render.FitDims(table.dimCount, error)) {
        err << error << '\n';
        return 2;
    }

    // The graph gets bare pointers into both vectors, so they are declared outside its block and
    // must not be resized while it lives.
    std::vector<PlotPoint> points(std::size_t(table.pointCount));
    std::vector<COLORREF> colours(std::size_t(table.pointCount));
    PlotArrays::FillPlotPoints(table, view.dimX, view.dimY, view.dimZ, points.data());
    PlotArrays::FillColours(table, view.dimColour, colours.data());
    // The default data keep their own four colours, as in the viewer.
    if (view.file.empty() && view.dimColour == 0)
        std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
                  colours.begin());

    std::unique_ptr<QApplication> app;
    // QApplication keeps references to these, so they are static; app is declared before the graph
    // so that it outlives the widget.
    static int qtArgc = 1;
    static char qtName[] = "kordane";
    static char* qtArgv[] = {qtName, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        COpenGLWnd::SetDefaultSurfaceFormat();
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    // The recording asks its questions of this platform: the file is the one
    // named, the compressor the one chosen; messages are printed afterwards.
    CScriptedPlatform platform;
    platform.saveFiles.push_back(output);
    platform.compressors.push_back(options.codec);
    // Declared after platform, so the previous platform is back in place before this one is
    // destroyed.
    PlatformSwap swap(&platform);

    int code = 0;
    {
        CGLScatterGraph graph;
        graph.setAttribute(Qt::WA_DontShowOnScreen);
        graph.m_nPoints = table.pointCount;
        graph.m_pPoints = points.data();
        graph.m_pColours = colours.data();
        graph.m_fPointSize = float(view.pointSize);
        graph.m_fAngleX = view.angleX;
        graph.m_fAngleY = view.angleY;
        graph.m_bPerspective = view.perspective;
        graph.SetBackColour(view.background);
        graph.PointsChanged();
        graph.AutoScale();

        const qreal ratio = graph.devicePixelRatioF();
        // Qt sizes widgets in logical pixels: at a ratio of 2, a width of 640 becomes 320. The
        // lower bound of 1 keeps the widget from being empty.
        graph.resize(qMax(1, qRound(view.width / ratio)), qMax(1, qRound(view.height / ratio)));
        graph.show();
        QCoreApplication::processEvents();

        if (!graph.HasContext()) {
            QCoreApplication::processEvents();
            for (const std::string& text : platform.MessageTexts())
                err << text << '\n';
            err << "kordane: no OpenGL context for the movie\n";
            code = 1;
        } else {
            graph.SetProjection(view.perspective);
            CMovieRecorder recorder(graph);
            recorder.m_bShowProgress = false;
            recorder.Record(options.framesPerSecond, options.framesPer360, options.axis);
            for (const std::string& text : platform.MessageTexts())
                err << "kordane: " << text << '\n';
            code = recorder.m_outcome == CMovieRecorder::Outcome::Completed ? 0 : 1;
        }
        graph.hide();
    }
    return code;
}
