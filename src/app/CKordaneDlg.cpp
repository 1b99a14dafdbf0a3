#include "app/CKordaneDlg.h"

#include "app/CAboutDlg.h"
#include "app/CKordaneApp.h"
#include "app/CKordaneArt.h"
#include "app/CKordaneDlgAutoProxy.h"
#include "app/DialogTemplates.h"
#include "app/HelpTexts.h"
#include "data/COutputList.h"
#include "data/ClipboardImporter.h"
#include "data/ColourLegend.h"
#include "data/ColourList.h"
#include "data/ColumnNames.h"
#include "data/DibBlock.h"
#include "data/FeatureFileReader.h"
#include "data/TableCsvWriter.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "movie/CVideoProps.h"
#include "platform/CDataExchange.h"
#include "platform/CDelayedProgress.h"
#include "platform/CPlatform.h"
#include "platform/DibImage.h"
#include "view/PictureFile.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace {

// The three axes, in the graph's order X, Y, Z: the ids of their edits and
// box, and the dialog's fields that show the graph's ends and flag.
struct Axis {
    int minId, maxId, autoId;
    float CKordaneDlg::*min;
    float CKordaneDlg::*max;
    int CKordaneDlg::*autoFlag;
};

constexpr Axis kAxes[] = {
    {CKordaneDlg::IDC_MINX, CKordaneDlg::IDC_MAXX, CKordaneDlg::IDC_AUTOX, &CKordaneDlg::m_minX,
     &CKordaneDlg::m_maxX, &CKordaneDlg::m_autoX},
    {CKordaneDlg::IDC_MINY, CKordaneDlg::IDC_MAXY, CKordaneDlg::IDC_AUTOY, &CKordaneDlg::m_minY,
     &CKordaneDlg::m_maxY, &CKordaneDlg::m_autoY},
    {CKordaneDlg::IDC_MINZ, CKordaneDlg::IDC_MAXZ, CKordaneDlg::IDC_AUTOZ, &CKordaneDlg::m_minZ,
     &CKordaneDlg::m_maxZ, &CKordaneDlg::m_autoZ},
};

} // namespace

CKordaneDlg::CKordaneDlg(QWidget* parent)
    : CExTooltipDialog(DialogTemplates::MainDialog(), parent), m_icon(CKordaneArt::AppIcon())
{
    MapClicked(ID_HELP, [this] { CKordaneApp::OnHelp(this); });
    for (int axis = 0; axis < int(std::size(kAxes)); ++axis) {
        MapClicked(kAxes[axis].autoId, [this] { OnAutoscale(); });
        MapKillFocus(kAxes[axis].minId, [this, axis] { OnKillFocusRange(axis, false); });
        MapKillFocus(kAxes[axis].maxId, [this, axis] { OnKillFocusRange(axis, true); });
    }
    MapClicked(IDC_ORTHO, [this] { OnProjection(); });
    MapClicked(IDC_PERSPECTIVE, [this] { OnProjection(); });
    MapKillFocus(IDC_POINTSIZE, [this] { OnKillFocusPointSize(); });
    MapClicked(IDC_BACKCOL, [this] { OnBackColour(); });
    MapClicked(IDC_ROT_NONE, [this] { OnRotationNone(); });
    MapClicked(IDC_ROT_MOUSE, [this] { OnRotationMouse(); });
    MapClicked(IDC_ROT_AUTOY, [this] { OnRotationAutoY(); });
    MapClicked(IDC_ROT_AUTOX, [this] { OnRotationAutoX(); });
    MapKillFocus(IDC_AUTOSPEED, [this] { OnKillFocusAutoSpeed(); });
    MapClicked(IDC_VIEW_DEFAULT, [this] { OnViewDefault(); });
    MapClicked(IDC_VIEW_FRONT, [this] { OnViewFront(); });
    MapClicked(IDC_VIEW_SIDE, [this] { OnViewSide(); });
    MapClicked(IDC_VIEW_TOP, [this] { OnViewTop(); });
    MapClicked(IDC_LOAD, [this] { OnLoad(); });
    MapClicked(IDC_PASTE, [this] { OnPaste(); });
    MapClicked(IDC_COPY, [this] { OnCopy(); });
    MapClicked(IDC_LISTCOLS, [this] { OnListCols(); });
    MapClicked(IDC_MAKE, [this] { OnMake(); });
    MapClicked(IDC_ZOOM, [this] { OnZoom(); });
    MapClicked(IDC_COLOURSEL, [this] { OnColourSel(); });
    MapClicked(IDC_SELCOL, [this] { OnSelColour(); });
    MapSelEndOk(IDC_ONCLICK, [this] { OnClickActionChanged(); });
    MapClicked(IDC_MAKEAVI, [this] { OnMakeAvi(); });

    m_undoAction = AddCommand("Ctrl+Z", &CKordaneDlg::OnUndo);
    m_redoAction = AddCommand("Ctrl+Shift+Z", &CKordaneDlg::OnRedo);
    m_savePictureAction = AddCommand("Ctrl+S", &CKordaneDlg::OnSavePicture);
    m_savePictureAction->setText("Save &picture as...");
    m_saveTableAction = AddCommand("Ctrl+Shift+S", &CKordaneDlg::OnSaveTable);
    m_saveTableAction->setText("Save &table as...");
    ShowUndoSteps();
}

