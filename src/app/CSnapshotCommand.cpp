/*
 * Renders one scatter plot to a PNG without a visible window and returns an exit code: 0 done, 1
 * failed, 2 bad command line. The arguments are parsed first, then a table is read or the default
 * one filled, and the point and colour arrays are built from it. A graph window borrows those
 * arrays by pointer, is sized, painted and read back, and its rows are flipped into the image that
 * is saved. The arrays, and an application or platform made here, must outlive the graph, which
 * therefore lives in its own block.
 */
#include "app/CSnapshotCommand.h"

#include "app/CRenderOptions.h"
#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/PlotArrays.h"
#include "graph/CGLScatterGraph.h"
#include "platform/CScriptedPlatform.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr const char* kUsage = "usage: kordane --snapshot OUT.png [--size WxH] [--dims X,Y,Z[,C]] "
                               "[--angles AX,AY] [--projection ortho|persp] [--point-size N] "
                               "[--background RRGGBB] [FILE]";

} // namespace

int CSnapshotCommand::Run(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, std::cerr);
}

int CSnapshotCommand::Run(const std::vector<std::string>& args, std::ostream& err)
{
    // A leading '-' is taken for an option standing where the output belongs; a file really named
    // -a.png can be given as ./-a.png.
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        err << kUsage << '\n';
        return 2;
    }
    const std::string output = args[0];
    CRenderOptions options;
    std::string error;
    if (!options.Parse(std::vector<std::string>(args.begin() + 1, args.end()), error)) {
        err << error << '\n';
        return 2;
    }

    FeatureTable table;
    if (options.file.empty()) {
        if (!PlotArrays::FillDefaultTable(table)) {
            err << "kordane: out of memory\n";
            return 1;
        }
    } else {
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(options.file, table);
        if (!result.Ok()) {
            err << result.message << '\n';
            return 1;
        }
    }
    // The column choices can be checked only now that the table's dimension count is known; a
    // failure still counts as a bad command line, hence 2.
    if (!options.FitDims(table.dimCount, error)) {
        err << error << '\n';
        return 2;
    }

    std::vector<PlotPoint> points(std::size_t(table.pointCount));
    std::vector<COLORREF> colours(std::size_t(table.pointCount));
    PlotArrays::FillPlotPoints(table, options.dimX, options.dimY, options.dimZ, points.data());
    PlotArrays::FillColours(table, options.dimColour, colours.data());
    // The default data keep their own four colours, as in the viewer.
    if (options.file.empty() && options.dimColour == 0)
        std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
                  colours.begin());

    // A batch run makes its own application, and its own platform that records
    // the window's messages instead of showing them.
    std::unique_ptr<QApplication> app;
    // Declared after app, so it is destroyed before it. It stays null when an application already
    // exists, and then the installed platform is left alone.
    std::unique_ptr<CScriptedPlatform> platform;
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int qtArgc = 1;
    static char qtName[] = "kordane";
    static char* qtArgv[] = {qtName, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        // Qt ends the process when its default platform finds no display; say why instead.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            err << "kordane: --snapshot needs a display (run it under xvfb-run)\n";
            return 1;
        }
        COpenGLWnd::SetDefaultSurfaceFormat();
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
        platform = std::make_unique<CScriptedPlatform>();
        CPlatform::Install(platform.get());
    }

    int code = 0;
    {
        CGLScatterGraph graph;
        // Nothing of the batch run shows on the screen.
        graph.setAttribute(Qt::WA_DontShowOnScreen);
        graph.m_nPoints = table.pointCount;
        graph.m_pPoints = points.data();
        graph.m_pColours = colours.data();
        graph.m_fPointSize = float(options.pointSize);
        graph.m_fAngleX = options.angleX;
        graph.m_fAngleY = options.angleY;
        graph.m_bPerspective = options.perspective;
        graph.SetBackColour(options.background);
        graph.PointsChanged();
        graph.AutoScale();

        // The options count picture pixels, but resize takes device-independent ones. At a ratio
        // of 2 a width of 801 becomes 400.5, rounded to 401, so the frame can come out 802 wide
        // and needs the scaling below.
        const qreal ratio = graph.devicePixelRatioF();
        graph.resize(qMax(1, qRound(options.width / ratio)), qMax(1, qRound(options.height / ratio)));
        graph.show();
        QCoreApplication::processEvents();

        if (!graph.HasContext()) {
            QCoreApplication::processEvents(); // lets the window's own message through
            if (platform)
                for (const std::string& text : platform->MessageTexts())
                    err << text << '\n';
            err << "kordane: no OpenGL context for the picture\n";
            code = 1;
        } else {
            graph.SetProjection(options.perspective);
            graph.PaintNow();
            const QSize size = graph.ClientSize();
            QImage image(size, QImage::Format_BGR888);
            std::vector<std::uint8_t> pixels(std::size_t(size.width()) * std::size_t(size.height()) * 3, 0);
            graph.CaptureFrame(pixels.data(), size.width(), size.height());
            for (int y = 0; y < size.height(); ++y) // bottom-up rows to top-down lines
                std::memcpy(image.scanLine(y),
                            pixels.data() + std::size_t(size.height() - 1 - y) * size.width() * 3,
                            std::size_t(size.width()) * 3);
            if (image.size() != QSize(options.width, options.height))
                image = image.scaled(options.width, options.height, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            // The format is fixed, so the data are PNG whatever extension the name has.
            if (!image.save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
                err << "kordane: cannot write " << output << '\n';
                code = 1;
            }
        }
        graph.hide();
    }
    // Uninstalled before platform is destroyed at the return, so that no pointer to a dead object
    // stays installed; the graph is already gone.
    if (platform)
        CPlatform::Install(nullptr);
    return code;
}
