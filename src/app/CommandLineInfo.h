#pragma once

#include <string>
#include <vector>

// What the viewer's command line asks for: an optional file to load (with the
// table to take from it, --dataset PATH or --dataset=PATH, parsed by the row of
// CommandLineOptions the batch forms share), one of the service switches, or
// --help / --version. Only the exact switch names below and --dataset count as
// switches; any other argument starting with "--" is an unknown option,
// and every other argument (an absolute path starting with "/", a name starting
// with a single "-") is a file name. "--" ends the switches, so a file that
// happens to be called "--register" or "--frobnicate" can still be opened.
class CommandLineInfo {
public:
    enum class ShellCommand {
        FileNew,       // no file named
        FileOpen,      // fileName holds the file to load
        AppRegister,   // --register: write the service registration and end
        AppUnregister, // --unregister: remove the registration and end
    };

    ShellCommand shellCommand = ShellCommand::FileNew;
    std::string fileName;
    bool runEmbedded = false;  // --embedding: started by the bus for a client
    bool runAutomated = false; // --automation: started to serve clients
    bool showHelp = false;     // --help: print the usage and end
    bool showVersion = false;  // --version: print the name and version and end
    std::string unknownOption; // the first argument before "--" that looks like an unknown option
    std::string dataset;       // --dataset: the table of an HDF5 file of several (the last one given)
    std::string optionError;   // the first bad value or missing value of an option, one line

    // args are the arguments after the program name. The first file name wins;
    // further ones are ignored.
    static CommandLineInfo Parse(const std::vector<std::string>& args);
    static CommandLineInfo Parse(int argc, const char* const* argv);
};
