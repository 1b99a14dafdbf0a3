// The program's command line as a user meets it: the real binary run with and
// without a display, its exit code and the first line it prints.
#include "app/CommandLineHelp.h"
#include "batch/CommandLineOptions.h"

#include "data/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

enum class Display {
    Kept,  // the test's own environment (a virtual X server under ctest)
    Unset, // DISPLAY, WAYLAND_DISPLAY, XAUTHORITY and QT_QPA_PLATFORM unset
    Bogus, // DISPLAY names a server that does not exist
};

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

Outcome RunKordane(const TempDir& dir, Display display, const std::vector<std::string>& args,
                   const std::string& program = KORDANE_BINARY_PATH)
{
    std::string command = "cd " + Quote(dir.Path().string()) + " && ";
    if (display == Display::Unset)
        command += "env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM ";
    else if (display == Display::Bogus)
        command += "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4999 ";
    // No registration of the test's own may land in the user's data folder.
    command += "XDG_DATA_HOME=" + Quote((dir.Path() / "xdg").string()) + " ";
    command += Quote(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += Quote(arg);
    }
    command += " >out.txt 2>err.txt";
    Outcome outcome;
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status); // a signal in the program shows as 128 + its number
    outcome.out = ReadAll(dir.Path() / "out.txt");
    outcome.err = ReadAll(dir.Path() / "err.txt");
    return outcome;
}

const char* DisplayName(Display display)
{
    switch (display) {
    case Display::Kept:
        return "display kept";
    case Display::Unset:
        return "no display";
    case Display::Bogus:
        return "unreachable display";
    }
    return "";
}

TEST(CommandLine, AnswersWithExitCodesAndFirstLines)
{
    TempDir dir;
    const std::string version = std::string("kordane ") + KORDANE_VERSION;
    const std::string unknown = "kordane: unknown option --frobnicate (see kordane --help)";
    struct Row {
        std::vector<std::string> args;
        Display display;
        int code;
        std::string out; // first line of stdout ("" for none)
        std::string err; // first line of stderr ("" for none)
    };
    const Row rows[] = {
        {{"--help"}, Display::Kept, 0, "Usage: kordane [FILE]", ""},
        {{"--help"}, Display::Unset, 0, "Usage: kordane [FILE]", ""},
        {{"--help"}, Display::Bogus, 0, "Usage: kordane [FILE]", ""},
        {{"points.txt", "--help", "--frobnicate"}, Display::Unset, 0, "Usage: kordane [FILE]", ""},
        {{"--version"}, Display::Kept, 0, version, ""},
        {{"--version"}, Display::Unset, 0, version, ""},
        {{"--version"}, Display::Bogus, 0, version, ""},
        {{"--frobnicate"}, Display::Kept, 2, "", unknown},
        {{"--frobnicate"}, Display::Unset, 2, "", unknown},
        {{"points.txt", "--frobnicate"}, Display::Unset, 2, "", unknown},
        {{"--version", "--frobnicate"}, Display::Kept, 2, "", unknown},
        {{"--size=10x10"},
         Display::Unset,
         2,
         "",
         "kordane: unknown option --size=10x10 (see kordane --help)"},
        {{"--info", "/no/such/file"}, Display::Kept, 1, "", "kordane: /no/such/file: Couldn't open file"},
        {{"--dataset", "table", "points.h5"},
         Display::Unset,
         2,
         "",
         "kordane: bad value for --dataset: 'table' (expected an HDF5 path starting with /)"},
        {{"points.h5", "--dataset"}, Display::Kept, 2, "", "kordane: --dataset needs a value"},
        {{"--info", "/no/such/file"}, Display::Unset, 1, "", "kordane: /no/such/file: Couldn't open file"},
        {{"--snapshot", "never.png", "/no/such/file"},
         Display::Kept,
         1,
         "",
         "kordane: /no/such/file: Couldn't open file"},
        {{"--snapshot", "never.png", "/no/such/file"},
         Display::Unset,
         1,
         "",
         "kordane: /no/such/file: Couldn't open file"},
        {{"--movie", "never.avi", "/no/such/file"},
         Display::Kept,
         1,
         "",
         "kordane: /no/such/file: Couldn't open file"},
        {{"--movie", "never.avi", "/no/such/file"},
         Display::Unset,
         1,
         "",
         "kordane: /no/such/file: Couldn't open file"},
        {{},
         Display::Unset,
         1,
         "",
         "kordane: the viewer needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"points.txt"},
         Display::Unset,
         1,
         "",
         "kordane: the viewer needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // After "--" a name like an option is a file: the viewer starts (and needs a display).
        {{"--", "--frobnicate"},
         Display::Unset,
         1,
         "",
         "kordane: the viewer needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{}, Display::Bogus, 1, "", "kordane: the viewer needs a display, and cannot open DISPLAY=:4999"},
    };
    for (const Row& row : rows) {
        std::string name = DisplayName(row.display);
        for (const std::string& arg : row.args)
            name += " " + arg;
        SCOPED_TRACE(name);
        const Outcome outcome = RunKordane(dir, row.display, row.args);
        EXPECT_EQ(outcome.code, row.code) << outcome.err;
        EXPECT_EQ(FirstLine(outcome.out), row.out);
        EXPECT_EQ(FirstLine(outcome.err), row.err);
        // Errors are one line, and none of Qt's platform text comes through.
        if (!row.err.empty()) {
            EXPECT_EQ(outcome.err, row.err + "\n");
        }
        EXPECT_EQ(outcome.err.find("qt.qpa"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("Qt platform plugin"), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "never.png"));
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "never.avi"));
    }
}

