/*
 * Turns the viewer's arguments into a CommandLineInfo in one pass from left to right. Until "--"
 * is met, an argument is offered first to the option table shared with the batch forms, then
 * compared with the service switches; what is left is an unknown option or a file name. Bad
 * options do not stop the pass: they are stored in the result for the caller to act on.
 */
#include "app/CommandLineInfo.h"

#include "batch/CRenderOptions.h"
#include "batch/CommandLineOptions.h"

CommandLineInfo CommandLineInfo::Parse(const std::vector<std::string>& args)
{
    CommandLineInfo info;
    bool switchesEnded = false;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!switchesEnded) {
            // The options the viewer shares with the batch forms.
            CRenderOptions shared;
            CommandLineOptions::Target target{CommandLineOptions::Form::Viewer, &shared, nullptr};
            std::size_t next = i;
            std::string error;
            const CommandLineOptions::Take take = CommandLineOptions::TakeOption(args, next, target, error);
            if (take == CommandLineOptions::Take::Taken) {
                info.dataset = shared.dataset;
                // next is where reading resumes, and the loop adds one itself: with next at 3, i
                // becomes 2 and then 3.
                i = next - 1;
                continue;
            }
            if (take == CommandLineOptions::Take::Bad) {
                if (info.optionError.empty())
                    info.optionError = error;
                continue;
            }
            if (arg == "--") {
                switchesEnded = true;
                continue;
            }
            if (arg == "--register") {
                info.shellCommand = ShellCommand::AppRegister;
                continue;
            }
            if (arg == "--unregister") {
                info.shellCommand = ShellCommand::AppUnregister;
                continue;
            }
            if (arg == "--embedding") {
                info.runEmbedded = true;
                continue;
            }
            if (arg == "--automation") {
                info.runAutomated = true;
                continue;
            }
            if (arg == "--help") {
                info.showHelp = true;
                continue;
            }
            if (arg == "--version") {
                info.showVersion = true;
                continue;
            }
            if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
                if (info.unknownOption.empty())
                    info.unknownOption = arg;
                continue;
            }
        }
        // Empty arguments are passed over, so they cannot take the place of the first real file
        // name.
        if (!haveFile && !arg.empty()) {
            info.fileName = arg;
            haveFile = true;
        }
    }
    // A service switch wins over a file: "--register a.csv" stays AppRegister, though fileName is
    // set.
    if (haveFile && info.shellCommand == ShellCommand::FileNew)
        info.shellCommand = ShellCommand::FileOpen;
    return info;
}

CommandLineInfo CommandLineInfo::Parse(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    // A std::string cannot be built from a null pointer, so a null argument becomes an empty one.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return Parse(args);
}
