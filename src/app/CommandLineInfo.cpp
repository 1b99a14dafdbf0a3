#include "app/CommandLineInfo.h"

CommandLineInfo CommandLineInfo::Parse(const std::vector<std::string>& args)
{
    CommandLineInfo info;
    bool switchesEnded = false;
    bool haveFile = false;
    for (const std::string& arg : args) {
        if (!switchesEnded) {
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
        if (!haveFile && !arg.empty()) {
            info.fileName = arg;
            haveFile = true;
        }
    }
    if (haveFile && info.shellCommand == ShellCommand::FileNew)
        info.shellCommand = ShellCommand::FileOpen;
    return info;
}

CommandLineInfo CommandLineInfo::Parse(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return Parse(args);
}
