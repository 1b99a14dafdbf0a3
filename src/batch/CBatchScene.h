#pragma once

#include "data/PlotData.h"

#include <iosfwd>
#include <memory>

class CGLScatterGraph;
class CRenderOptions;
class QApplication;

// What the batch renderers (--snapshot, --movie) share: the table read from the
// options' file (or the default data) with its display arrays, loaded as the
// viewer loads it, the application a batch run makes for itself, and a graph
// window set up off-screen from the options.
class CBatchScene {
public:
    PlotData m_data;

    // Reads the file named in options (the built-in data without one), fits the
    // chosen dimensions to it and fills the display arrays. Returns 0, or the exit
    // code after printing the message: 1 for a file that cannot be read, 2 for
    // dimensions the table does not have.
    int Load(CRenderOptions& options, std::ostream& err);

    // Makes the QApplication of a batch run, unless the process has one. False,
    // with the reason printed, when there is no display to make it on.
    static bool StartApplication(std::unique_ptr<QApplication>& app, const char* command, std::ostream& err);

    // Hands the arrays and the view of options to graph, sizes it to the asked
    // pixels and shows it without putting anything on the screen.
    void Show(CGLScatterGraph& graph, const CRenderOptions& options);
};
