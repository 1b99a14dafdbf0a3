#include "app/PlotBinding.h"

#include "app/CKordaneDlg.h"
#include "app/CSettings.h"
#include "app/HelpTexts.h"
#include "data/ColourLegend.h"
#include "data/ColumnNames.h"
#include "data/PlotData.h"
#include "graph/CGLSelectableScatterGraph.h"

#include <iterator>
#include <string>

namespace {

// The three axes, in the graph's order X, Y, Z: the ids of their edits, and
// the window's fields that show the graph's ends and flag.
struct Axis {
    int minId, maxId;
    float CKordaneDlg::*min;
    float CKordaneDlg::*max;
    int CKordaneDlg::*autoFlag;
};

constexpr Axis kAxes[] = {
    {CKordaneDlg::IDC_MINX, CKordaneDlg::IDC_MAXX, &CKordaneDlg::m_minX, &CKordaneDlg::m_maxX,
     &CKordaneDlg::m_autoX},
    {CKordaneDlg::IDC_MINY, CKordaneDlg::IDC_MAXY, &CKordaneDlg::m_minY, &CKordaneDlg::m_maxY,
     &CKordaneDlg::m_autoY},
    {CKordaneDlg::IDC_MINZ, CKordaneDlg::IDC_MAXZ, &CKordaneDlg::m_minZ, &CKordaneDlg::m_maxZ,
     &CKordaneDlg::m_autoZ},
};

} // namespace

PlotBinding::PlotBinding(CKordaneDlg& window, PlotData& data, CGLSelectableScatterGraph* const& graph,
                         const CSettings& settings)
    : m_window(window), m_data(data), m_graph(graph), m_settings(settings)
{
}

void PlotBinding::HistoryChanged() const
{
    if (m_historyChanged)
        m_historyChanged();
}

void PlotBinding::ReleaseData()
{
    m_data.Release();
    ShowPoints();
}

void PlotBinding::SetDefaultData()
{
    ReleaseData();
    if (m_data.SetDefault() == PlotData::Status::Ok)
        ShowData();
    // Out of memory: the graph shows no points rather than half a table.
}

void PlotBinding::ShowPoints()
{
    // Empty spans once the data have gone: the graph never holds a view of
    // arrays that are no longer there.
    if (m_graph)
        m_graph->SetPoints(m_data.Points(), m_data.Colours());
}

void PlotBinding::ShowData()
{
    const PlotData::Dimensions& chosen = m_data.Chosen();
    const int dims = m_data.Table().dimCount;
    m_window.m_spinX.SetRange(1, dims);
    m_window.m_spinY.SetRange(1, dims);
    m_window.m_spinZ.SetRange(1, dims);
    m_window.m_spinColour.SetRange(0, dims);
    m_window.m_spinX.SetPos(chosen.x);
    m_window.m_spinY.SetPos(chosen.y);
    m_window.m_spinZ.SetPos(chosen.z);
    m_window.m_spinColour.SetPos(chosen.colour);
    ShowPoints();
    ShowDimensionTips();
    ShowNamesAndLegend();
    HistoryChanged();
    // The fields are what the controls show: nothing to read back first.
    AutoscaleAll();
    ShowRanges();
}

void PlotBinding::ShowColours()
{
    if (m_graph) {
        m_graph->PointsChanged();
        m_graph->Invalidate();
    }
    // An undone or redone change of the colour index brings its index back:
    // the Col field, its tip, the legend and the points all follow the data.
    m_window.m_spinColour.SetPos(m_data.Chosen().colour);
    ShowDimensionTips();
    ShowNamesAndLegend();
    HistoryChanged();
}

void PlotBinding::UpdatePlotPoints(int x, int y, int z)
{
    if (m_data.ChooseAxes(x, y, z) != PlotData::Status::Ok)
        return;
    // Other dimensions are other columns: the graph gets views of them.
    ShowPoints();
    Autoscale();
}

void PlotBinding::UpdatePointColours(int c)
{
    if (m_data.ColourBy(c) != PlotData::Status::Ok)
        return;
    ShowColours();
}

