#pragma once

#include "app/CSettings.h"
#include "app/ContextCommands.h"
#include "app/FileDialogs.h"
#include "app/LoadFlow.h"
#include "app/PlotBinding.h"
#include "app/SelectionActions.h"
#include "controls/CClrButton.h"
#include "data/Colour.h"
#include "data/PlotData.h"
#include "platform/CExTooltipDialog.h"
#include "platform/CSpinButtonCtrl.h"
#include "view/ScatterScene.h"

#include <QIcon>

#include <string>

class CGLSelectableScatterGraph;
enum class RotationMode;
class CKordaneDlgAutoProxy;
class QMenu;

// What a left click on the plot does while the rotation is None; the values
// are the entries of the "On click" list.
enum class ClickAction { Ignore = 0, ShowDim = 1, PickCol = 2, SwapCol = 3 };

// The main window: owns the point data, the graph window and every control of
// the program. Handlers follow one pattern: read the controls into the fields
// (UpdateData(true)), act on the graph, write the fields back. The display and
// rotation controls are handled here; the flows of their own live in the parts
// below, each holding only what it works on, and the handlers of their
// controls forward to them.
class CKordaneDlg : public CExTooltipDialog {
    Q_OBJECT

public:
    explicit CKordaneDlg(QWidget* parent = nullptr);
    ~CKordaneDlg() override;

    // Control ids of template 102 that the code names.
    enum : int {
        IDC_ORTHO = 1001,
        IDC_PERSPECTIVE = 1002,
        IDC_LOAD = 1003,
        IDC_PASTE = 1004,
        IDC_AUTOX = 1005,
        IDC_AUTOY = 1006,
        IDC_AUTOZ = 1007,
        IDC_CLICKX = 1008,
        IDC_CLICKY = 1009,
        IDC_CLICKZ = 1010,
        IDC_MINZ = 1011,
        IDC_MAXZ = 1012,
        IDC_NUMPOINTS = 1013,
        IDC_NUMDIM = 1014,
        IDC_LISTCOLS = 1015,
        IDC_CLICKCOL = 1016,
        IDC_CLICKID = 1017,
        IDC_MAKEAVI = 1018,
        IDC_ROT_NONE = 1020,
        IDC_ROT_MOUSE = 1021,
        IDC_ROT_AUTOY = 1022,
        IDC_ROT_AUTOX = 1023,
        IDC_AUTOSPEED = 1025,
        IDC_VIEW_DEFAULT = 1026,
        IDC_VIEW_FRONT = 1027,
        IDC_VIEW_SIDE = 1028,
        IDC_VIEW_TOP = 1029,
        IDC_SPINX = 1041,
        IDC_SPINZ = 1042,
        IDC_SPINY = 1043,
        IDC_SPINCOL = 1044,
        IDC_COPY = 1132,
        IDC_ZOOM = 1139,
        IDC_POINTSIZE = 1262,
        IDC_DIMY = 1308,
        IDC_DIMX = 1309,
        IDC_ONCLICK = 1310,
        IDC_DIMZ = 1311,
        IDC_DIMCOL = 1312,
        IDC_BACKCOL = 1392,
        IDC_SELCOL = 1394,
        IDC_SELECTION = 1500,
        IDC_COLOURSEL = 1579,
        IDC_MAKE = 1587,
        IDC_MAXY = 5001,
        IDC_MINY = 5002,
        IDC_MINX = 5003,
        IDC_MAXX = 5004,
        IDC_GRAPH_PLACEHOLDER = 1000,
        ID_HELP = 57670,
        IDM_ABOUTBOX = 0x0010,
    };

    // Fields, with the values they have after construction.
    CGLSelectableScatterGraph* m_graph = nullptr; // owned; made in OnInitDialog
    std::string m_startFile;                      // loaded at start-up when not empty
    std::string m_startDataset;                   // its table, for an HDF5 file of several
    // The dimension spins set and show m_data's chosen dimensions.
    CSpinButtonCtrl m_spinX, m_spinY, m_spinZ, m_spinColour;
    PlotData m_data;     // the table, the chosen dimensions, the plot points and colours
    int m_pointSize = 5; // 0..9
    COLORREF m_backColour = ScatterScene::kDefaultBackground;
    COLORREF m_selColour = 0x0000FF;
    int m_projection = 0; // 0 orthographic, 1 perspective
    int m_autoX = 1, m_autoY = 1, m_autoZ = 1;
    int m_rotation = 1;       // the radio of a RotationMode: 0 None, 1 Mouse, 2 Auto Y, 3 Auto X
    float m_autoSpeed = 1.0f; // 0.1..30
    float m_maxX = 1.0f, m_minX = 1.0f, m_maxY = 1.0f, m_minY = 1.0f, m_maxZ = 1.0f, m_minZ = 1.0f;
    int m_onClick = 0; // the list's entry of a ClickAction
    CClrButton m_backColourButton, m_selColourButton;
    CKordaneDlgAutoProxy* m_autoProxy = nullptr; // not owned
    QIcon m_icon;
    int m_savedRotation = 1; // the rotation a selection or a click action gives back
    bool m_layoutReady = false;
    // What is remembered between runs (the window's place, the folders of the
    // file dialogs, the recent files, the two toggles); read in OnInitDialog.
    CSettings m_settings;

