#include "batch/CSnapshotCommand.h"

#include "batch/CBatchScene.h"
#include "batch/CRenderOptions.h"
#include "graph/CGLScatterGraph.h"
#include "platform/CScriptedPlatform.h"
#include "platform/DibImage.h"

#include <QApplication>
#include <QImage>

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

    CBatchScene scene;
    if (const int code = scene.Load(options, err); code != 0)
        return code;

    // A batch run makes its own application, and its own platform that records
    // the window's messages instead of showing them.
    std::unique_ptr<QApplication> app;
    if (!CBatchScene::StartApplication(app, "--snapshot", err))
        return 1;
    std::unique_ptr<CScriptedPlatform> platform;
    if (app) {
        platform = std::make_unique<CScriptedPlatform>();
        CPlatform::Install(platform.get());
    }

    int code = 0;
    {
        CGLScatterGraph graph;
        scene.Show(graph, options);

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
            std::vector<std::uint8_t> pixels(std::size_t(size.width()) * std::size_t(size.height()) * 3, 0);
            graph.CaptureFrame(pixels.data(), size.width(), size.height());
            QImage image = DibImage::FromBottomUpBgr(pixels.data(), size.width(), size.height());
            if (image.size() != QSize(options.width, options.height))
                image = image.scaled(options.width, options.height, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            if (!image.save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
                err << "kordane: cannot write " << output << '\n';
                code = 1;
            }
        }
        graph.hide();
    }
    if (platform)
        CPlatform::Install(nullptr);
    return code;
}
