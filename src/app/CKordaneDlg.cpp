#include "app/CKordaneDlg.h"

#include "app/CAboutDlg.h"
#include "app/CKordaneApp.h"
#include "app/CKordaneArt.h"
#include "app/CKordaneDlgAutoProxy.h"
#include "app/DialogTemplates.h"
#include "app/HelpTexts.h"
#include "data/COutputList.h"
#include "data/ClipboardImporter.h"
#include "data/ColourList.h"
#include "data/FeatureFileReader.h"
#include "data/PlotArrays.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "movie/CVideoProps.h"
#include "platform/CDataExchange.h"
#include "platform/CPlatform.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <new>
#include <string>

CKordaneDlg::CKordaneDlg(QWidget* parent)
    : CExTooltipDialog(DialogTemplates::MainDialog(), parent), m_icon(CKordaneArt::AppIcon())
{
    MapClicked(ID_HELP, [this] { CKordaneApp::OnHelp(this); });
    MapClicked(IDC_AUTOX, [this] { OnAutoscaleX(); });
    MapClicked(IDC_AUTOY, [this] { OnAutoscaleY(); });
    MapClicked(IDC_AUTOZ, [this] { OnAutoscaleZ(); });
    MapKillFocus(IDC_MINX, [this] { OnKillFocusMinX(); });
    MapKillFocus(IDC_MAXX, [this] { OnKillFocusMaxX(); });
    MapKillFocus(IDC_MINY, [this] { OnKillFocusMinY(); });
    MapKillFocus(IDC_MAXY, [this] { OnKillFocusMaxY(); });
    MapKillFocus(IDC_MINZ, [this] { OnKillFocusMinZ(); });
    MapKillFocus(IDC_MAXZ, [this] { OnKillFocusMaxZ(); });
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
}

CKordaneDlg::~CKordaneDlg()
{
    if (m_autoProxy)
        m_autoProxy->m_dialog = nullptr;
    if (CKordaneApp::MainDialog() == this)
        CKordaneApp::SetMainDialog(nullptr);
    // The graph reads the arrays while painting: let go of them first.
    if (m_graph) {
        m_graph->m_nPoints = 0;
        m_graph->m_pPoints = nullptr;
        m_graph->m_pColours = nullptr;
        delete m_graph;
        m_graph = nullptr;
    }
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
        dx.Text(IDC_NUMDIM, m_table.dimCount);
        dx.Text(IDC_NUMPOINTS, m_table.pointCount);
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
    // The window grows by one pixel on every side, which lays the graph out
    // over its placeholder. A window the system has not placed yet keeps its
    // place to come; only its size changes.
    const QRect grown = geometry().adjusted(-1, -1, 1, 1);
    if (testAttribute(Qt::WA_Moved))
        setGeometry(grown);
    else
        resize(grown.size());
    OnSize(width(), height());

    m_graph->SetProjection(m_projection);
    m_graph->m_fPointSize = float(m_pointSize);
    m_graph->Invalidate();
    m_graph->SetBackColour(m_backColour);
    m_graph->SetRotationMode(CRotatableGLWnd::ROT_MOUSE);
    m_graph->KillTimer();

    SetDefaultData();
    OnAutoscaleX();
    OnAutoscaleY();
    OnAutoscaleZ();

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
    if (m_graph) {
        m_graph->m_nPoints = 0;
        m_graph->m_pPoints = nullptr;
        m_graph->m_pColours = nullptr;
        m_graph->PointsChanged();
    }
    m_table.Release();
    std::vector<PlotPoint>().swap(m_plotPoints);
    std::vector<COLORREF>().swap(m_pointColours);
}

void CKordaneDlg::SetDefaultData()
{
    ReleaseData();
    if (!PlotArrays::FillDefaultTable(m_table) || !SetupPlotArrays())
        return; // out of memory: the graph shows no points rather than half a table
    UpdatePlotPoints();
    std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
              m_pointColours.begin());
    if (m_graph)
        m_graph->PointsChanged();
}

bool CKordaneDlg::SetupPlotArrays()
{
    const std::size_t n = std::size_t(std::max(0, m_table.pointCount));
    try {
        m_plotPoints.assign(n, PlotPoint{0.0f, 0.0f, 0.0f});
        m_pointColours.assign(n, PlotArrays::kRed);
    } catch (const std::bad_alloc&) {
        ReleaseData();
        return false;
    }
    const int dims = m_table.dimCount;
    m_spinX.SetRange(1, dims);
    m_spinY.SetRange(1, dims);
    m_spinZ.SetRange(1, dims);
    m_spinColour.SetRange(0, dims);
    const PlotArrays::Positions positions = PlotArrays::DefaultPositions(dims);
    m_spinX.SetPos(positions.x);
    m_spinY.SetPos(positions.y);
    m_spinZ.SetPos(positions.z);
    m_spinColour.SetPos(positions.colour);
    if (m_graph) {
        m_graph->m_nPoints = int(n);
        m_graph->m_pPoints = m_plotPoints.data();
        m_graph->m_pColours = m_pointColours.data();
        m_graph->PointsChanged();
    }
    UpdateData(false);
    return true;
}