QAction* CKordaneDlg::AddCommand(const QString& keys, void (CKordaneDlg::*handler)())
{
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(keys));
    // A focused edit takes its own keys (Ctrl+Z undoes its typing) before the window's.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    addAction(action);
    return action;
}

CKordaneDlg::~CKordaneDlg()
{
    if (m_autoProxy)
        m_autoProxy->m_dialog = nullptr;
    if (CKordaneApp::MainDialog() == this)
        CKordaneApp::SetMainDialog(nullptr);
    // The graph reads m_data's arrays while painting: it goes first.
    delete m_graph;
    m_graph = nullptr;
}

void CKordaneDlg::DoDataExchange(CDataExchange& dx)
{
    CExTooltipDialog::DoDataExchange(dx);
    dx.Control(IDC_SPINX, m_spinX);
    dx.Control(IDC_SPINY, m_spinY);
    dx.Control(IDC_SPINZ, m_spinZ);
    dx.Control(IDC_SPINCOL, m_spinColour);
    // The two counts are shown, never read back: what a read-only edit shows
    // must not be able to change how much data the table says it holds.
    if (!dx.m_bSaveAndValidate) {
        std::int32_t dims = m_data.Table().dimCount;
        std::int32_t points = m_data.Table().pointCount;
        dx.Text(IDC_NUMDIM, dims);
        dx.Text(IDC_NUMPOINTS, points);
    }
    dx.Text(IDC_POINTSIZE, m_pointSize);
    dx.MinMaxInt(m_pointSize, 0, 9);
    dx.Radio(IDC_ORTHO, m_projection);
    dx.Check(IDC_AUTOX, m_autoX);
    dx.Check(IDC_AUTOY, m_autoY);
    dx.Check(IDC_AUTOZ, m_autoZ);
    dx.Radio(IDC_ROT_NONE, m_rotation);
    dx.Text(IDC_MAXX, m_maxX);
    dx.Text(IDC_MINX, m_minX);
    dx.Text(IDC_MAXY, m_maxY);
    dx.Text(IDC_MINY, m_minY);
    dx.Text(IDC_MAXZ, m_maxZ);
    dx.Text(IDC_MINZ, m_minZ);
    dx.Text(IDC_AUTOSPEED, m_autoSpeed);
    dx.MinMaxFloat(m_autoSpeed, 0.1f, 30.0f);
    dx.CBIndex(IDC_ONCLICK, m_onClick);
}

bool CKordaneDlg::OnInitDialog()
{
    CExTooltipDialog::OnInitDialog();

    setWindowIcon(m_icon);

    for (const HelpTexts::Entry& entry : HelpTexts::kMainDialog)
        if (QWidget* control = GetDlgItem(entry.id))
            m_tooltip.AddTool(control, entry.text);

    m_backColourButton.SubclassDlgItem(IDC_BACKCOL, this);
    m_backColourButton.SetColour(m_backColour);
    m_selColourButton.SubclassDlgItem(IDC_SELCOL, this);
    m_selColourButton.SetColour(m_selColour);

    setAcceptDrops(true);

    // Without any OpenGL on the platform, a GL child would take the whole
    // window down when it is first put on screen. The graph is then made
    // without a place in the dialog: its operations have no effect, and the
    // dialog runs on without a picture.
    const bool glAvailable = CanMakeGLContext();
    m_graph = new CGLSelectableScatterGraph(glAvailable ? this : nullptr);
    m_graph->setGeometry(10, 10, 0, 0);
    connect(m_graph, &CGLSelectableScatterGraph::PointClicked, this, &CKordaneDlg::OnPointClicked);
    if (glAvailable)
        m_graph->show();
    else
        CPlatform::Get().MessageBox("SetPixelFormat failed (no OpenGL compatible video mode)");

    m_layoutReady = true;
    m_settings.Load(); // a missing or corrupt file gives the defaults
    // The place saved at the last close stands in for the start-up's own
    // enlargement, so that the window does not grow at every start.
    if (!RestoreWindowPlace()) {
        // The window grows by one pixel on every side, which lays the graph out
        // over its placeholder. A window the system has not placed yet keeps its
        // place to come; only its size changes.
        const QRect grown = geometry().adjusted(-1, -1, 1, 1);
        if (testAttribute(Qt::WA_Moved))
            setGeometry(grown);
        else
            resize(grown.size());
    }
    OnSize(width(), height());

    m_graph->SetProjection(m_projection);
    m_graph->SetPointSize(float(m_pointSize));
    m_graph->SetBackColour(m_backColour);
    m_graph->SetRotationMode(RotationMode::Mouse);
    m_graph->KillTimer();

    SetDefaultData(); // autoscales the axes as every load does

    if (!m_startFile.empty())
        ReadFeatureFile(m_startFile);
    return true;
}

