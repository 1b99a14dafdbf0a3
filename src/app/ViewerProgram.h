#pragma once

#include <filesystem>
#include <vector>

// The viewer program, which the kordane command runs in its own place for
// everything but a table's summary: beside the command in the build tree,
// in libexec/kordane once installed.
class ViewerProgram {
public:
    static constexpr const char* kName = "kordane-viewer";

    // Where to look for the viewer program, in order, for the command at self.
    static std::vector<std::filesystem::path> Places(const std::filesystem::path& self);

    // The kordane command that runs the viewer program at viewer, for what
    // names the program to others (the automation service's file): the
    // command beside it in the build tree, or in bin installed; the viewer
    // itself when neither is there.
    static std::filesystem::path Command(const std::filesystem::path& viewer);

    // Runs the viewer program in this process's place with argv (argv[0]
    // kept, so that its messages name the command). Returns 1 only when no
    // place held a program that could be run, after saying so on standard
    // error.
    static int Exec(char** argv);
};
