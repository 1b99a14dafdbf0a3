#include "app/SelectionActions.h"

#include "app/CKordaneDlg.h"
#include "app/PlotBinding.h"
#include "data/PlotData.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "platform/CPlatform.h"

#include <charconv>
#include <new>
#include <string>
#include <system_error>
#include <vector>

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

SelectionActions::SelectionActions(CKordaneDlg& window, PlotData& data,
                                   CGLSelectableScatterGraph* const& graph, PlotBinding& binding)
    : m_window(window), m_data(data), m_graph(graph), m_binding(binding)
{
}

bool SelectionActions::Selecting() const
{
    return m_graph && m_graph->IsSelectionOpen();
}

void SelectionActions::ShowSelectionState()
{
    static constexpr int kRotationRadios[] = {CKordaneDlg::IDC_ROT_NONE, CKordaneDlg::IDC_ROT_MOUSE,
                                              CKordaneDlg::IDC_ROT_AUTOY, CKordaneDlg::IDC_ROT_AUTOX};
    const bool open = Selecting();
    m_window.m_rotation = open ? int(RotationMode::None) : m_window.m_savedRotation;
    m_window.UpdateData(false);
    for (const int id : kRotationRadios)
        m_window.EnableItem(id, !open);
    m_window.SetDlgItemText(CKordaneDlg::IDC_MAKE, open ? "Cancel" : "Make");
}

void SelectionActions::OnMake()
{
    if (!m_graph)
        return;
    if (m_graph->IsSelectionOpen()) {
        m_graph->EndSelection();
    } else {
        m_window.m_savedRotation = m_window.m_rotation;
        m_graph->StartSelection();
    }
    ShowSelectionState();
}

void SelectionActions::OnZoom()
{
    // With no selection open there is nothing to zoom to. Going on would give
    // the graph an old saved rotation and open selection mode while the radios
    // still show the rotation chosen.
    if (!Selecting())
        return;
    m_graph->ZoomToSelection(); // ends the selection
    // Also when the lasso was too short for the graph to act: the boxes and
    // the graph must not disagree about autoscaling.
    m_binding.FixRanges();
    ShowSelectionState();
}

void SelectionActions::OnColourSel()
{
    // Without an open selection only the warning: the rotation stays as shown.
    if (!Selecting()) {
        CPlatform::Get().MessageBox(kNothingSelected, MessageIcon::Warning);
        return;
    }
    const std::size_t n = m_graph->Scene().PointCount();
    // One byte a point: the selection of a table of a hundred million points
    // is 100 MB beside it.
    std::vector<std::uint8_t> flags;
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
    m_data.ColourSelection(flags, m_window.m_selColour);
    m_binding.ShowColours();
    m_graph->EndSelection();
    ShowSelectionState();
}

void SelectionActions::OnPointClicked(int index)
{
    m_window.UpdateData(true);
    // A click that raced a change of the data names no point of the arrays held now.
    if (index < 0 || index >= m_data.PointCount())
        return;
    const std::size_t i = std::size_t(index);
    switch (ClickAction(m_window.m_onClick)) {
    case ClickAction::ShowDim: {
        const PlotPoint point = m_data.Points()[i];
        m_window.SetDlgItemText(CKordaneDlg::IDC_CLICKX, Fixed6(point.x));
        m_window.SetDlgItemText(CKordaneDlg::IDC_CLICKY, Fixed6(point.y));
        m_window.SetDlgItemText(CKordaneDlg::IDC_CLICKZ, Fixed6(point.z));
        // The colour-index value; none while the points are coloured red (index 0).
        const int k = m_data.Chosen().colour;
        m_window.SetDlgItemText(CKordaneDlg::IDC_CLICKCOL,
                                k > 0 ? Fixed6(m_data.Table().columns[std::size_t(k - 1)][i]) : "");
        m_window.SetDlgItemText(CKordaneDlg::IDC_CLICKID, std::to_string(unsigned(index) + 1u));
        break;
    }
    case ClickAction::PickCol:
        m_window.m_selColour = m_data.Colours()[i];
        m_window.m_selColourButton.SetColour(m_window.m_selColour);
        m_window.m_onClick = int(ClickAction::Ignore);
        m_window.UpdateData(false);
        break;
    case ClickAction::SwapCol: {
        const COLORREF clicked = m_data.Colours()[i];
        if (CPlatform::Get().MessageBox(kSwapQuestion, MessageIcon::Question, MessageButtons::YesNo) ==
            MessageAnswer::Yes) {
            m_data.SwapColour(clicked, m_window.m_selColour);
            m_binding.ShowColours();
        }
        m_window.m_onClick = int(ClickAction::Ignore);
        m_window.UpdateData(false);
        break;
    }
    case ClickAction::Ignore:
        break;
    }
}

void SelectionActions::OnClickActionChanged()
{
    m_window.UpdateData(true);
    // While a selection is open the rotation is the selection's: it was saved
    // by Make and comes back with its end. Taking it here as well would let a
    // lasso drag turn the plot, or bring back None when the selection ends.
    if (!Selecting()) {
        if (ClickAction(m_window.m_onClick) != ClickAction::Ignore) {
            m_window.m_savedRotation = m_window.m_rotation;
            m_window.m_rotation = int(RotationMode::None);
            if (m_graph)
                m_graph->SetRotationMode(RotationMode::None);
        } else {
            m_window.m_rotation = m_window.m_savedRotation;
            if (m_graph)
                m_graph->SetRotationMode(RotationMode(m_window.m_rotation));
        }
    }
    m_window.UpdateData(false);
    m_window.ClearClickedPoint();
}
