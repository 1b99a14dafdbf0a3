#pragma once

class CGLSelectableScatterGraph;
class CSettings;
class COpenGLWnd;
class FileDialogs;
class LoadFlow;
class PlotBinding;
class PlotData;
class QAction;
class QImage;
class QMenu;
class QString;
class QWidget;

// The commands of the main window's context menu beyond its controls: Undo
// and Redo of the colour history, Save picture and Save table, the recent
// files and the view toggles. The commands with keys live as long as the
// window, so that their keys work without a menu.
class ContextCommands {
public:
    // The keyed commands are added to window; graph is its graph pointer, read at each call.
    ContextCommands(QWidget& window, PlotData& data, CGLSelectableScatterGraph* const& graph,
                    PlotBinding& binding, CSettings& settings, FileDialogs& files, LoadFlow& load);

    // Adds the commands to menu, in groups: Undo and Redo; the saves and the
    // recent files; the toggles.
    void AddTo(QMenu& menu);
    // The Undo and Redo commands name their steps, and work only when there is one.
    void ShowUndoSteps();

    void OnUndo(); // Ctrl+Z, unless an edit has the focus
    void OnRedo(); // Ctrl+Shift+Z, likewise
    // Ctrl+S: the plot as the screen shows it, its whole width, as a PNG file.
    void OnSavePicture();
    // Ctrl+Shift+S: the table with its colours, as a feature file.
    void OnSaveTable();
    void OnShowColumnNames(bool on);
    void OnShowColourLegend(bool on);
    // The density view of the plot on or off; not kept in the settings.
    void OnShowDensity(bool on);

    // The plot painted afresh and read back whole, top-down; a null image
    // without a picture (no context, an empty window, no memory for it).
    static QImage ReadPicture(COpenGLWnd& graph);

private:
    QAction* AddCommand(QWidget& window, const QString& keys, void (ContextCommands::*handler)());

    PlotData& m_data;
    CGLSelectableScatterGraph* const& m_graph;
    PlotBinding& m_binding;
    CSettings& m_settings;
    FileDialogs& m_files;
    LoadFlow& m_load;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_savePictureAction = nullptr;
    QAction* m_saveTableAction = nullptr;
};