bool CKordaneDlg::CanMakeGLContext()
{
    QOpenGLContext probe;
    probe.setFormat(QSurfaceFormat::defaultFormat());
    return probe.create();
}

// ---- Data operations -------------------------------------------------------

void CKordaneDlg::ReleaseData()
{
    m_data.Release();
    ShowPoints();
}

void CKordaneDlg::ShowPoints()
{
    // Empty spans once the data have gone: the graph never holds a view of
    // arrays that are no longer there.
    if (m_graph)
        m_graph->SetPoints(m_data.Points(), m_data.Colours());
}

void CKordaneDlg::SetDefaultData()
{
    ReleaseData();
    if (m_data.SetDefault() == PlotData::Status::Ok)
        ShowData();
    // Out of memory: the graph shows no points rather than half a table.
}

bool CKordaneDlg::ReadFeatureFile(const std::string& path)
{
    FeatureFileReader reader;
    FeatureFileReader::Result result = reader.Open(path);
    // The recent files name a file by its whole path, wherever the program started.
    std::error_code ec;
    const std::string whole = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!result.Ok()) {
        // Not even opened: the data held so far stay.
        CPlatform::Get().MessageBox(result.message, result.icon);
        if (!ec && std::find(m_settings.m_recentFiles.begin(), m_settings.m_recentFiles.end(), whole) !=
                       m_settings.m_recentFiles.end()) {
            m_settings.RemoveRecentFile(whole);
            SaveSettings();
        }
        return false;
    }
    // Read beside the data held, which stay whole and shown until the new
    // table is complete, so that Cancel loses nothing.
    FeatureTable table;
    {
        const std::string name = std::filesystem::path(path).filename().string();
        CDelayedProgress progress("Load", "Reading " + name, m_loadProgressDelay);
        FeatureFileReader::Options options = m_readerOptions;
        // An HDF5 file of several tables shows its first (in path order)
        // until the viewer offers a choice.
        options.firstDataset = true;
        options.progress = [&progress](std::int64_t done, std::int64_t total) {
            return progress.Step(done, total);
        };
        result = reader.Read(table, options);
    }
    if (result.status == FeatureFileReader::Status::Cancelled)
        return false; // as the user asked: nothing changed, nothing to say
    const bool loaded =
        TakeLoaded(std::move(table), result.Ok(), result.message, result.icon, result.headerLine);
    if (loaded && !ec) {
        m_settings.AddRecentFile(whole);
        SaveSettings();
    }
    return loaded;
}

bool CKordaneDlg::TakeLoaded(FeatureTable&& table, bool loaded, std::string message, MessageIcon icon,
                             std::string_view headerLine)
{
    ReleaseData();
    if (loaded && m_data.Take(std::move(table), headerLine) != PlotData::Status::Ok) {
        loaded = false;
        message = PlotData::kOutOfMemory;
        icon = MessageIcon::Error;
    }
    return ShowLoaded(loaded, message, icon);
}

bool CKordaneDlg::ShowLoaded(bool loaded, const std::string& message, MessageIcon icon)
{
    if (loaded) {
        ShowData();
        return true;
    }
    // The graph holds no points while the message is open.
    CPlatform::Get().MessageBox(message, icon);
    SetDefaultData();
    return false;
}

void CKordaneDlg::ShowData()
{
    const PlotData::Dimensions& chosen = m_data.Chosen();
    const int dims = m_data.Table().dimCount;
    m_spinX.SetRange(1, dims);
    m_spinY.SetRange(1, dims);
    m_spinZ.SetRange(1, dims);
    m_spinColour.SetRange(0, dims);
    m_spinX.SetPos(chosen.x);
    m_spinY.SetPos(chosen.y);
    m_spinZ.SetPos(chosen.z);
    m_spinColour.SetPos(chosen.colour);
    ShowPoints();
    ShowDimensionTips();
    ShowNamesAndLegend();
    ShowUndoSteps();
    // The fields are what the controls show: nothing to read back first.
    AutoscaleAll();
    ShowRanges();
}

void CKordaneDlg::UpdatePlotPoints(int x, int y, int z)
{
    if (m_data.ChooseAxes(x, y, z) != PlotData::Status::Ok)
        return;
    if (m_graph)
        m_graph->PointsChanged();
    OnAutoscale();
}

void CKordaneDlg::UpdatePointColours(int c)
{
    if (m_data.ColourBy(c) != PlotData::Status::Ok)
        return;
    ShowColours();
}

