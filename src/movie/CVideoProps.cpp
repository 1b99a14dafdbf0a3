/*
 * Keeps the dialog's layout, tips and value transfer in one place, tied together by the control
 * ids. The constructor hands the shared template to the base class, OnInitDialog attaches a tip to
 * each input control, and DoDataExchange links the controls to the public members that the caller
 * reads, partly through Axis().
 */
#include "movie/CVideoProps.h"

#include "platform/CDataExchange.h"

namespace {
constexpr int IDC_FRAMERATE = 1014;
constexpr int IDC_FRAMESPER360 = 1015;
constexpr int IDC_AXIS_Y = 1016;
constexpr int IDC_AXIS_Z = 1017;
} // namespace

const CVideoProps::HelpText CVideoProps::kHelpTexts[4] = {
    {IDC_FRAMERATE, "Enter the frame rate (frames per second) at which the movie will display"},
    {IDC_FRAMESPER360, "Enter number of steps in 360 deg rotation"},
    {IDC_AXIS_Y, "Rotate about Y axis of 3D display"},
    {IDC_AXIS_Z, "Rotate about Z axis of 3D display"},
};

const CDialogTemplate& CVideoProps::Template()
{
    // Built on the first call and then shared by every dialog. The constructor needs it before the
    // object exists, hence a static function.
    static const CDialogTemplate t = [] {
        CDialogTemplate d;
        d.id = 130;
        d.caption = "Movie properties";
        d.width = 155;
        d.height = 93;
        d.fontName = "MS Shell Dlg";
        d.fontPoints = 8;
        d.controls = {
            {IDOK, ControlKind::DefPushButton, "OK", 99, 50, 50, 14},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 98, 71, 50, 14},
            {IDC_STATIC, ControlKind::Static, "Frame rate per sec", 7, 9, 64, 8},
            {IDC_STATIC, ControlKind::Static, "Frames per 360 degrees", 7, 28, 82, 8},
            {IDC_FRAMERATE, ControlKind::Edit, "", 109, 7, 40, 14},
            {IDC_FRAMESPER360, ControlKind::Edit, "", 109, 25, 40, 14},
            {IDC_AXIS_Y, ControlKind::RadioButton, "Y", 22, 57, 20, 10, CS_GROUP},
            {IDC_AXIS_Z, ControlKind::RadioButton, "Z", 22, 72, 20, 10},
            {IDC_STATIC, ControlKind::GroupBox, "Rotation axis", 7, 46, 73, 40},
        };
        return d;
    }();
    return t;
}

CVideoProps::CVideoProps(QWidget* parent) : CExTooltipDialog(Template(), parent)
{
}

CVideoProps::~CVideoProps() = default;

void CVideoProps::DoDataExchange(CDataExchange& dx)
{
    dx.Text(IDC_FRAMESPER360, m_nFramesPer360);
    // Each range check names the member transferred on the line before it, so keep the pairs
    // together.
    dx.MinMaxInt(m_nFramesPer360, 10, 1440);
    dx.Text(IDC_FRAMERATE, m_nFrameRate);
    dx.MinMaxInt(m_nFrameRate, 4, 60);
    // Counts from the group's first button: 0 is "Y", and Axis() takes anything else as "Z".
    dx.Radio(IDC_AXIS_Y, m_nAxis);
}

bool CVideoProps::OnInitDialog()
{
    CExTooltipDialog::OnInitDialog();
    for (const HelpText& tip : kHelpTexts)
        m_tooltip.AddTool(GetDlgItem(tip.id), tip.text);
    return true;
}
