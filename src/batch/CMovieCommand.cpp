#include "batch/CMovieCommand.h"

#include "batch/CBatchScene.h"
#include "batch/MovieOptions.h"
#include "batch/OffscreenSceneView.h"
#include "data/QuotedText.h"
#include "movie/CMovieRecorder.h"
#include "platform/CScriptedPlatform.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>

namespace {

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
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, std::cerr);
}

int CMovieCommand::Run(const std::vector<std::string>& args, std::ostream& err)
{
    using Form = CommandLineOptions::Form;
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        err << CommandLineOptions::UsageLine(Form::Movie) << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    const std::string output = args[0];
    std::string error;
    MovieOptions options;
    if (!CommandLineOptions::CheckOutputName(Form::Movie, output, error) ||
        !options.Parse(std::vector<std::string>(args.begin() + 1, args.end()), error)) {
        err << error << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    CBatchScene scene;
    if (const int code = scene.Load(options.render, err); code != 0)
        return code;
    // Widget-free, as --snapshot: without a display no display is looked for.
    std::unique_ptr<QCoreApplication> app;
    CBatchScene::StartApplication(app);
    // The OpenGL first: without it the movie cannot be drawn, and no file is begun.
    OffscreenSceneView view(scene, options.render);
    if (!view.Create(error)) {
        err << "kordane: " << error << '\n';
        return 1;
    }
    // The recording asks its questions of this platform: the file is the one
    // named, the compressor the one chosen; messages are printed afterwards.
    CScriptedPlatform platform;
    platform.saveFiles.push_back(output);
    platform.compressors.push_back(options.codec);
    PlatformSwap swap(&platform);

    CMovieRecorder recorder(view);
    recorder.m_bShowProgress = false;
    recorder.Record(options.framesPerSecond, options.framesPer360, options.axis);
    for (const std::string& text : platform.MessageTexts())
        err << "kordane: " << QuotedText::Name(output) << ": " << text << '\n';
    return recorder.m_outcome == CMovieRecorder::Outcome::Completed ? 0 : 1;
}