void CKordaneDlg::ShowColours()
{
    if (m_graph) {
        m_graph->PointsChanged();
        m_graph->Invalidate();
    }
    // An undone or redone change of the colour index brings its index back:
    // the Col field, its tip, the legend and the points all follow m_data.
    m_spinColour.SetPos(m_data.Chosen().colour);
    ShowDimensionTips();
    ShowNamesAndLegend();
    ShowUndoSteps();
}

void CKordaneDlg::ShowUndoSteps()
{
    // The steps are named as the history names them ("Undo Colour sel").
    const ColourHistory& history = m_data.History();
    m_undoAction->setText(
        QString::fromStdString(history.CanUndo() ? "&Undo " + history.UndoName() : "&Undo"));
    m_undoAction->setEnabled(history.CanUndo());
    m_redoAction->setText(
        QString::fromStdString(history.CanRedo() ? "&Redo " + history.RedoName() : "&Redo"));
    m_redoAction->setEnabled(history.CanRedo());
}

void CKordaneDlg::ShowNamesAndLegend()
{
    if (!m_graph)
        return;
    const PlotData::Dimensions& chosen = m_data.Chosen();
    const int shown[3] = {chosen.x, chosen.y, chosen.z};
    const int dims = m_data.Table().dimCount;
    std::string names[3];
    for (int axis = 0; axis < 3; ++axis)
        if (m_settings.m_showColumnNames && m_data.HasData() && shown[axis] >= 1 && shown[axis] <= dims)
            names[axis] = ColumnNames::NameOf(m_data.Names(), std::size_t(shown[axis] - 1));
    m_graph->SetAxisNames(names);
    m_graph->SetLegend(m_settings.m_showColourLegend
                           ? ColourLegend::Of(m_data.Table(), chosen.colour, m_data.Names())
                           : ColourLegend());
}

void CKordaneDlg::ShowDimensionTips()
{
    struct Spin {
        int id;
        int PlotData::Dimensions::*dimension;
    };
    static constexpr Spin kSpins[] = {{IDC_SPINX, &PlotData::Dimensions::x},
                                      {IDC_SPINY, &PlotData::Dimensions::y},
                                      {IDC_SPINZ, &PlotData::Dimensions::z},
                                      {IDC_SPINCOL, &PlotData::Dimensions::colour}};
    const PlotData::Dimensions& chosen = m_data.Chosen();
    for (const Spin& spin : kSpins) {
        QWidget* control = GetDlgItem(spin.id);
        const char* help = HelpTexts::ForControl(spin.id);
        if (control == nullptr || help == nullptr)
            continue;
        std::string text = help;
        const int d = chosen.*spin.dimension;
        if (m_settings.m_showColumnNames && d >= 1 && d <= m_data.Table().dimCount)
            text += "\nDimension " + std::to_string(d) + ": " +
                    ColumnNames::NameOf(m_data.Names(), std::size_t(d - 1));
        m_tooltip.AddTool(control, text);
    }
}

// ---- Autoscale actions -----------------------------------------------------

void CKordaneDlg::OnAutoscale()
{
    // A refused text has had the framework's message and left its field, and
    // the ones after it, as they were; the action goes on with the fields as
    // they are, and ShowRanges puts them all back on screen, the boxes with
    // them, so boxes and graph agree.
    static_cast<void>(UpdateData(true));
    AutoscaleAll();
    ShowRanges();
}

void CKordaneDlg::AutoscaleAll()
{
    if (!m_graph)
        return;
    for (int axis = 0; axis < 3; ++axis)
        m_graph->SetScaling(axis, this->*kAxes[axis].autoFlag ? AxisScaling::Auto : AxisScaling::Fixed);
    m_graph->AutoScale(); // one scan of the points for all three axes
}

void CKordaneDlg::ShowRanges()
{
    if (m_graph)
        for (int axis = 0; axis < 3; ++axis) {
            this->*kAxes[axis].min = m_graph->Scene().Min(axis);
            this->*kAxes[axis].max = m_graph->Scene().Max(axis);
        }
    UpdateData(false);
    for (const Axis& axis : kAxes) {
        SetReadOnly(axis.minId, this->*axis.autoFlag != 0);
        SetReadOnly(axis.maxId, this->*axis.autoFlag != 0);
    }
}

// ---- Display, axis and rotation controls -----------------------------------

