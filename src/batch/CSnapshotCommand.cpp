/*
 * Runs one snapshot from arguments to PNG, stopping at the first step that fails. The arguments
 * are checked before the table is loaded, and the table before Qt starts, so a usage error or
 * unreadable file costs no OpenGL setup. Exit code 2 stands for bad usage, including dimensions
 * the table lacks, and 1 for failures in reading, drawing or saving.
 */
#include "batch/CSnapshotCommand.h"

#include "batch/CBatchScene.h"
#include "batch/CRenderOptions.h"
#include "data/QuotedText.h"
#include "view/PictureFile.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <iostream>
#include <memory>

int CSnapshotCommand::Run(int argc, char** argv)
{
    std::vector<std::string> args;
    // Skips the program name and the switch; with nothing after them the list is empty and the
    // usage line is printed.
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, std::cerr);
}

int CSnapshotCommand::Run(const std::vector<std::string>& args, std::ostream& err)
{
    using Form = CommandLineOptions::Form;
    // A leading dash means an option stands where the output name belongs, as in "--snapshot
    // --titles".
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        err << CommandLineOptions::UsageLine(Form::Snapshot) << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    const std::string output = args[0];
    std::string error;
    if (!CommandLineOptions::CheckOutputName(Form::Snapshot, output, error)) {
        err << error << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    CRenderOptions options;
    if (!options.Parse(std::vector<std::string>(args.begin() + 1, args.end()), error)) {
        err << error << '\n';
        return CommandLineOptions::kExitBadUsage;
    }

    CBatchScene scene;
    if (const int code = scene.Load(options, err); code != 0)
        return code;

    // A batch run makes its own application object; without a display it
    // neither needs nor looks for one.
    std::unique_ptr<QCoreApplication> app;
    CBatchScene::StartApplication(app);
    QImage picture;
    // Only NoOpenGL takes its text from error; a memory shortage has a fixed message and names the
    // output.
    switch (scene.Draw(options, picture, error)) {
    case CBatchScene::DrawResult::Drawn:
        break;
    case CBatchScene::DrawResult::NoOpenGL:
        err << "kordane: " << error << '\n';
        return 1;
    case CBatchScene::DrawResult::NoMemory:
        err << "kordane: " << QuotedText::Name(output) << ": " << PictureFile::kNoMemory << '\n';
        return 1;
    }
    if (!PictureFile::SavePng(picture, QString::fromLocal8Bit(output.c_str()), error)) {
        err << "kordane: " << QuotedText::Name(output) << ": " << error << '\n';
        return 1;
    }
    return 0;
}