void CKordaneDlg::UpdatePlotPoints()
{
    PlotArrays::FillPlotPoints(m_table, m_spinX.GetPos(), m_spinY.GetPos(), m_spinZ.GetPos(),
                               m_plotPoints.data());
    if (m_graph) {
        m_graph->PointsChanged();
        m_graph->Invalidate();
    }
    OnAutoscaleX();
    OnAutoscaleY();
    OnAutoscaleZ();
}

void CKordaneDlg::UpdatePointColours()
{
    PlotArrays::FillColours(m_table, m_spinColour.GetPos(), m_pointColours.data());
    if (m_graph) {
        m_graph->PointsChanged();
        m_graph->Invalidate();
    }
}

bool CKordaneDlg::ReadFeatureFile(const std::string& path)
{
    FeatureFileReader reader;
    FeatureFileReader::Result result = reader.Open(path);
    if (!result.Ok()) {
        // Not even opened: the data held so far stay.
        CPlatform::Get().MessageBox(result.message, result.icon);
        return false;
    }
    ReleaseData();
    result = reader.Read(m_table);
    if (result.Ok() && SetupPlotArrays()) {
        UpdatePlotPoints();
        UpdatePointColours();
        return true;
    }
    if (result.Ok()) // the table came in but the display arrays did not fit
        result = {FeatureFileReader::Status::OutOfMemory, "Not enough memory for the data.",
                  MessageIcon::Error};
    CPlatform::Get().MessageBox(result.message, result.icon);
    ReleaseData();
    reader.Close();
    SetDefaultData();
    if (m_graph)
        m_graph->Invalidate();
    return false;
}

// ---- Autoscale actions -----------------------------------------------------

void CKordaneDlg::AutoscaleAxis(int axis)
{
    UpdateData(true);
    if (!m_graph)
        return;
    int& flag = axis == 0 ? m_autoX : axis == 1 ? m_autoY : m_autoZ;
    (axis == 0 ? m_graph->m_bAutoX : axis == 1 ? m_graph->m_bAutoY : m_graph->m_bAutoZ) = flag;
    m_graph->AutoScale();
    int minId = 0, maxId = 0;
    switch (axis) {
    case 0:
        m_maxX = m_graph->m_fMaxX;
        m_minX = m_graph->m_fMinX;
        minId = IDC_MINX;
        maxId = IDC_MAXX;
        break;
    case 1:
        m_maxY = m_graph->m_fMaxY;
        m_minY = m_graph->m_fMinY;
        minId = IDC_MINY;
        maxId = IDC_MAXY;
        break;
    default:
        m_maxZ = m_graph->m_fMaxZ;
        m_minZ = m_graph->m_fMinZ;
        minId = IDC_MINZ;
        maxId = IDC_MAXZ;
        break;
    }
    UpdateData(false);
    SetReadOnly(minId, flag != 0);
    SetReadOnly(maxId, flag != 0);
}

void CKordaneDlg::OnAutoscaleX()
{
    AutoscaleAxis(0);
}

void CKordaneDlg::OnAutoscaleY()
{
    AutoscaleAxis(1);
}

void CKordaneDlg::OnAutoscaleZ()
{
    AutoscaleAxis(2);
}

// ---- Display, axis and rotation controls -----------------------------------

void CKordaneDlg::OnVScroll(int spinId)
{
    if (spinId == IDC_SPINCOL)
        UpdatePointColours();
    else if (spinId == IDC_SPINX || spinId == IDC_SPINY || spinId == IDC_SPINZ)
        UpdatePlotPoints();
    CExTooltipDialog::OnVScroll(spinId);
}

// A typed range end goes to the graph as it is: no autoscale, no min/max test.
#define KORDANE_RANGE_HANDLER(Name, field, member)                                                           \
    void CKordaneDlg::Name()                                                                                 \
    {                                                                                                        \
        UpdateData(true);                                                                                    \
        if (!m_graph)                                                                                        \
            return;                                                                                          \
        m_graph->member = field;                                                                             \
        m_graph->Invalidate();                                                                               \
    }