void CKordaneDlg::OnVScroll(int spinId)
{
    // The spin moved is the one dimension chosen anew; the others stay as m_data has them.
    const PlotData::Dimensions chosen = m_data.Chosen();
    switch (spinId) {
    case IDC_SPINX:
        UpdatePlotPoints(m_spinX.GetPos(), chosen.y, chosen.z);
        break;
    case IDC_SPINY:
        UpdatePlotPoints(chosen.x, m_spinY.GetPos(), chosen.z);
        break;
    case IDC_SPINZ:
        UpdatePlotPoints(chosen.x, chosen.y, m_spinZ.GetPos());
        break;
    case IDC_SPINCOL:
        UpdatePointColours(m_spinColour.GetPos());
        break;
    default:
        break;
    }
    ShowDimensionTips();
    ShowNamesAndLegend();
    CExTooltipDialog::OnVScroll(spinId);
}

void CKordaneDlg::OnKillFocusRange(int axis, bool maximum)
{
    // A refused text has had its message; as with every exchange the fields
    // keep what they held from there on, and the end goes to the graph as the
    // field holds it.
    static_cast<void>(UpdateData(true));
    if (!m_graph)
        return;
    // As typed: no autoscale, no test of minimum against maximum.
    const Axis& a = kAxes[axis];
    m_graph->SetRangeEnd(axis, maximum, maximum ? this->*a.max : this->*a.min);
}

void CKordaneDlg::OnProjection()
{
    UpdateData(true);
    if (!m_graph)
        return;
    m_graph->SetProjection(m_projection);
    m_graph->Invalidate();
}

void CKordaneDlg::OnKillFocusPointSize()
{
    const int old = m_pointSize;
    if (!UpdateData(true))
        return;
    if (m_pointSize == old || !m_graph)
        return;
    m_graph->SetPointSize(float(m_pointSize));
}

void CKordaneDlg::OnBackColour()
{
    COLORREF chosen = 0;
    // Opened with no colour preset, whatever the background is now.
    if (!CPlatform::Get().ChooseColour(0, chosen))
        return;
    m_backColour = chosen;
    m_backColourButton.SetColour(m_backColour);
    if (m_graph)
        m_graph->SetBackColour(m_backColour);
}

void CKordaneDlg::SetRotation(RotationMode mode)
{
    UpdateData(true);
    // The radio clicked is the mode, also when an earlier field refused its
    // text and the exchange stopped before the radio group.
    m_rotation = int(mode);
    if (m_graph)
        m_graph->SetRotationMode(mode);
    m_onClick = int(mode == RotationMode::None ? ClickAction::ShowDim : ClickAction::Ignore);
    UpdateData(false);
}

void CKordaneDlg::OnRotationNone()
{
    SetRotation(RotationMode::None);
}

void CKordaneDlg::OnRotationMouse()
{
    SetRotation(RotationMode::Mouse);
    SetDlgItemText(IDC_CLICKX, "");
    SetDlgItemText(IDC_CLICKY, "");
    SetDlgItemText(IDC_CLICKZ, "");
}

void CKordaneDlg::OnRotationAutoY()
{
    SetRotation(RotationMode::AutoY);
}

void CKordaneDlg::OnRotationAutoX()
{
    SetRotation(RotationMode::AutoX);
}

void CKordaneDlg::OnKillFocusAutoSpeed()
{
    if (UpdateData(true) && m_graph)
        m_graph->SetAutoStep(-m_autoSpeed); // the spin turns the negative way
}

void CKordaneDlg::SetView(float angleX, float angleY)
{
    if (m_graph)
        m_graph->SetAngles(angleX, angleY);
}

void CKordaneDlg::OnViewDefault()
{
    SetView(ScatterScene::kDefaultAngleX, ScatterScene::kDefaultAngleY);
}

void CKordaneDlg::OnViewFront()
{
    SetView(0.0f, 0.0f);
}

void CKordaneDlg::OnViewSide()
{
    SetView(0.0f, -90.0f);
}

void CKordaneDlg::OnViewTop()
{
    SetView(90.0f, 0.0f);
}

void CKordaneDlg::OnLoad()
{
    std::string path;
    if (AskOpenFile("load", path))
        ReadFeatureFile(path);
}

void CKordaneDlg::OnDropFile(const QUrl& url)
{
    // A file URL naming another host is no local file, although Qt would
    // turn it into a path ("//host/x" reads as the local "/host/x").
    const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == "localhost");
    if (!local) {
        CPlatform::Get().MessageBox("Couldn't open file", MessageIcon::Warning);
        return;
    }
    // The path is taken whole, however long, so it can never name another file.
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    ReadFeatureFile(std::string(path.constData(), std::size_t(path.size())));
}

void CKordaneDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        CExTooltipDialog::dragEnterEvent(event);
}

void CKordaneDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        CExTooltipDialog::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    OnDropFile(urls.first()); // further files of the same drop are ignored
}

// ---- Handlers filled in by the data, selection, picking and movie code ------

