#include "batch/CBatchScene.h"

#include "batch/CRenderOptions.h"
#include "data/FeatureFileReader.h"
#include "data/PlotArrays.h"
#include "graph/CGLScatterGraph.h"

#include <QApplication>

#include <algorithm>
#include <ostream>
#include <string>

int CBatchScene::Load(CRenderOptions& options, std::ostream& err)
{
    if (options.file.empty()) {
        if (!PlotArrays::FillDefaultTable(m_table)) {
            err << "kordane: out of memory\n";
            return 1;
        }
    } else {
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(options.file, m_table);
        if (!result.Ok()) {
            err << "kordane: " << options.file << ": " << result.message << '\n';
            return 1;
        }
    }
    std::string error;
    if (!options.FitDims(m_table.dimCount, error)) {
        err << error << '\n';
        return 2;
    }

    m_points.assign(std::size_t(m_table.pointCount), PlotPoint{});
    m_colours.assign(std::size_t(m_table.pointCount), 0);
    PlotArrays::FillPlotPoints(m_table, options.dimX, options.dimY, options.dimZ, m_points.data());
    PlotArrays::FillColours(m_table, options.dimColour, m_colours.data());
    // The default data keep their own four colours, as in the viewer.
    if (options.file.empty() && options.dimColour == 0)
        std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
                  m_colours.begin());
    return 0;
}

bool CBatchScene::StartApplication(std::unique_ptr<QApplication>& app, const char* command, std::ostream& err)
{
    if (QCoreApplication::instance() != nullptr)
        return true;
    // Qt ends the process when its default platform finds no display; say why instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        err << "kordane: " << command << " needs a display (run it under xvfb-run)\n";
        return false;
    }
    static int qtArgc = 1;
    static char qtName[] = "kordane";
    static char* qtArgv[] = {qtName, nullptr};
    COpenGLWnd::SetDefaultSurfaceFormat();
    app = std::make_unique<QApplication>(qtArgc, qtArgv);
    return true;
}

void CBatchScene::Show(CGLScatterGraph& graph, const CRenderOptions& options)
{
    graph.setAttribute(Qt::WA_DontShowOnScreen);
    graph.m_nPoints = m_table.pointCount;
    graph.m_pPoints = m_points.data();
    graph.m_pColours = m_colours.data();
    graph.m_fPointSize = float(options.pointSize);
    graph.m_fAngleX = options.angleX;
    graph.m_fAngleY = options.angleY;
    graph.m_bPerspective = options.perspective;
    graph.SetBackColour(options.background);
    graph.PointsChanged();
    graph.AutoScale();

    const qreal ratio = graph.devicePixelRatioF();
    graph.resize(qMax(1, qRound(options.width / ratio)), qMax(1, qRound(options.height / ratio)));
    graph.show();
    QCoreApplication::processEvents();
}
