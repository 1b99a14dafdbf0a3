/*
 * Checks CommandLineInfo::Parse against a table of argument lists, each with the complete result
 * expected of it, and then checks the form that takes argc and argv. The loop parses each row
 * afresh and compares all nine fields, so a switch that also disturbs an unrelated field fails its
 * row. The second test covers only what differs in the argv form, the handling of the program
 * name.
 */
#include "app/CommandLineInfo.h"

#include <gtest/gtest.h>

namespace {

using Shell = CommandLineInfo::ShellCommand;

// Rows are filled by position, so a new member belongs at the end with a default; put elsewhere,
// it would shift the values of the existing rows. The defaults let a row stop early and still
// expect those fields to be empty or false.
struct Row {
    const char* name;
    // Without the program name, unlike argv.
    std::vector<std::string> args;
    // FileOpen goes with a file name and FileNew with none, but a register command stays even when
    // a file follows it.
    Shell shell;
    std::string file;
    bool embedded;
    bool automated;
    // The first unknown option exactly as typed, with any value attached: "--size=10x10" is
    // expected whole. Parsing goes on after it, so a later "f.txt" is still the file.
    std::string unknown = "";
    bool help = false;
    bool version = false;
    std::string dataset = "";
    // The whole message, compared word for word. In the rows that expect one, dataset stays empty
    // while the file name is still found.
    std::string error = "";
};

// Many rows pin down order. In {"--dataset", "/--help", "f.h5"} the second argument is taken as
// the value, so help stays false and f.h5 is the file; in {"--", "--register"} the first argument
// ends the switches, so the second is a file name.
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
    {"switch case matters", {"--Register"}, Shell::FileNew, "", false, false, "--Register"},
    {"double dash ends switches", {"--", "--register"}, Shell::FileOpen, "--register", false, false},
    {"unknown option", {"--frobnicate", "f.txt"}, Shell::FileOpen, "f.txt", false, false, "--frobnicate"},
    {"first unknown option named", {"--a", "--b=1"}, Shell::FileNew, "", false, false, "--a"},
    {"unknown option after double dash is a file",
     {"--", "--frobnicate"},
     Shell::FileOpen,
     "--frobnicate",
     false,
     false},
    {"help", {"--help"}, Shell::FileNew, "", false, false, "", true},
    {"help among others",
     {"f.txt", "--help", "--bad"},
     Shell::FileOpen,
     "f.txt",
     false,
     false,
     "--bad",
     true},
    {"version", {"--version"}, Shell::FileNew, "", false, false, "", false, true},
    {"help after double dash is a file", {"--", "--help"}, Shell::FileOpen, "--help", false, false},
    {"batch form after the first place is unknown",
     {"f.txt", "--info"},
     Shell::FileOpen,
     "f.txt",
     false,
     false,
     "--info"},
    {"first file wins", {"one.txt", "two.txt"}, Shell::FileOpen, "one.txt", false, false},
    {"register keeps its command", {"--register", "f.txt"}, Shell::AppRegister, "f.txt", false, false},
    {"empty argument ignored", {"", "f.txt"}, Shell::FileOpen, "f.txt", false, false},
    {"dataset before the file",
     {"--dataset", "/g/t", "f.h5"},
     Shell::FileOpen,
     "f.h5",
     false,
     false,
     "",
     false,
     false,
     "/g/t"},
    {"dataset with equals after the file",
     {"f.h5", "--dataset=/t"},
     Shell::FileOpen,
     "f.h5",
     false,
     false,
     "",
     false,
     false,
     "/t"},
    {"dataset named like a switch",
     {"--dataset", "/--help", "f.h5"},
     Shell::FileOpen,
     "f.h5",
     false,
     false,
     "",
     false,
     false,
     "/--help"},
    {"the last dataset wins",
     {"--dataset=/a", "--dataset", "/b"},
     Shell::FileNew,
     "",
     false,
     false,
     "",
     false,
     false,
     "/b"},
    {"dataset without a value",
     {"f.h5", "--dataset"},
     Shell::FileOpen,
     "f.h5",
     false,
     false,
     "",
     false,
     false,
     "",
     "kordane: --dataset needs a value"},
    {"dataset not a path in the file",
     {"--dataset=t", "f.h5"},
     Shell::FileOpen,
     "f.h5",
     false,
     false,
     "",
     false,
     false,
     "",
     "kordane: bad value for --dataset: 't' (expected an HDF5 path starting with /)"},
    {"dataset after double dash is a file", {"--", "--dataset"}, Shell::FileOpen, "--dataset", false, false},
    {"batch option is no viewer option",
     {"--size=10x10", "f.txt"},
     Shell::FileOpen,
     "f.txt",
     false,
     false,
     "--size=10x10"},
};

TEST(CommandLineInfo, ParsesKnownSwitchesAndFileNames)
{
    for (const Row& row : kRows) {
        // All rows share the checks below, so the trace is what tells which row failed.
        SCOPED_TRACE(row.name);
        const CommandLineInfo info = CommandLineInfo::Parse(row.args);
        EXPECT_EQ(info.shellCommand, row.shell);
        EXPECT_EQ(info.fileName, row.file);
        EXPECT_EQ(info.runEmbedded, row.embedded);
        EXPECT_EQ(info.runAutomated, row.automated);
        EXPECT_EQ(info.unknownOption, row.unknown);
        EXPECT_EQ(info.showHelp, row.help);
        EXPECT_EQ(info.showVersion, row.version);
        EXPECT_EQ(info.dataset, row.dataset);
        EXPECT_EQ(info.optionError, row.error);
    }
}

// The count 2 covers the program name and the path but not the closing null. Were argv[0] parsed
// too, "kordane" would be the first file and win over the path.
TEST(CommandLineInfo, ArgvFormSkipsProgramName)
{
    const char* argv[] = {"kordane", "/data/set.txt", nullptr};
    const CommandLineInfo info = CommandLineInfo::Parse(2, argv);
    EXPECT_EQ(info.fileName, "/data/set.txt");
    EXPECT_EQ(info.shellCommand, Shell::FileOpen);
}

} // namespace