KORDANE_RANGE_HANDLER(OnKillFocusMinX, m_minX, m_fMinX)
KORDANE_RANGE_HANDLER(OnKillFocusMaxX, m_maxX, m_fMaxX)
KORDANE_RANGE_HANDLER(OnKillFocusMinY, m_minY, m_fMinY)
KORDANE_RANGE_HANDLER(OnKillFocusMaxY, m_maxY, m_fMaxY)
KORDANE_RANGE_HANDLER(OnKillFocusMinZ, m_minZ, m_fMinZ)
KORDANE_RANGE_HANDLER(OnKillFocusMaxZ, m_maxZ, m_fMaxZ)
#undef KORDANE_RANGE_HANDLER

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
    m_graph->m_fPointSize = float(m_pointSize);
    m_graph->Invalidate();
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

void CKordaneDlg::SetRotation(int mode)
{
    UpdateData(true);
    // The radio clicked is the mode, also when an earlier field refused its
    // text and the exchange stopped before the radio group.
    m_rotation = mode;
    if (m_graph)
        m_graph->SetRotationMode(mode);
    m_onClick = mode == CRotatableGLWnd::ROT_NONE ? 1 : 0;
    UpdateData(false);
}

void CKordaneDlg::OnRotationNone()
{
    SetRotation(CRotatableGLWnd::ROT_NONE);
}

void CKordaneDlg::OnRotationMouse()
{
    SetRotation(CRotatableGLWnd::ROT_MOUSE);
    SetDlgItemText(IDC_CLICKX, "");
    SetDlgItemText(IDC_CLICKY, "");
    SetDlgItemText(IDC_CLICKZ, "");
}

void CKordaneDlg::OnRotationAutoY()
{
    SetRotation(CRotatableGLWnd::ROT_AUTO_Y);
}

void CKordaneDlg::OnRotationAutoX()
{
    SetRotation(CRotatableGLWnd::ROT_AUTO_X);
}

void CKordaneDlg::OnKillFocusAutoSpeed()
{
    if (UpdateData(true) && m_graph)
        m_graph->m_fAutoStep = -m_autoSpeed; // the spin turns the negative way
}

void CKordaneDlg::SetView(float angleX, float angleY)
{
    if (!m_graph)
        return;
    m_graph->m_fAngleX = angleX;
    m_graph->m_fAngleY = angleY;
    m_graph->Invalidate();
}

void CKordaneDlg::OnViewDefault()
{
    SetView(10.0f, -15.0f);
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
    if (CPlatform::Get().GetOpenFileName(path))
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

    ReleaseData();
    ClipboardImporter::Result result = ClipboardImporter::Import(clipboard.text, m_table);
    if (result.Ok() && SetupPlotArrays()) {
        UpdatePlotPoints();
        UpdatePointColours();
        return;
    }
    if (result.Ok()) // the table came in but the display arrays did not fit
        result = {ClipboardImporter::Status::OutOfMemory, "Not enough memory for the data."};
    platform.MessageBox(result.message);
    ReleaseData();
    SetDefaultData();
    if (m_graph)
        m_graph->Invalidate();
}

void CKordaneDlg::OnCopy()
{
    if (m_graph)
        m_graph->CopyToClipboard();
}