    // The parts of the window, each one flow (declared after what they hold).
    FileDialogs m_files{m_settings};
    PlotBinding m_binding{*this, m_data, m_graph, m_settings};
    LoadFlow m_load{m_data, m_binding, m_settings, m_files};
    SelectionActions m_selection{*this, m_data, m_graph, m_binding};
    ContextCommands m_commands{*this, m_data, m_graph, m_binding, m_settings, m_files, m_load};

    // Data operations. The graph only ever sees arrays that are whole.
    void ReleaseData() { m_binding.ReleaseData(); }
    void SetDefaultData() { m_binding.SetDefaultData(); }
    // Shows dimensions x, y, z on the axes and autoscales; colours stay.
    void UpdatePlotPoints(int x, int y, int z) { m_binding.UpdatePlotPoints(x, y, z); }
    // Colours the points from dimension c (0: all red).
    void UpdatePointColours(int c) { m_binding.UpdatePointColours(c); }
    // Loads a feature file (dataset: the table of an HDF5 file of several;
    // empty to ask when there are several); on failure shows the reader's
    // message and, unless the file could not even be opened, falls back to the
    // default data.
    bool ReadFeatureFile(const std::string& path, const std::string& dataset = {})
    {
        return m_load.ReadFeatureFile(path, dataset);
    }

    // The autoscale action of the three boxes (and of a change of the axes'
    // dimensions): take the boxes into the graph, rescale, copy the ranges into
    // the edits and lock or unlock them.
    void OnAutoscale() { m_binding.Autoscale(); }

    // Display, axis and rotation controls. A range edit left: its end goes to
    // the graph as typed (axis 0..2 for X, Y, Z).
    void OnKillFocusRange(int axis, bool maximum);
    void OnProjection();
    void OnKillFocusPointSize();
    void OnBackColour();
    void OnRotationNone();
    void OnRotationMouse();
    void OnRotationAutoY();
    void OnRotationAutoX();
    void OnKillFocusAutoSpeed();
    void OnViewDefault();
    void OnViewFront();
    void OnViewSide();
    void OnViewTop();

    // The load flow.
    void OnLoad() { m_load.OnLoad(); }
    // A dropped file (the first of a drop); a non-local URL is refused.
    void OnDropFile(const QUrl& url) { m_load.OnDropFile(url); }
    void OnPaste() { m_load.OnPaste(); }
    // Loads a file of the "Recent files" list (straight into the table chosen
    // in it before, if any); one that cannot be opened is dropped from the
    // list after the reader's message.
    void OnRecentFile(const std::string& path, const std::string& dataset = {})
    {
        m_load.ReadFeatureFile(path, dataset);
    }

    // Picture, colour list and movie.
    void OnCopy();
    void OnListCols();
    void OnMakeAvi();

    // The Selection group.
    void OnMake() { m_selection.OnMake(); }
    void OnZoom() { m_selection.OnZoom(); }
    void OnColourSel() { m_selection.OnColourSel(); }
    void OnSelColour();
    void OnPointClicked(int index) { m_selection.OnPointClicked(index); }
    void OnClickActionChanged() { m_selection.OnClickActionChanged(); }
    // Empties the clicked point's X, Y and Z edits.
    void ClearClickedPoint();

    // Commands of the context menu beyond the dialog's controls, with their keys.
    void OnSavePicture() { m_commands.OnSavePicture(); } // Ctrl+S
    void OnSaveTable() { m_commands.OnSaveTable(); }     // Ctrl+Shift+S
    void OnUndo() { m_commands.OnUndo(); }               // Ctrl+Z, unless an edit has the focus
    void OnRedo() { m_commands.OnRedo(); }               // Ctrl+Shift+Z, likewise
    void OnShowColumnNames(bool on) { m_commands.OnShowColumnNames(on); }
    void OnShowColourLegend(bool on) { m_commands.OnShowColourLegend(on); }

    // Window services.
    void OnSize(int cx, int cy);
    void OnSysCommand(int id);
    QIcon OnQueryDragIcon() const { return m_icon; }
    // The dialog's context menu (it stands in for the system menu).
    QMenu* CreateSystemMenu(QWidget* parent);

    // Called when the application lock ends: a dialog closed while held ends now.
    void OnLastHoldReleased();
    bool IsHiddenByClose() const { return m_hiddenByClose; }

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    void OnVScroll(int spinId) override;

    void resizeEvent(QResizeEvent* event) override;
    // False when the platform can make no OpenGL context at all.
    static bool CanMakeGLContext();
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CloseDialog();
    void SetRotation(RotationMode mode);
    void SetView(float angleX, float angleY);
    // The saved window place, when it is on a screen, in place of the
    // start-up's own; false when there is none to use.
    bool RestoreWindowPlace();

    bool m_hiddenByClose = false;
};
