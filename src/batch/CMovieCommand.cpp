#include "batch/CMovieCommand.h"

#include "batch/CBatchScene.h"
#include "batch/MovieOptions.h"
#include "batch/OffscreenSceneView.h"
#include "data/QuotedText.h"
#include "movie/CMovieRecorder.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <new>

namespace {

std::string NoMemoryFor(const MovieOptions& options)
{
    return "not enough memory for a " + std::to_string(options.render.width) + "x" +
           std::to_string(options.render.height) + " movie frame";
}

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
    // Memory the checked allocations did not cover (the toolkit's, the
    // table's) ends the run the same way: the unwinding drops the temporary
    // file, and the old movie stays.
    try {
        return Record(output, options, err);
    } catch (const std::bad_alloc&) {
        err << "kordane: " << QuotedText::Name(output) << ": " << NoMemoryFor(options) << '\n';
        return 1;
    }
}

int CMovieCommand::Record(const std::string& output, MovieOptions& options, std::ostream& err)
{
    CBatchScene scene;
    if (const int code = scene.Load(options.render, err); code != 0)
        return code;
    // Widget-free, as --snapshot: without a display no display is looked for.
    std::unique_ptr<QCoreApplication> app;
    CBatchScene::StartApplication(app);
    // The OpenGL first: without it the movie cannot be drawn, and no file is begun.
    OffscreenSceneView view(scene, options.render);
    std::string error;
    if (!view.Create(error)) {
        switch (view.LastFailure()) {
        case OffscreenGL::Failure::NoMemoryForPicture:
            err << "kordane: " << QuotedText::Name(output) << ": " << NoMemoryFor(options) << '\n';
            break;
        case OffscreenGL::Failure::NoMemoryForOpenGL:
            err << "kordane: " << QuotedText::Name(output) << ": " << error << '\n';
            break;
        default:
            err << "kordane: " << error << '\n';
        }
        return 1;
    }
    // The file and the compressor are given, so nothing is asked; the
    // recording's messages are printed, and no platform is needed. The movie
    // replaces the file only when it is whole.
    CMovieRecorder recorder(view);
    recorder.m_bShowProgress = false;
    recorder.m_target = CMovieRecorder::Target{output, options.codec};
    recorder.m_report = [&](const std::string& text) {
        err << "kordane: " << QuotedText::Name(output) << ": " << text << '\n';
    };
    recorder.Record(options.framesPerSecond, options.framesPer360, options.axis);
    return recorder.m_outcome == CMovieRecorder::Outcome::Completed ? 0 : 1;
}
