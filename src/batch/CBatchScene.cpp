/*
 * Turns parsed picture options into a finished image without opening a window. Load comes first:
 * it fills m_data and settles the dimensions in the options, and Scene and the names then read
 * their choice back from m_data. StartApplication gives the process its Qt application, which both
 * batch commands do between Load and drawing. Draw hands this object and the options to an
 * OffscreenSceneView and sorts what happens into drawn, no OpenGL or no memory.
 */
#include "batch/CBatchScene.h"

#include "batch/CRenderOptions.h"
#include "batch/OffscreenSceneView.h"
#include "data/ColumnNames.h"
#include "data/FeatureFileReader.h"
#include "data/QuotedText.h"
#include "graph/AxisRange.h"
#include "platform/CDisplayStartGuard.h"
#include "view/COpenGLWnd.h"
#include "view/ScatterScene.h"

#include <QGuiApplication>
#include <QImage>

#include <new>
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
        FeatureFileReader::Options readOptions;
        readOptions.dataset = options.dataset;
        if (result.Ok())
            result = m_data.Load(reader, readOptions);
        if (!result.Ok()) {
            err << "kordane: " << QuotedText::Name(options.file) << ": " << result.message << '\n';
            return 1;
        }
    }
    std::string error;
    // FitDims may replace the default dimensions in options, so it has to run before they are
    // compared with the table's choice and passed on below.
    if (!options.FitDims(m_data.Table().dimCount, error)) {
        err << error << '\n';
        return 2;
    }
    // As in the viewer, the default data keep their own four colours until a
    // colour dimension is chosen.
    const bool recolour = options.dimColour != m_data.Chosen().colour;
    // The colour is set only after the axes were accepted; a failure of either ends with the usage
    // code 2, not 1.
    if (m_data.ChooseAxes(options.dimX, options.dimY, options.dimZ) != PlotData::Status::Ok ||
        (recolour && m_data.ColourBy(options.dimColour) != PlotData::Status::Ok)) {
        err << "kordane: bad value for --dims\n";
        return 2;
    }
    return 0;
}

void CBatchScene::StartApplication(std::unique_ptr<QCoreApplication>& app)
{
    // An application that already exists is kept, and app stays empty, so the caller does not own
    // it.
    if (QCoreApplication::instance() != nullptr)
        return;
    const bool noDisplay = CDisplayStartGuard::NoDisplayNamed();
    // QGuiApplication keeps references to argc and argv for its whole life, which goes on after
    // this function returns; hence the statics. The fourth slot keeps the list null-terminated
    // when all three arguments are used.
    static int qtArgc = 1;
    static char qtName[] = "kordane";
    static char qtPlatformSwitch[] = "-platform";
    static char qtOffscreen[] = "offscreen";
    static char* qtArgv[] = {qtName, nullptr, nullptr, nullptr};
    if (noDisplay) {
        // The offscreen platform connects to nothing; the picture then comes from EGL.
        qtArgc = 3;
        qtArgv[1] = qtPlatformSwitch;
        qtArgv[2] = qtOffscreen;
    }
    COpenGLWnd::SetDefaultSurfaceFormat();
    CDisplayStartGuard guard(CDisplayStartGuard::Mode::Batch);
    app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
}

void CBatchScene::ShowNamesAndLegend(const CRenderOptions& options, std::string (&names)[3],
                                     ColourLegend& legend) const
{
    const PlotData::Dimensions& chosen = m_data.Chosen();
    const int shown[3] = {chosen.x, chosen.y, chosen.z};
    // Dimensions count from 1 and columns from 0: dimension 3 takes the name at index 2. A
    // dimension below 1 has no column and gets an empty name, and the test comes before the
    // subtraction, which would otherwise wrap in std::size_t.
    for (int axis = 0; axis < 3; ++axis)
        names[axis] = options.titles && m_data.HasData() && shown[axis] >= 1
                          ? ColumnNames::NameOf(m_data.Names(), std::size_t(shown[axis] - 1))
                          : std::string();
    legend =
        options.legend ? ColourLegend::Of(m_data.Table(), chosen.colour, m_data.Names()) : ColourLegend();
}

ScatterScene CBatchScene::Scene(const CRenderOptions& options) const
{
    ScatterScene scene;
    scene.m_points = m_data.Points();
    scene.m_colours = m_data.Colours();
    scene.m_fPointSize = float(options.pointSize);
    scene.m_fAngleX = options.angleX;
    scene.m_fAngleY = options.angleY;
    scene.m_bPerspective = options.perspective != 0;
    scene.m_crBackground = options.background;
    scene.m_bDensity = options.density;
    // Every axis autoscaled, as the graph does for a new load.
    if (scene.HasPoints())
        AxisRange::FitAutoscaled(scene, scene.m_points);
    ShowNamesAndLegend(options, scene.m_strAxisNames, scene.m_legend);
    return scene;
}

CBatchScene::DrawResult CBatchScene::Draw(const CRenderOptions& options, QImage& picture,
                                          std::string& error) const
{
    OffscreenSceneView view(*this, options);
    try {
        if (!view.Create(error))
            return view.MemoryShort() ? DrawResult::NoMemory : DrawResult::NoOpenGL;
        // One frame: the picture that is saved is the only one drawn.
        view.PaintNow();
        // PaintNow hands back no result, so a shortage while painting has to be asked for before
        // the picture is read.
        if (view.MemoryShort())
            return DrawResult::NoMemory;
        picture = view.Picture();
    } catch (const std::bad_alloc&) {
        // Thrown by the glyphs or by the driver itself (its compiler), maybe
        // inside a GL call: the context is not to be trusted again.
        view.Abandon();
        // A caller never gets a half-made picture along with NoMemory.
        picture = QImage();
        return DrawResult::NoMemory;
    }
    // A QImage whose pixels could not be allocated is null, so a null picture counts as a memory
    // shortage.
    return picture.isNull() ? DrawResult::NoMemory : DrawResult::Drawn;
}
