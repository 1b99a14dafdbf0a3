// Entry point of the viewer program: batch forms first (they need no dialog), then the viewer.
#include "app/CKordaneApp.h"
#include "batch/CInfoCommand.h"
#include "batch/CMovieCommand.h"
#include "batch/CSnapshotCommand.h"

#include <csignal>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    // A reader that goes away (a closed pipe, a FIFO whose reader ended) makes
    // a write fail with EPIPE, which every writer reports as its own failure;
    // the signal would end the program without a word instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Blocks of a megabyte and more (pictures, their copies, the readers'
    // buffers) are mapped for themselves and given back when freed. The C
    // library would otherwise raise that threshold after the first such free
    // and keep later ones in its heap, where the memory stays with the
    // process: with a table of gigabytes every such megabyte counts.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (argc >= 2 && std::strcmp(argv[1], "--info") == 0)
        return CInfoCommand::Run(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--snapshot") == 0)
        return CSnapshotCommand::Run(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--movie") == 0)
        return CMovieCommand::Run(argc, argv);
    return CKordaneApp::Run(argc, argv);
}
