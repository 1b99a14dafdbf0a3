#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// `kordane --snapshot OUT.png [options] [FILE]`: draws the plot of FILE (the
// built-in default data without one) with the graph classes of the viewer into
// a PNG of the asked size and exits. The options are those of CRenderOptions;
// OUT must end in .png unless it is a device or a pipe.
// Exit codes: 0 written; 1 the file could not be read (the reader's message),
// no OpenGL context could be made or the PNG could not be written; 2 a usage
// error (one line naming the option, no file touched).
class CSnapshotCommand {
public:
    static int Run(int argc, char** argv);
    // args are the arguments after "--snapshot". Makes a QApplication when the
    // process has none yet.
    static int Run(const std::vector<std::string>& args, std::ostream& err);
};
