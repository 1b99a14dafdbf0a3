#include "app/CommandLineInfo.h"

#include <gtest/gtest.h>

namespace {

using Shell = CommandLineInfo::ShellCommand;

struct Row {
    const char* name;
    std::vector<std::string> args;
    Shell shell;
    std::string file;
    bool embedded;
    bool automated;
};

const Row kRows[] = {
    {"nothing", {}, Shell::FileNew, "", false, false},
    {"relative file", {"data.txt"}, Shell::FileOpen, "data.txt", false, false},
    {"absolute path is a file", {"/tmp/points.csv"}, Shell::FileOpen, "/tmp/points.csv", false, false},
    {"path named like a switch", {"/register"}, Shell::FileOpen, "/register", false, false},
    {"path named like automation", {"/Automation"}, Shell::FileOpen, "/Automation", false, false},
    {"register", {"--register"}, Shell::AppRegister, "", false, false},
    {"unregister", {"--unregister"}, Shell::AppUnregister, "", false, false},
    {"embedding", {"--embedding"}, Shell::FileNew, "", true, false},
    {"automation", {"--automation"}, Shell::FileNew, "", false, true},
    {"automation with file", {"--automation", "/a b/c.txt"}, Shell::FileOpen, "/a b/c.txt", false, true},
    {"unknown dash name is a file", {"-x.txt"}, Shell::FileOpen, "-x.txt", false, false},
    {"single-dash switch is not ours", {"-register"}, Shell::FileOpen, "-register", false, false},
    {"switch case matters", {"--Register"}, Shell::FileOpen, "--Register", false, false},
    {"double dash ends switches", {"--", "--register"}, Shell::FileOpen, "--register", false, false},
    {"first file wins", {"one.txt", "two.txt"}, Shell::FileOpen, "one.txt", false, false},
    {"register keeps its command", {"--register", "f.txt"}, Shell::AppRegister, "f.txt", false, false},
    {"empty argument ignored", {"", "f.txt"}, Shell::FileOpen, "f.txt", false, false},
};

TEST(CommandLineInfo, ParsesKnownSwitchesAndFileNames)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const CommandLineInfo info = CommandLineInfo::Parse(row.args);
        EXPECT_EQ(info.shellCommand, row.shell);
        EXPECT_EQ(info.fileName, row.file);
        EXPECT_EQ(info.runEmbedded, row.embedded);
        EXPECT_EQ(info.runAutomated, row.automated);
    }
}

TEST(CommandLineInfo, ArgvFormSkipsProgramName)
{
    const char* argv[] = {"kordane", "/data/set.txt", nullptr};
    const CommandLineInfo info = CommandLineInfo::Parse(2, argv);
    EXPECT_EQ(info.fileName, "/data/set.txt");
    EXPECT_EQ(info.shellCommand, Shell::FileOpen);
}

} // namespace