void CKordaneDlg::OnListCols()
{
    COutputList dialog;
    dialog.m_text = ColourList::Text(std::min<int>(m_table.pointCount, int(m_pointColours.size())),
                                     m_pointColours.data());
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

void CKordaneDlg::OnMake()
{
    if (!m_graph)
        return;
    static constexpr int kRotationRadios[] = {IDC_ROT_NONE, IDC_ROT_MOUSE, IDC_ROT_AUTOY, IDC_ROT_AUTOX};
    if (!m_selectionMode) {
        m_graph->StartSelection();
        m_savedRotation = m_rotation;
        m_rotation = CRotatableGLWnd::ROT_NONE;
        UpdateData(false);
        for (const int id : kRotationRadios)
            EnableItem(id, false);
        SetDlgItemText(IDC_MAKE, "Cancel");
        m_selectionMode = true;
    } else {
        m_graph->EndSelection();
        m_rotation = m_savedRotation;
        UpdateData(false);
        for (const int id : kRotationRadios)
            EnableItem(id, true);
        SetDlgItemText(IDC_MAKE, "Make");
        m_selectionMode = false;
    }
}

void CKordaneDlg::OnZoom()
{
    // With no selection open there is nothing to zoom to. Going on would give
    // the graph an old saved rotation and open selection mode while the radios
    // still show the rotation chosen.
    if (!m_graph || !m_selectionMode)
        return;
    m_graph->ZoomToSelection();
    // Also when the lasso was too short for the graph to act: the boxes and
    // the graph must not disagree about autoscaling.
    m_graph->m_bAutoX = m_graph->m_bAutoY = m_graph->m_bAutoZ = 0;
    m_autoX = m_autoY = m_autoZ = 0;
    OnMake(); // leaves selection mode as Cancel does
    m_maxX = m_graph->m_fMaxX;
    m_minX = m_graph->m_fMinX;
    m_maxY = m_graph->m_fMaxY;
    m_minY = m_graph->m_fMinY;
    m_maxZ = m_graph->m_fMaxZ;
    m_minZ = m_graph->m_fMinZ;
    UpdateData(false);
    SetReadOnly(IDC_MINX, m_autoX != 0);
    SetReadOnly(IDC_MAXX, m_autoX != 0);
    SetReadOnly(IDC_MINY, m_autoY != 0);
    SetReadOnly(IDC_MAXY, m_autoY != 0);
    SetReadOnly(IDC_MINZ, m_autoZ != 0);
    SetReadOnly(IDC_MAXZ, m_autoZ != 0);
}

void CKordaneDlg::OnColourSel()
{
    // Without an open selection only the warning: the rotation stays as shown.
    if (!m_graph || !m_selectionMode) {
        CPlatform::Get().MessageBox(kNothingSelected, MessageIcon::Warning);
        return;
    }
    const std::size_t n = std::size_t(std::max(0, m_graph->m_nPoints));
    std::vector<int> flags;
    try {
        flags.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return; // nothing has been changed; the selection stays open for another try
    }
    if (m_graph->GetSelection(flags.data()) == 0) {
        CPlatform::Get().MessageBox(kNothingSelected, MessageIcon::Warning);
        // A lasso of fewer than three vertices has ended the graph's side of the
        // selection and given the rotation back; end ours too, so that the
        // radios show what a drag does. A real lasso with nothing inside stays.
        if (m_graph->m_lasso.empty())
            OnMake();
        return;
    }
    const std::size_t count = std::min(n, m_pointColours.size());
    for (std::size_t i = 0; i < count; ++i)
        if (flags[i] != 0)
            m_pointColours[i] = m_selColour;
    m_graph->PointsChanged();
    m_graph->Invalidate();
    OnMake(); // leaves selection mode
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
    if (index < 0 || std::size_t(index) >= m_plotPoints.size() || std::size_t(index) >= m_pointColours.size())
        return;
    const std::size_t i = std::size_t(index);
    switch (m_onClick) {
    case 1: { // show dim
        SetDlgItemText(IDC_CLICKX, Fixed6(m_plotPoints[i].x));
        SetDlgItemText(IDC_CLICKY, Fixed6(m_plotPoints[i].y));
        SetDlgItemText(IDC_CLICKZ, Fixed6(m_plotPoints[i].z));
        const int k = m_spinColour.GetPos();
        const bool hasColumn = k > 0 && std::size_t(k) <= m_table.columns.size() &&
                               i < m_table.columns[std::size_t(k - 1)].size();
        SetDlgItemText(IDC_CLICKCOL, hasColumn ? Fixed6(m_table.columns[std::size_t(k - 1)][i]) : "");
        SetDlgItemText(IDC_CLICKID, std::to_string(unsigned(index) + 1u));
        break;
    }
    case 2: // pick col
        m_selColour = m_pointColours[i];
        m_selColourButton.SetColour(m_selColour);
        m_onClick = 0;
        UpdateData(false);
        break;
    case 3: { // swap col
        const COLORREF clicked = m_pointColours[i];
        if (CPlatform::Get().MessageBox(kSwapQuestion, MessageIcon::Question, MessageButtons::YesNo) ==
            MessageAnswer::Yes) {
            for (COLORREF& colour : m_pointColours)
                if (colour == clicked)
                    colour = m_selColour;
            if (m_graph) {
                m_graph->PointsChanged();
                m_graph->Invalidate();
            }
        }
        m_onClick = 0;
        UpdateData(false);
        break;
    }
    default: // ignore
        break;
    }
}

void CKordaneDlg::OnClickActionChanged()
{
    UpdateData(true);
    // While a selection is open the rotation is the selection's: it was saved
    // by Make and comes back with its end. Taking it here as well would let a
    // lasso drag turn the plot, or bring back None when the selection ends.
    if (!m_selectionMode) {
        if (m_onClick >= 1 && m_onClick <= 3) {
            m_savedRotation = m_rotation;
            m_rotation = CRotatableGLWnd::ROT_NONE;
            if (m_graph)
                m_graph->SetRotationMode(CRotatableGLWnd::ROT_NONE);
        } else {
            m_rotation = m_savedRotation;
            if (m_graph)
                m_graph->SetRotationMode(m_rotation);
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
    m_graph->MakeMovie(props.m_nFrameRate, props.m_nFramesPer360, props.m_nAxis);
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
    menu->addAction("&About Kordane...", this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    return menu;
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
