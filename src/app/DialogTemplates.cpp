/*
 * Holds the layouts of the main dialog and the About box as data, one row per control. Small
 * helpers turn a row into a ControlSpec, the two Make functions gather the rows into a
 * CDialogTemplate, and the public accessors build each template at first use and hand out the same
 * object from then on. Control ids tie the rows to code elsewhere, such as the help texts, so a
 * number changed here must be changed there too.
 */
#include "app/DialogTemplates.h"

namespace {

using K = ControlKind;

// Takes its arguments in the order id, kind, text, position, size, so that a row reads as one
// line. style and items can be left off; items is taken by value and then moved into the spec,
// which saves a second copy.
ControlSpec C(int id, ControlKind kind, const char* text, int x, int y, int w, int h,
              unsigned style = CS_NONE, std::vector<std::string> items = {})
{
    ControlSpec spec;
    spec.id = id;
    spec.kind = kind;
    spec.text = text;
    spec.x = x;
    spec.y = y;
    spec.w = w;
    spec.h = h;
    spec.style = style;
    spec.items = std::move(items);
    return spec;
}

// A label; its size fits its text in the template's font.
ControlSpec L(const char* text, int x, int y, int w, int h = 8)
{
    // Labels share IDC_STATIC, so the id cannot tell one from another. The default height of 8 is
    // for one line; "Back col" and "Point size" are narrow and pass 16 and 17 to make room for
    // two.
    return C(IDC_STATIC, K::Static, text, x, y, w, h);
}

CDialogTemplate MakeMainDialog()
{
    CDialogTemplate t;
    t.id = DialogTemplates::kMainDialogId;
    t.caption = "Kordane";
    // The rows keep a margin of 7 inside this size: the Rotation box ends at 277 + 175 = 452, and
    // the bottom buttons at 306 + 14 = 320.
    t.width = 459;
    t.height = 327;
    t.resizable = true;
    // The order of the rows is the tab order, so a new control goes where Tab should reach it.
    // CS_GROUP stands on the first radio button of a set: 1001 opens Ortho and Perspctv, 1020 the
    // four rotation modes, so keep a set's rows together. The ids of the range edits do not follow
    // their grid: X Min and X Max are 5003 and 5004, but Y Min is 5002 and Y Max 5001.
    t.controls = {
        C(DialogTemplates::kHelpButtonId, K::PushButton, "?", 95, 306, 14, 14),
        C(IDOK, K::DefPushButton, "Close", 7, 306, 39, 14),
        C(DialogTemplates::kGraphPlaceholderId, K::BlackFrame, "", 117, 64, 38, 33, CS_HIDDEN),
        C(1001, K::RadioButton, "Ortho", 12, 67, 46, 8, CS_GROUP),
        C(1002, K::RadioButton, "Perspctv", 58, 67, 48, 8),
        C(1392, K::OwnerDrawButton, "", 84, 160, 15, 10),
        C(1262, K::Edit, "", 42, 159, 17, 13),
        C(IDC_STATIC, K::GroupBox, "Display", 7, 7, 102, 171),
        C(1005, K::CheckBox, "X", 12, 87, 24, 10),
        C(1006, K::CheckBox, "Y", 44, 87, 24, 10),
        C(1007, K::CheckBox, "Z", 76, 87, 24, 10),
        C(5003, K::Edit, "", 26, 109, 33, 13),
        C(5004, K::Edit, "", 66, 109, 33, 13),
        L("Autoscale", 15, 76, 37),
        C(5002, K::Edit, "", 26, 125, 33, 13),
        C(5001, K::Edit, "", 66, 125, 33, 13),
        C(1011, K::Edit, "", 26, 142, 33, 13),
        C(1012, K::Edit, "", 66, 142, 33, 13),
        L("X", 15, 111, 8),
        L("Min", 37, 99, 16),
        L("Max", 62, 99, 16),
        L("Y", 14, 127, 8),
        L("Z", 14, 142, 8),
        C(1587, K::PushButton, "Make", 14, 200, 39, 11),
        C(1139, K::PushButton, "Zoom", 60, 200, 39, 11),
        C(1132, K::PushButton, "&Copy", 51, 306, 39, 14),
        L("Back col", 66, 158, 16, 16),
        C(1020, K::RadioButton, "None", 290, 18, 40, 10, CS_GROUP),
        C(1021, K::RadioButton, "Mouse", 290, 28, 40, 10),
        C(1022, K::RadioButton, "Auto Y", 336, 18, 40, 10),
        C(1023, K::RadioButton, "Auto X", 336, 28, 40, 10),
        C(IDC_STATIC, K::GroupBox, "Rotation", 277, 7, 175, 51),
        L("Auto speed", 290, 42, 42),
        C(1025, K::Edit, "", 343, 41, 33, 12),
        C(1026, K::PushButton, "Default", 378, 15, 31, 11),
        C(1027, K::PushButton, "Front", 413, 15, 31, 11),
        C(1028, K::PushButton, "Side", 413, 28, 31, 11),
        C(1029, K::PushButton, "Top", 378, 28, 31, 11),
        C(1018, K::PushButton, "Make AVI", 383, 42, 57, 11),
        C(IDC_STATIC, K::GroupBox, "Source", 114, 7, 153, 51),
        L("X", 12, 20, 8),
        L("Y", 12, 35, 8),
        L("Z", 59, 20, 8),
        L("Point size", 14, 157, 22, 17),
        C(1394, K::OwnerDrawButton, "", 84, 215, 15, 10),
        C(1579, K::PushButton, "Colour sel", 16, 215, 39, 11),
        C(1500, K::GroupBox, "Selection", 7, 185, 102, 116),
        L("On click", 14, 234, 31),
        C(1310, K::DropDownList, "", 49, 231, 51, 49, CS_NONE,
          {"ignore", "show dim", "pick col", "swap col"}),
        C(IDCANCEL, K::PushButton, "Cancel", 202, 252, 57, 14, CS_HIDDEN),
        C(1003, K::PushButton, "Load", 120, 18, 39, 11),
        C(1004, K::PushButton, "Paste", 121, 36, 39, 11),
        L("X", 11, 251, 6),
        L("Y", 57, 251, 8),
        L("Z", 11, 269, 6),
        C(1008, K::Edit, "", 17, 249, 36, 13, CS_READONLY),
        C(1009, K::Edit, "", 66, 249, 36, 13, CS_READONLY),
        C(1010, K::Edit, "", 17, 267, 36, 13, CS_READONLY),
        C(1309, K::Edit, "", 21, 19, 27, 12, CS_READONLY),
        C(1041, K::UpDown, "", 37, 17, 11, 14),
        C(1308, K::Edit, "", 21, 35, 27, 12, CS_READONLY),
        C(1043, K::UpDown, "", 37, 33, 11, 14),
        C(1311, K::Edit, "", 72, 19, 27, 12, CS_READONLY),
        C(1042, K::UpDown, "", 91, 17, 11, 14),
        C(1013, K::Edit, "", 212, 16, 40, 12, CS_READONLY),
        C(1014, K::Edit, "", 212, 36, 40, 12, CS_READONLY),
        L("Num points", 169, 18, 40),
        L("Num dim", 169, 37, 40),
        C(1015, K::PushButton, "List cols", 12, 53, 39, 11),
        L("Col", 57, 37, 12),
        C(1312, K::Edit, "", 72, 36, 27, 12, CS_READONLY),
        C(1044, K::UpDown, "", 91, 34, 11, 14),
        L("cur col", 60, 215, 23),
        L("Col", 55, 269, 10),
        L("id", 31, 285, 10),
        C(1016, K::Edit, "", 66, 267, 36, 13, CS_READONLY),
        C(1017, K::Edit, "", 42, 283, 36, 13, CS_READONLY),
    };
    // The range edits stand in a grid: rows "X", "Y", "Z", columns "Min", "Max".
    t.accessibleNames = {{5003, "X Min"}, {5004, "X Max"}, {5002, "Y Min"},
                         {5001, "Y Max"}, {1011, "Z Min"}, {1012, "Z Max"}};
    return t;
}

CDialogTemplate MakeAboutBox()
{
    CDialogTemplate t;
    t.id = DialogTemplates::kAboutBoxId;
    t.caption = "About Kordane";
    t.width = 235;
    t.height = 69;
    t.resizable = false;
    t.controls = {
        C(IDC_STATIC, K::Picture, "", 7, 7, 32, 40),
        L("Kordane Version 2.0", 48, 10, 119),
        C(IDOK, K::DefPushButton, "OK", 178, 7, 50, 16),
    };
    return t;
}

} // namespace

const CDialogTemplate& DialogTemplates::MainDialog()
{
    // Initialised once, on the first call, even if several threads arrive together; callers can
    // keep the reference while the program runs.
    static const CDialogTemplate t = MakeMainDialog();
    return t;
}

const CDialogTemplate& DialogTemplates::AboutBox()
{
    static const CDialogTemplate t = MakeAboutBox();
    return t;
}
