#pragma once

#include "batch/CommandLineOptions.h"

#include <string>

// The command line's own answers, which need no window and no display: the
// usage of every form (--help), the program's name and version (--version) and
// the one-line refusal of an option nobody knows.
class CommandLineHelp {
public:
    // The whole --help text, ending in a newline; every option of every form.
    static std::string UsageText();
    // "kordane VERSION\n", the version being the build's project version.
    static std::string VersionText();
    // One line naming the option, ending in a newline.
    static std::string UnknownOptionText(const std::string& option);

    // Exit codes of the command line: a bad command line is 2, as with the
    // batch forms' bad values.
    static constexpr int kExitBadUsage = CommandLineOptions::kExitBadUsage;
};
