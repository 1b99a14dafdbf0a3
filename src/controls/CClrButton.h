#pragma once

#include "data/Colour.h"

#include <QPushButton>

class QPainter;

// A push button whose face is filled with a colour and framed in 3-D: two
// raised rings when idle, a black ring outside them when focused or default,
// two dark rings when pushed, and a dotted focus rectangle 4 pixels inside the
// edge while it has the focus. Clicks go to the dialog as for any button.
// The frame colours are the system's at construction; later palette changes
// do not reach an existing button.
class CClrButton : public QPushButton {
    Q_OBJECT
public:
    // Owner-draw states, combined with |.
    enum : unsigned {
        ODS_SELECTED = 0x0001,
        ODS_DISABLED = 0x0004,
        ODS_FOCUS = 0x0010,
        ODS_DEFAULT = 0x0020,
    };

    explicit CClrButton(QWidget* parent = nullptr);
    ~CClrButton() override;

    // Takes the place of the dialog's control id (see CDialog::SubclassDlgItem).
    bool SubclassDlgItem(int id, class CDialog* dialog);

    // Black caption on `face`; the disabled face becomes the system button
    // face read now. Repaints.
    void SetColour(COLORREF face);

    // Draws the button into `rect` of `painter` in the given state.
    void DrawItem(QPainter& painter, const QRect& rect, unsigned state);
    // The state the button is in now.
    unsigned CurrentState() const;

    COLORREF m_clrText;
    COLORREF m_clrFace;
    COLORREF m_clrDisabled;
    COLORREF m_clrLight;
    COLORREF m_clrHighlight;
    COLORREF m_clrShadow;
    COLORREF m_clrDarkShadow;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Frame kinds: bit 4 black ring, bit 2 raised, bit 1 pushed.
    void DrawFrame(QPainter& painter, int left, int top, int right, int bottom, unsigned kind);
};