// An answer that cannot be written says why in one line; a name that would
// break the line is quoted.
TEST(CommandLine, TheCommandAnswersInfoItselfAndRunsTheViewerProgramFromItsOwnPlace)
{
    // The command copied into a folder of its own, as an installed one in
    // bin: the viewer program is looked for in ../libexec/kordane, never
    // in the current folder or on the search path.
    TempDir dir;
    const std::filesystem::path command = dir.Path() / "bin" / "kordane";
    std::filesystem::create_directories(command.parent_path());
    std::filesystem::copy_file(KORDANE_BINARY_PATH, command);
    const std::string table = dir.Write("t.txt", "1 2\n3 4\n");
    const std::string info = "points 2\ndimensions 2\ndim 1 min 1 max 3\ndim 2 min 2 max 4\n";
    // A program of the viewer's name in the current folder is not run.
    dir.Write("kordane-viewer", "#!/bin/sh\necho planted\n");
    std::filesystem::permissions(dir.Path() / "kordane-viewer", std::filesystem::perms::owner_all);

    Outcome alone = RunKordane(dir, Display::Unset, {"--info", table}, command.string());
    EXPECT_EQ(alone.code, 0) << alone.err;
    EXPECT_EQ(alone.out, info);
    alone = RunKordane(dir, Display::Unset, {"--version"}, command.string());
    EXPECT_EQ(alone.code, 1);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, "kordane: cannot start the viewer program " +
                             (dir.Path() / "libexec" / "kordane" / "kordane-viewer").string() +
                             ": No such file or directory\n");

    // With the viewer program where an installation puts it, the command is whole.
    const std::filesystem::path viewer = dir.Path() / "libexec" / "kordane" / "kordane-viewer";
    std::filesystem::create_directories(viewer.parent_path());
    std::filesystem::create_symlink(
        std::filesystem::path(KORDANE_BINARY_PATH).parent_path() / "kordane-viewer", viewer);
    const Outcome whole = RunKordane(dir, Display::Unset, {"--version"}, command.string());
    EXPECT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(FirstLine(whole.out).rfind("kordane ", 0), 0u) << whole.out;
}

TEST(CommandLine, AnswersThatCannotBeWrittenOrWouldBreakTheLine)
{
    TempDir dir;
    struct Row {
        std::string command; // after the program's path
        int code;
        std::string err;
    };
    const Row rows[] = {
        {"--help >/dev/full", 1, "kordane: standard output: No space left on device\n"},
        {"--version >/dev/full", 1, "kordane: standard output: No space left on device\n"},
        {"$'--a\\nb' >/dev/null", 2, "kordane: unknown option '--a\\nb' (see kordane --help)\n"},
        {"--snapshot $'x\\ty' >/dev/null", 2,
         "kordane: the output of --snapshot must be named *.png (or be a device or a pipe), not 'x\\ty'\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const std::string err = (dir.Path() / "err.txt").string();
        const std::string command =
            "bash -c " + Quote("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                               Quote(KORDANE_BINARY_PATH) + " " + row.command + " 2>" + Quote(err));
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.code);
        EXPECT_EQ(ReadAll(err), row.err);
    }
}

TEST(CommandLine, HelpIsTheProgramsOwnText)
{
    TempDir dir;
    const Outcome outcome = RunKordane(dir, Display::Unset, {"--help"});
    EXPECT_EQ(outcome.out, CommandLineHelp::UsageText());
    EXPECT_EQ(outcome.err, "");
}

// The options named in a text: every "--word", counted once.
std::set<std::string> Options(const std::string& text)
{
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST(CommandLine, ManualPageListsTheOptionsOfHelp)
{
    std::string page = ReadAll(KORDANE_MANPAGE_PATH);
    ASSERT_FALSE(page.empty()) << KORDANE_MANPAGE_PATH;
    // Roff writes a minus as "\-" and switches fonts with "\fB", "\fI", "\fR", "\fP".
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    const std::set<std::string> help = Options(CommandLineHelp::UsageText());
    EXPECT_GE(help.size(), 20u);
    EXPECT_EQ(Options(page), help);
}

// The page's option list is the one the table makes, word for word: a row
// added or changed is a change of this section too (the failure shows the text).
TEST(CommandLine, ManualPageListsTheTablesOptions)
{
    const std::string page = ReadAll(KORDANE_MANPAGE_PATH);
    const std::size_t begin = page.find(".SH OPTIONS\n");
    const std::size_t end = page.find(".SH EXIT STATUS\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string section = page.substr(begin + 12, end - begin - 12);
    EXPECT_EQ(section, CommandLineOptions::ManualList());
}

// --help lists every row of the table, each once, with its value form.
TEST(CommandLine, HelpListsEveryRowOfTheTable)
{
    const std::string help = CommandLineHelp::UsageText();
    for (const CommandLineOptions::Option& row : CommandLineOptions::Table()) {
        std::string lead = "\n  ";
        lead += row.name;
        if (!row.value.empty()) {
            lead += ' ';
            lead += row.value;
        }
        SCOPED_TRACE(lead);
        const std::size_t at = help.find(lead + " ");
        const std::size_t atEnd = help.find(lead + "\n");
        EXPECT_TRUE(at != std::string::npos || atEnd != std::string::npos);
    }
    // No line is wider than a terminal.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLine, ManualPageIsCleanRoff)
{
    TempDir dir;
    const std::string command = "groff -man -ww -z -Tutf8 " + Quote(KORDANE_MANPAGE_PATH) + " >" +
                                Quote((dir.Path() / "warnings.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(dir.Path() / "warnings.txt"), "");
}

} // namespace