void PlotBinding::ChooseDimension(int spinId, int position)
{
    // The others stay as the data have them.
    const PlotData::Dimensions chosen = m_data.Chosen();
    switch (spinId) {
    case CKordaneDlg::IDC_SPINX:
        UpdatePlotPoints(position, chosen.y, chosen.z);
        break;
    case CKordaneDlg::IDC_SPINY:
        UpdatePlotPoints(chosen.x, position, chosen.z);
        break;
    case CKordaneDlg::IDC_SPINZ:
        UpdatePlotPoints(chosen.x, chosen.y, position);
        break;
    case CKordaneDlg::IDC_SPINCOL:
        UpdatePointColours(position);
        break;
    default:
        return;
    }
    ShowDimensionTips();
    ShowNamesAndLegend();
}

void PlotBinding::ShowNamesAndLegend()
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

void PlotBinding::ShowDimensionTips()
{
    struct Spin {
        int id;
        int PlotData::Dimensions::*dimension;
    };
    static constexpr Spin kSpins[] = {{CKordaneDlg::IDC_SPINX, &PlotData::Dimensions::x},
                                      {CKordaneDlg::IDC_SPINY, &PlotData::Dimensions::y},
                                      {CKordaneDlg::IDC_SPINZ, &PlotData::Dimensions::z},
                                      {CKordaneDlg::IDC_SPINCOL, &PlotData::Dimensions::colour}};
    const PlotData::Dimensions& chosen = m_data.Chosen();
    for (const Spin& spin : kSpins) {
        QWidget* control = m_window.GetDlgItem(spin.id);
        const char* help = HelpTexts::ForControl(spin.id);
        if (control == nullptr || help == nullptr)
            continue;
        std::string text = help;
        const int d = chosen.*spin.dimension;
        if (m_settings.m_showColumnNames && d >= 1 && d <= m_data.Table().dimCount)
            text += "\nDimension " + std::to_string(d) + ": " +
                    ColumnNames::NameOf(m_data.Names(), std::size_t(d - 1));
        m_window.m_tooltip.AddTool(control, text);
    }
}

void PlotBinding::Autoscale()
{
    // A refused text has had the framework's message and left its field, and
    // the ones after it, as they were; the action goes on with the fields as
    // they are, and ShowRanges puts them all back on screen, the boxes with
    // them, so boxes and graph agree.
    static_cast<void>(m_window.UpdateData(true));
    AutoscaleAll();
    ShowRanges();
}

void PlotBinding::AutoscaleAll()
{
    if (!m_graph)
        return;
    for (int axis = 0; axis < int(std::size(kAxes)); ++axis)
        m_graph->SetScaling(axis, m_window.*kAxes[axis].autoFlag ? AxisScaling::Auto : AxisScaling::Fixed);
    m_graph->AutoScale(); // one scan of the points for all three axes
}

void PlotBinding::ShowRanges()
{
    if (m_graph)
        for (int axis = 0; axis < int(std::size(kAxes)); ++axis) {
            m_window.*kAxes[axis].min = m_graph->Scene().Min(axis);
            m_window.*kAxes[axis].max = m_graph->Scene().Max(axis);
        }
    m_window.UpdateData(false);
    for (const Axis& axis : kAxes) {
        m_window.SetReadOnly(axis.minId, m_window.*axis.autoFlag != 0);
        m_window.SetReadOnly(axis.maxId, m_window.*axis.autoFlag != 0);
    }
}

void PlotBinding::SetRangeEnd(int axis, bool maximum)
{
    if (!m_graph || axis < 0 || axis >= int(std::size(kAxes)))
        return;
    const Axis& a = kAxes[axis];
    m_graph->SetRangeEnd(axis, maximum, maximum ? m_window.*a.max : m_window.*a.min);
}

void PlotBinding::FixRanges()
{
    for (int axis = 0; axis < int(std::size(kAxes)); ++axis) {
        if (m_graph)
            m_graph->SetScaling(axis, AxisScaling::Fixed);
        m_window.*kAxes[axis].autoFlag = 0;
    }
    ShowRanges();
}
