/*
 * Builds the command line's answers as plain strings and leaves the printing and the exit code to
 * the caller.
 */
#include "app/CommandLineHelp.h"

#include "batch/CommandLineOptions.h"
#include "data/QuotedText.h"

#ifndef KORDANE_VERSION
#error "KORDANE_VERSION must be defined by the build"
#endif

// The option list comes from the table that the batch forms parse with, and
// that the manual page's list is checked against.
std::string CommandLineHelp::UsageText()
{
    // The forms and the exit codes are written out by hand while the options come from HelpList(),
    // so a new form or a changed exit code needs an edit here too. The adjacent literals are
    // joined before the + is applied.
    return "Usage: kordane [FILE]\n"
           "       kordane -- FILE\n"
           "       kordane --dataset PATH FILE\n"
           "       kordane --register | --unregister\n"
           "       kordane --automation | --embedding [FILE]\n"
           "       kordane --info FILE\n"
           "       kordane --snapshot OUT.png [PICTURE OPTIONS] [FILE]\n"
           "       kordane --movie OUT.avi [MOVIE OPTIONS] [PICTURE OPTIONS] [FILE]\n"
           "       kordane --help | --version\n"
           "\n"
           "Shows a table of numbers (one point per line, values separated by commas, blanks\n"
           "or tabs, after optional header lines; or a NumPy .npy array or an HDF5 file) as\n"
           "a 3-D scatter plot.\n"
           "\n" +
           CommandLineOptions::HelpList() +
           "\n"
           "Exit status: 0 done, 1 failed (unreadable file, no display for the viewer, no\n"
           "OpenGL for a picture, output not written), 2 bad command line.\n";
}

std::string CommandLineHelp::VersionText()
{
    // One side of the first + must be a std::string, since two string literals cannot be added.
    return std::string("kordane ") + KORDANE_VERSION + "\n";
}

std::string CommandLineHelp::UnknownOptionText(const std::string& option)
{
    return "kordane: unknown option " + QuotedText::Name(option) + " (see kordane --help)\n";
}
