// Entry point of the kordane command. A table's summary (--info) needs only
// the reader, so it is answered here, by a program that loads none of the
// window system's libraries (they took about 10 ms of every start);
// everything else is the viewer program's, started in this process's place.
#include "app/ViewerProgram.h"
#include "batch/CInfoCommand.h"

#include <csignal>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--info") == 0) {
        // As in the viewer program: a closed pipe is a failed write, not
        // the end of the program; large blocks go back to the system.
        std::signal(SIGPIPE, SIG_IGN);
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        return CInfoCommand::Run(argc, argv);
    }
    return ViewerProgram::Exec(argv);
}
