#include "app/CommandLineHelp.h"

#ifndef KORDANE_VERSION
#error "KORDANE_VERSION must be defined by the build"
#endif

// Kept in step with the manual page kordane.1, which lists the same options.
std::string CommandLineHelp::UsageText()
{
    return "Usage: kordane [FILE]\n"
           "       kordane -- FILE\n"
           "       kordane --register | --unregister\n"
           "       kordane --automation | --embedding [FILE]\n"
           "       kordane --info FILE\n"
           "       kordane --snapshot OUT.png [PICTURE OPTIONS] [FILE]\n"
           "       kordane --movie OUT.avi [MOVIE OPTIONS] [PICTURE OPTIONS] [FILE]\n"
           "       kordane --help | --version\n"
           "\n"
           "Shows a table of numbers (one point per line, values separated by commas, blanks\n"
           "or tabs, after optional header lines) as a 3-D scatter plot.\n"
           "\n"
           "Viewer (needs a display):\n"
           "  FILE                    load FILE at start-up\n"
           "  --                      end of options: the next argument is FILE even if it\n"
           "                          starts with \"--\"\n"
           "  --register              write the per-user D-Bus service file (and a desktop\n"
           "                          entry when none is installed), then end\n"
           "  --unregister            remove what --register wrote, then end\n"
           "  --automation, --embedding\n"
           "                          serve Kordane.Application on the session bus\n"
           "\n"
           "Batch forms (no window, no display needed):\n"
           "  --info FILE             print the point count, the dimension count and each\n"
           "                          dimension's range\n"
           "  --snapshot OUT.png      draw the plot of FILE (default data without one) into\n"
           "                          a PNG\n"
           "  --movie OUT.avi         record one full turn of the plot as an AVI movie\n"
           "\n"
           "Picture options (also as --option=value):\n"
           "  --size WxH              picture size, 1 to 8192 each (default 640x480)\n"
           "  --dims X,Y,Z[,C]        dimensions on the axes from 1, colour index from 0\n"
           "                          (0: none; default 1,2,3,0)\n"
           "  --angles AX,AY          view angles in degrees (default 10,-15)\n"
           "  --projection ortho|persp  projection (default ortho)\n"
           "  --point-size N          point size 0 to 9 (default 3)\n"
           "  --background RRGGBB     background colour in hexadecimal (default 000000)\n"
           "  --titles                the dimensions' names beside the axis letters\n"
           "  --legend                the colour legend, when a colour index is chosen\n"
           "\n"
           "Movie options:\n"
           "  --frames N              frames in one turn, 10 to 1440 (default 120)\n"
           "  --fps F                 frames a second, 4 to 60 (default 25)\n"
           "  --axis y|z              turn about the Y axis (default) or the Z axis\n"
           "  --codec raw|rle8        uncompressed or run-length coded (default rle8)\n"
           "\n"
           "  --help                  print this text and end\n"
           "  --version               print the program's name and version and end\n"
           "\n"
           "Exit status: 0 done, 1 failed (unreadable file, no display for the viewer, no\n"
           "OpenGL for a picture, output not written), 2 bad command line.\n";
}

std::string CommandLineHelp::VersionText()
{
    return std::string("kordane ") + KORDANE_VERSION + "\n";
}

std::string CommandLineHelp::UnknownOptionText(const std::string& option)
{
    return "kordane: unknown option " + option + " (see kordane --help)\n";
}
