#include "batch/CBatchScene.h"

#include "batch/CRenderOptions.h"
#include "data/FeatureFileReader.h"
#include "graph/CGLScatterGraph.h"

#include <QApplication>

#include <ostream>
#include <string>

int CBatchScene::Load(CRenderOptions& options, std::ostream& err)
{
    if (options.file.empty()) {
        if (m_data.SetDefault() != PlotData::Status::Ok) {
            err << "kordane: out of memory\n";
            return 1;
        }
    } else {
        FeatureFileReader reader;
        FeatureFileReader::Result result = reader.Open(options.file);
        if (result.Ok())
            result = m_data.Load(reader);
        if (!result.Ok()) {
            err << "kordane: " << options.file << ": " << result.message << '\n';
            return 1;
        }
    }
    std::string error;
    if (!options.FitDims(m_data.Table().dimCount, error)) {
        err << error << '\n';
        return 2;
    }
    // As in the viewer, the default data keep their own four colours until a
    // colour dimension is chosen.
    const bool recolour = options.dimColour != m_data.Chosen().colour;
    if (m_data.ChooseAxes(options.dimX, options.dimY, options.dimZ) != PlotData::Status::Ok ||
        (recolour && m_data.ColourBy(options.dimColour) != PlotData::Status::Ok)) {
        err << "kordane: bad value for --dims\n";
        return 2;
    }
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
    graph.m_nPoints = m_data.PointCount();
    graph.m_pPoints = m_data.Points().data();
    graph.m_pColours = m_data.Colours().data();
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
