#pragma once

#include "data/PlotData.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ColourLegend;
class CRenderOptions;
class QCoreApplication;
class QImage;
struct ScatterScene;

// What the batch renderers (--snapshot, --movie) share: the table read from the
// options' file (or the default data) with its display arrays, loaded as the
// viewer loads it, the application a batch run makes for itself, and the
// picture of the options (drawn by OffscreenSceneView, no window).
class CBatchScene {
public:
    PlotData m_data;

    // Reads the file named in options (the built-in data without one), fits the
    // chosen dimensions to it and fills the display arrays. Returns 0, or the exit
    // code after printing the message: 1 for a file that cannot be read, 2 for
    // dimensions the table does not have.
    int Load(CRenderOptions& options, std::ostream& err);

    // Makes the application object of a batch run, unless the process has one:
    // a QGuiApplication (no widgets), on Qt's offscreen platform when there is
    // no display (it then never looks for one). Qt's notes while it starts are
    // not printed; a display named but not to be opened ends the process with
    // one line and exit code 1.
    static void StartApplication(std::unique_ptr<QCoreApplication>& app);

    // The picture of options: the loaded points, autoscaled on every axis.
    ScatterScene Scene(const CRenderOptions& options) const;

    // Draws the picture of options once into an off-screen framebuffer of the
    // asked size (no window) and reads it back. Short of memory anywhere on the
    // way (the context, the framebuffer, the points, the read-back), nothing
    // is drawn; without an OpenGL context error has the one-line reason.
    enum class DrawResult { Drawn, NoOpenGL, NoMemory };
    DrawResult Draw(const CRenderOptions& options, QImage& picture, std::string& error) const;

private:
    // The names beside the axis letters (--titles) and the colour legend
    // (--legend), each empty unless its option is given.
    void ShowNamesAndLegend(const CRenderOptions& options, std::string (&names)[3],
                            ColourLegend& legend) const;
};
