#pragma once

#include <iosfwd>

// `kordane --info FILE`: reads FILE with the feature file reader, without any
// window or display, and prints
//     points N
//     dimensions D
//     dim K min MIN max MAX      (one line per dimension, K from 1)
// with the shortest text that reads back as the same 32-bit float. On a failure
// the reader's message goes to the error stream and the result is 1, as for
// output that could not be written (one line with the reason); a missing or
// surplus argument prints the usage and gives 2.
class CInfoCommand {
public:
    static int Run(int argc, char** argv);
    static int Run(int argc, char** argv, std::ostream& out, std::ostream& err);
};