void CKordaneDlg::OnPaste()
{
    CPlatform& platform = CPlatform::Get();
    ClipboardText clipboard = platform.GetClipboardText();
    if (clipboard.status == ClipboardText::Status::CannotAttach) {
        platform.MessageBox("Couldn't attach clipboard");
        return; // the data held so far stay
    }
    if (clipboard.status == ClipboardText::Status::GetFailed)
        platform.MessageBox("COleDataObject::GetData failed in Paste operation");
    else if (clipboard.status == ClipboardText::Status::Unrecognised)
        platform.MessageBox("Unrecognised format in Paste operation");
    if (clipboard.status != ClipboardText::Status::Ok)
        clipboard.text.clear(); // goes on with no text, to the "less than 4" message

    FeatureTable table;
    ClipboardImporter::Result result;
    {
        CDelayedProgress progress("Paste", "Reading the pasted table", m_loadProgressDelay);
        result = ClipboardImporter::Import(
            clipboard.text, table,
            [&progress](std::int64_t done, std::int64_t total) { return progress.Step(done, total); });
    }
    if (result.status == ClipboardImporter::Status::Cancelled)
        return; // the data held so far stay, without a word
    TakeLoaded(std::move(table), result.Ok(), result.message, MessageIcon::None, result.headerLine);
}

void CKordaneDlg::OnCopy()
{
    if (m_graph)
        m_graph->CopyToClipboard();
}

void CKordaneDlg::OnListCols()
{
    COutputList dialog;
    dialog.m_text = ColourList::Text(m_data.PointCount(), m_data.Colours().data());
    // Its template places it at (0, 0) of this window's client area.
    dialog.move(mapToGlobal(QPoint(0, 0)));
    dialog.DoModal();
}

