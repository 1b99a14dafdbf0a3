#pragma once

#include <string>
#include <utility>
#include <vector>

// A dialog described as data: caption, size and font, and its controls in
// template order, which is also the tab order. Sizes and positions are in
// dialog units (a quarter of the font's average character width across, an
// eighth of its height down); CDialog turns them into pixels.

// The ids the dialog framework gives a meaning of its own: Enter sends IDOK,
// Esc and the window's close box send IDCANCEL. Labels carry IDC_STATIC.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

enum class ControlKind {
    PushButton,
    DefPushButton,   // the button Enter presses when the focus is on no other button
    OwnerDrawButton, // a button that draws itself (see CClrButton); a plain button until attached
    Edit,            // single line unless CS_MULTILINE
    Static,          // left-aligned label, wraps at its width; "&" marks no shortcut
    GroupBox,
    BlackFrame, // a one-pixel black rectangle, usually a placeholder
    Picture,    // a QLabel the dialog puts a picture into
    CheckBox,
    RadioButton,  // CS_GROUP starts a group; it runs over the radio buttons after it
    DropDownList, // items in ControlSpec::items; the height is the open list's
    UpDown,       // spin control; its buddy is the edit just before it in the template
};

// Style flags of a control, combined with |.
enum ControlStyle : unsigned {
    CS_NONE = 0,
    CS_READONLY = 1u << 0,  // edits
    CS_HIDDEN = 1u << 1,    // created but not shown
    CS_GROUP = 1u << 2,     // starts a radio group
    CS_MULTILINE = 1u << 3, // edits: several lines with a vertical scroll bar, no word wrap
    CS_DISABLED = 1u << 4,
};

struct ControlSpec {
    ControlSpec() = default;
    ControlSpec(int id, ControlKind kind, std::string text, int x, int y, int w, int h,
                unsigned style = CS_NONE, std::vector<std::string> items = {})
        : id(id), kind(kind), text(std::move(text)), x(x), y(y), w(w), h(h), style(style),
          items(std::move(items))
    {
    }

    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, w = 0, h = 0; // dialog units
    unsigned style = CS_NONE;
    std::vector<std::string> items; // DropDownList entries, in order
};

class CDialogTemplate {
public:
    int id = 0;
    std::string caption;
    int width = 0, height = 0;             // client area, dialog units
    std::string fontName = "MS Shell Dlg"; // stood in for by DejaVu Sans
    int fontPoints = 8;
    bool resizable = false;            // sizing border; otherwise a fixed modal frame
    std::vector<ControlSpec> controls; // template order = tab order
    // Accessible names of controls that no single label beside them names
    // (edits in a grid under column titles); control id -> name.
    std::vector<std::pair<int, std::string>> accessibleNames;

    // The first control with this id, or null (IDC_STATIC is never found).
    const ControlSpec* Find(int controlId) const;
    // Index of the control with this id in `controls`, or -1.
    int IndexOf(int controlId) const;
};
