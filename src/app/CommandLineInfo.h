#pragma once

#include <string>
#include <vector>

// What the viewer's command line asks for: an optional file to load, or one of
// the service switches. Only the exact switch names below count as switches;
// every other argument (an absolute path starting with "/", a name starting
// with "-" that is no known switch) is a file name. "--" ends the switches, so
// a file that happens to be called "--register" can still be opened.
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

    // args are the arguments after the program name. The first file name wins;
    // further ones are ignored.
    static CommandLineInfo Parse(const std::vector<std::string>& args);
    static CommandLineInfo Parse(int argc, const char* const* argv);
};
