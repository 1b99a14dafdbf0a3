#include "app/CKordaneDlg.h"

#include "app/CAboutDlg.h"
#include "app/CKordaneApp.h"
#include "app/CKordaneArt.h"
#include "app/CKordaneDlgAutoProxy.h"
#include "app/COutputList.h"
#include "app/DialogTemplates.h"
#include "app/HelpTexts.h"
#include "data/ColourList.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "movie/CVideoProps.h"
#include "platform/CDataExchange.h"
#include "platform/CPlatform.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <string>

CKordaneDlg::CKordaneDlg(QWidget* parent)
    : CExTooltipDialog(DialogTemplates::MainDialog(), parent), m_icon(CKordaneArt::AppIcon())
{
    MapClicked(ID_HELP, [this] { CKordaneApp::OnHelp(this); });
    // The three axes, in the graph's order X, Y, Z: autoscale box, minimum and maximum edits.
    static constexpr int kAxisIds[3][3] = {
        {IDC_AUTOX, IDC_MINX, IDC_MAXX}, {IDC_AUTOY, IDC_MINY, IDC_MAXY}, {IDC_AUTOZ, IDC_MINZ, IDC_MAXZ}};
    for (int axis = 0; axis < int(std::size(kAxisIds)); ++axis) {
        MapClicked(kAxisIds[axis][0], [this] { OnAutoscale(); });
        MapKillFocus(kAxisIds[axis][1], [this, axis] { OnKillFocusRange(axis, false); });
        MapKillFocus(kAxisIds[axis][2], [this, axis] { OnKillFocusRange(axis, true); });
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

    m_binding.m_historyChanged = [this] { m_commands.ShowUndoSteps(); };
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
        ReadFeatureFile(m_startFile, m_startDataset);
    return true;
}

bool CKordaneDlg::CanMakeGLContext()
{
    QOpenGLContext probe;
    probe.setFormat(QSurfaceFormat::defaultFormat());
    return probe.create();
}

// ---- Display, axis and rotation controls -----------------------------------

void CKordaneDlg::OnVScroll(int spinId)
{
    // The spin moved is the one dimension chosen anew.
    const CSpinButtonCtrl* spin = spinId == IDC_SPINX     ? &m_spinX
                                  : spinId == IDC_SPINY   ? &m_spinY
                                  : spinId == IDC_SPINZ   ? &m_spinZ
                                  : spinId == IDC_SPINCOL ? &m_spinColour
                                                          : nullptr;
    if (spin)
        m_binding.ChooseDimension(spinId, spin->GetPos());
    CExTooltipDialog::OnVScroll(spinId);
}

void CKordaneDlg::OnKillFocusRange(int axis, bool maximum)
{
    // A refused text has had its message; as with every exchange the fields
    // keep what they held from there on, and the end goes to the graph as the
    // field holds it.
    static_cast<void>(UpdateData(true));
    m_binding.SetRangeEnd(axis, maximum);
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
    ClearClickedPoint();
}

void CKordaneDlg::ClearClickedPoint()
{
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

// ---- Picture, colour list, selection colour and movie ----------------------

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

void CKordaneDlg::OnSelColour()
{
    COLORREF chosen = 0;
    if (!CPlatform::Get().ChooseColour(0, chosen))
        return;
    m_selColour = chosen;
    m_selColourButton.SetColour(m_selColour);
}

void CKordaneDlg::OnMakeAvi()
{
    CVideoProps props(this);
    if (props.DoModal() != IDOK || !m_graph)
        return;
    const std::string file = m_graph->MakeMovie(props.m_nFrameRate, props.m_nFramesPer360, props.Axis(),
                                                m_files.LastFolder("saveMovie"));
    if (!file.empty())
        m_files.Remember("saveMovie", file);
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

    m_commands.AddTo(*menu);
    menu->addSeparator();
    menu->addAction("&About Kordane...", this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    return menu;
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
    m_settings.SaveIfPossible();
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