namespace {

const char kNothingSelected[] = "No data points are selected for colouring. Use Make.";
const char kSwapQuestion[] =
    "Are you sure you want to change all points with this colour into the selected coour?";

// A value as "%f" writes it (six decimals), but always with a decimal point:
// the process locale may ask for a comma.
std::string Fixed6(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

} // namespace

bool CKordaneDlg::Selecting() const
{
    return m_graph && m_graph->IsSelectionOpen();
}

void CKordaneDlg::ShowSelectionState()
{
    static constexpr int kRotationRadios[] = {IDC_ROT_NONE, IDC_ROT_MOUSE, IDC_ROT_AUTOY, IDC_ROT_AUTOX};
    const bool open = Selecting();
    m_rotation = open ? int(RotationMode::None) : m_savedRotation;
    UpdateData(false);
    for (const int id : kRotationRadios)
        EnableItem(id, !open);
    SetDlgItemText(IDC_MAKE, open ? "Cancel" : "Make");
}

void CKordaneDlg::OnMake()
{
    if (!m_graph)
        return;
    if (m_graph->IsSelectionOpen()) {
        m_graph->EndSelection();
    } else {
        m_savedRotation = m_rotation;
        m_graph->StartSelection();
    }
    ShowSelectionState();
}

void CKordaneDlg::OnZoom()
{
    // With no selection open there is nothing to zoom to. Going on would give
    // the graph an old saved rotation and open selection mode while the radios
    // still show the rotation chosen.
    if (!Selecting())
        return;
    m_graph->ZoomToSelection(); // ends the selection
    // Also when the lasso was too short for the graph to act: the boxes and
    // the graph must not disagree about autoscaling.
    for (int axis = 0; axis < 3; ++axis) {
        m_graph->SetScaling(axis, AxisScaling::Fixed);
        this->*kAxes[axis].autoFlag = 0;
    }
    ShowSelectionState();
    ShowRanges();
}

void CKordaneDlg::OnColourSel()
{
    // Without an open selection only the warning: the rotation stays as shown.
    if (!Selecting()) {
        CPlatform::Get().MessageBox(kNothingSelected, MessageIcon::Warning);
        return;
    }
    const std::size_t n = m_graph->Scene().PointCount();
    std::vector<int> flags;
    try {
        flags.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return; // nothing has been changed; the selection stays open for another try
    }
    if (m_graph->GetSelection(flags.data()) == 0) {
        CPlatform::Get().MessageBox(kNothingSelected, MessageIcon::Warning);
        // A lasso of fewer than three vertices has ended the selection and given
        // the rotation back, so the radios must show what a drag does now. A real
        // lasso with nothing inside stays open.
        if (!m_graph->IsSelectionOpen())
            ShowSelectionState();
        return;
    }
    m_data.ColourSelection(flags, m_selColour);
    ShowColours();
    m_graph->EndSelection();
    ShowSelectionState();
}

void CKordaneDlg::OnSelColour()
{
    COLORREF chosen = 0;
    if (!CPlatform::Get().ChooseColour(0, chosen))
        return;
    m_selColour = chosen;
    m_selColourButton.SetColour(m_selColour);
}

void CKordaneDlg::OnPointClicked(int index)
{
    UpdateData(true);
    // A click that raced a change of the data names no point of the arrays held now.
    if (index < 0 || index >= m_data.PointCount())
        return;
    const std::size_t i = std::size_t(index);
    switch (ClickAction(m_onClick)) {
    case ClickAction::ShowDim: {
        const PlotPoint& point = m_data.Points()[i];
        SetDlgItemText(IDC_CLICKX, Fixed6(point.x));
        SetDlgItemText(IDC_CLICKY, Fixed6(point.y));
        SetDlgItemText(IDC_CLICKZ, Fixed6(point.z));
        // The colour-index value; none while the points are coloured red (index 0).
        const int k = m_data.Chosen().colour;
        SetDlgItemText(IDC_CLICKCOL, k > 0 ? Fixed6(m_data.Table().columns[std::size_t(k - 1)][i]) : "");
        SetDlgItemText(IDC_CLICKID, std::to_string(unsigned(index) + 1u));
        break;
    }
    case ClickAction::PickCol:
        m_selColour = m_data.Colours()[i];
        m_selColourButton.SetColour(m_selColour);
        m_onClick = int(ClickAction::Ignore);
        UpdateData(false);
        break;
    case ClickAction::SwapCol: {
        const COLORREF clicked = m_data.Colours()[i];
        if (CPlatform::Get().MessageBox(kSwapQuestion, MessageIcon::Question, MessageButtons::YesNo) ==
            MessageAnswer::Yes) {
            m_data.SwapColour(clicked, m_selColour);
            ShowColours();
        }
        m_onClick = int(ClickAction::Ignore);
        UpdateData(false);
        break;
    }
    case ClickAction::Ignore:
        break;
    }
}

void CKordaneDlg::OnClickActionChanged()
{
    UpdateData(true);
    // While a selection is open the rotation is the selection's: it was saved
    // by Make and comes back with its end. Taking it here as well would let a
    // lasso drag turn the plot, or bring back None when the selection ends.
    if (!Selecting()) {
        if (ClickAction(m_onClick) != ClickAction::Ignore) {
            m_savedRotation = m_rotation;
            m_rotation = int(RotationMode::None);
            if (m_graph)
                m_graph->SetRotationMode(RotationMode::None);
        } else {
            m_rotation = m_savedRotation;
            if (m_graph)
                m_graph->SetRotationMode(RotationMode(m_rotation));
        }
    }
    UpdateData(false);
    SetDlgItemText(IDC_CLICKX, "");
    SetDlgItemText(IDC_CLICKY, "");
    SetDlgItemText(IDC_CLICKZ, "");
}

void CKordaneDlg::OnMakeAvi()
{
    CVideoProps props(this);
    if (props.DoModal() != IDOK || !m_graph)
        return;
    const std::string file =
        m_graph->MakeMovie(props.m_nFrameRate, props.m_nFramesPer360, props.Axis(), LastFolder("saveMovie"));
    if (!file.empty())
        RememberFolder("saveMovie", file);
}

// ---- Window services ---------------------------------------------------------

void CKordaneDlg::OnSize(int cx, int cy)
{
    if (!m_layoutReady || !m_graph)
        return;
    const QWidget* placeholder = GetDlgItem(IDC_GRAPH_PLACEHOLDER);
    if (!placeholder)
        return;
    const QPoint corner = placeholder->geometry().topLeft();
    const int width = std::max(0, cx - 10 - corner.x());
    const int height = std::max(0, cy - 10 - corner.y());
    m_graph->setGeometry(corner.x(), corner.y(), width, height);
}

void CKordaneDlg::resizeEvent(QResizeEvent* event)
{
    CExTooltipDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CKordaneDlg::OnSysCommand(int id)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

QMenu* CKordaneDlg::CreateSystemMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction("&Close", this, [this] { OnClose(); });
    menu->addSeparator();

    ShowUndoSteps();
    menu->addAction(m_undoAction);
    menu->addAction(m_redoAction);
    menu->addSeparator();

    menu->addAction(m_savePictureAction);
    menu->addAction(m_saveTableAction);
    QMenu* recent = menu->addMenu("Recent &files");
    for (const std::string& path : m_settings.m_recentFiles)
        // Shown as text only; the path is kept as bytes for the reader.
        recent->addAction(QFile::decodeName(path.c_str()), this, [this, path] { OnRecentFile(path); });
    recent->setEnabled(!m_settings.m_recentFiles.empty());
    menu->addSeparator();

    QAction* names = menu->addAction("Show column &names");
    names->setCheckable(true);
    names->setChecked(m_settings.m_showColumnNames);
    connect(names, &QAction::toggled, this, [this](bool on) { OnShowColumnNames(on); });
    QAction* legend = menu->addAction("Show colour &legend");
    legend->setCheckable(true);
    legend->setChecked(m_settings.m_showColourLegend);
    connect(legend, &QAction::toggled, this, [this](bool on) { OnShowColourLegend(on); });

    menu->addSeparator();
    menu->addAction("&About Kordane...", this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    return menu;
}

// ---- Commands of the context menu ------------------------------------------

void CKordaneDlg::OnUndo()
{
    if (m_data.Undo())
        ShowColours();
}

void CKordaneDlg::OnRedo()
{
    if (m_data.Redo())
        ShowColours();
}

void CKordaneDlg::OnSavePicture()
{
    if (!m_graph)
        return;
    std::string path;
    if (!AskSaveFile("savePicture", "PNG Files (*.png)|*.png||", ".png", path))
        return;
    // The picture Copy takes, painted afresh the same way.
    const std::vector<std::uint8_t> dib = m_graph->CaptureDib();
    const QSize size = m_graph->ClientSize();
    const QImage image = dib.empty()
                             ? QImage()
                             : DibImage::FromBottomUpBgr(DibBlock::Pixels(dib),
                                                         DibBlock::CaptureWidth(size.width()), size.height());
    std::string error = "there is no picture to save";
    if (image.isNull() || !PictureFile::SavePng(image, QFile::decodeName(path.c_str()), error))
        CPlatform::Get().MessageBox("Couldn't save the picture to " + path + ": " + error,
                                    MessageIcon::Warning);
}

void CKordaneDlg::OnSaveTable()
{
    std::string path;
    if (!AskSaveFile("saveTable", "CSV Files (*.csv)|*.csv|All Files (*)|*||", ".csv", path))
        return;
    const TableCsvWriter::Result result =
        TableCsvWriter::Save(path, m_data.Table(), m_data.Names(), m_data.Colours());
    if (!result.ok)
        CPlatform::Get().MessageBox("Couldn't save the table to " + path + ": " + result.message,
                                    MessageIcon::Warning);
}

void CKordaneDlg::OnShowColumnNames(bool on)
{
    m_settings.m_showColumnNames = on;
    SaveSettings();
    ShowDimensionTips();
    ShowNamesAndLegend();
}

void CKordaneDlg::OnShowColourLegend(bool on)
{
    m_settings.m_showColourLegend = on;
    SaveSettings();
    ShowNamesAndLegend();
}

void CKordaneDlg::OnRecentFile(const std::string& path)
{
    ReadFeatureFile(path); // takes the file first in the list, or drops one that cannot be opened
}

std::string CKordaneDlg::LastFolder(const std::string& key) const
{
    const auto folder = m_settings.m_lastFolders.find(key);
    return folder != m_settings.m_lastFolders.end() ? folder->second : std::string();
}

bool CKordaneDlg::AskOpenFile(const std::string& key, std::string& path)
{
    path = LastFolder(key);
    if (!CPlatform::Get().GetOpenFileName(path))
        return false;
    RememberFolder(key, path);
    return true;
}

bool CKordaneDlg::AskSaveFile(const std::string& key, const std::string& filter, const std::string& extension,
                              std::string& path)
{
    path = LastFolder(key);
    if (!CPlatform::Get().GetSaveFileName(filter, extension, path))
        return false;
    RememberFolder(key, path);
    return true;
}

void CKordaneDlg::RememberFolder(const std::string& key, const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).lexically_normal().parent_path();
    if (ec || folder.empty())
        return;
    m_settings.m_lastFolders[key] = folder.string();
    SaveSettings();
}

bool CKordaneDlg::RestoreWindowPlace()
{
    const QRect place = m_settings.m_windowGeometry;
    if (place.isNull())
        return false;
    // The screen that shows the saved place, else the main one (a screen taken
    // away): a window larger than its free area opens at its start-up size,
    // centred, and one lying outside is moved in.
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    const QSize startSize = geometry().adjusted(-1, -1, 1, 1).size();
    setGeometry(CSettings::FitWindowPlace(place, screen->availableGeometry(), startSize));
    return true;
}

void CKordaneDlg::SaveSettings()
{
    // A settings file that cannot be written costs only what the next start remembers.
    static_cast<void>(m_settings.Save());
}

void CKordaneDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateSystemMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- Closing ---------------------------------------------------------------

void CKordaneDlg::CloseDialog()
{
    if (m_autoProxy) {
        // A client holds the program: keep running, out of sight.
        m_hiddenByClose = true;
        hide();
        return;
    }
    if (!UpdateData(true))
        return; // the message has been shown; the dialog stays with its data
    m_settings.m_windowGeometry = geometry();
    SaveSettings();
    ReleaseData();
    EndDialog(IDOK);
}

void CKordaneDlg::OnOK()
{
    CloseDialog();
}

void CKordaneDlg::OnCancel()
{
    CloseDialog();
}

void CKordaneDlg::OnClose()
{
    CloseDialog();
}

void CKordaneDlg::OnLastHoldReleased()
{
    if (!m_hiddenByClose)
        return;
    // Nobody can see the controls any more, so there is no exchange to ask for.
    ReleaseData();
    EndDialog(IDOK);
}
