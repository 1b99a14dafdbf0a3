/*
 * Paints a push button entirely by itself instead of leaving it to the Qt style. paintEvent turns
 * the widget's live state into ODS_ flags and passes them to DrawItem, which lays down the face,
 * then the frame, the caption and last the focus dots, each over the ones before. Face and bevel
 * colours come from the m_clr fields, which the constructor fills from the palette and SetColour
 * partly replaces.
 */
#include "controls/CClrButton.h"

#include "platform/CDialog.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace {

COLORREF ToColorref(const QColor& colour)
{
    return RGB(std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()));
}

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF SystemColour(QPalette::ColorRole role)
{
    // The active group is asked for by name, so a button made while its window is inactive gets
    // the same colours.
    return ToColorref(QApplication::palette("QPushButton").color(QPalette::Active, role));
}

// A line from (x0, y0) up to but not including (x1, y1); only straight lines.
void Line(QPainter& painter, int x0, int y0, int x1, int y1, COLORREF colour)
{
    const QColor c = ToQColor(colour);
    // From x0 = 2 to x1 = 5 this fills pixels 2, 3 and 4. A line whose end is not past its start
    // draws nothing, and neither does a slanting one.
    if (y0 == y1 && x1 > x0)
        painter.fillRect(QRect(x0, y0, x1 - x0, 1), c);
    else if (x0 == x1 && y1 > y0)
        painter.fillRect(QRect(x0, y0, 1, y1 - y0), c);
}

} // namespace

CClrButton::CClrButton(QWidget* parent)
    : QPushButton(parent), m_clrText(SystemColour(QPalette::ButtonText)),
      m_clrFace(SystemColour(QPalette::Button)), m_clrDisabled(SystemColour(QPalette::Button)),
      m_clrLight(SystemColour(QPalette::Midlight)), m_clrHighlight(SystemColour(QPalette::Light)),
      m_clrShadow(SystemColour(QPalette::Dark)), m_clrDarkShadow(SystemColour(QPalette::Shadow))
{
    // Qt turns autoDefault on for buttons inside a QDialog, which lets a button become the default
    // just by taking the focus. Off, it is the default only when set so explicitly.
    setAutoDefault(false);
}

CClrButton::~CClrButton() = default;

bool CClrButton::SubclassDlgItem(int id, CDialog* dialog)
{
    return dialog && dialog->SubclassDlgItem(id, this);
}

void CClrButton::SetColour(COLORREF face)
{
    m_clrText = RGB(0, 0, 0);
    m_clrFace = face;
    m_clrDisabled = SystemColour(QPalette::Button);
    update();
}

unsigned CClrButton::CurrentState() const
{
    unsigned state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (isDefault())
        state |= ODS_DEFAULT;
    return state;
}

void CClrButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter, rect(), CurrentState());
}

void CClrButton::DrawItem(QPainter& painter, const QRect& rect, unsigned state)
{
    // Edges as the owner-draw record gives them: right and bottom exclusive.
    const int left = rect.left(), top = rect.top();
    // QRect::right() and bottom() would give the last pixel inside, one less than the exclusive
    // edges needed here.
    const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    const QRect whole(left, top, right - left, bottom - top);
    // The resting caption sits one pixel up and left of centre. A pushed one is drawn in whole, so
    // it seems to sink with the press.
    const QRect raisedText = whole.translated(-1, -1);
    const QString caption = text().left(512);

    const COLORREF fill = (state & ODS_DISABLED) ? m_clrDisabled : m_clrFace;
    painter.fillRect(whole, ToQColor(fill));

    // Pushed wins over focus, so a button held down loses its black ring. 6 is 4 + 2: the black
    // ring with the raised frame inside it.
    unsigned kind = 2;
    if (state & ODS_SELECTED)
        kind = 1;
    else if (state & (ODS_FOCUS | ODS_DEFAULT))
        kind = 6;
    DrawFrame(painter, left, top, right, bottom, kind);

    if (!caption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        const QPen previous = painter.pen();
        painter.setFont(font());
        // A disabled caption looks engraved: grey goes over white, one pixel up and left, so the
        // white shows only along the lower right edges. The other order would cover the grey.
        if (state & ODS_DISABLED) {
            painter.setPen(ToQColor(RGB(255, 255, 255)));
            painter.drawText(whole, flags, caption);
            painter.setPen(ToQColor(RGB(128, 128, 128)));
            painter.drawText(raisedText, flags, caption);
        } else {
            painter.setPen(ToQColor(m_clrText));
            painter.drawText((state & ODS_SELECTED) ? whole : raisedText, flags, caption);
        }
        painter.setPen(previous);
    }

    if (state & ODS_FOCUS) {
        // The system focus rectangle inverts every other pixel of its outline.
        // Under it lies the face (the frames are at most 3 pixels wide), so
        // the inverted face colour is what inverting gives.
        const int fl = left + 4, ft = top + 4, fr = right - 4, fb = bottom - 4;
        // A button 8 pixels or less in width or height has no room for the outline and gets no
        // dots.
        if (fr > fl && fb > ft) {
            // ~ also sets the unused top byte of the COLORREF, which the mask clears again. A face
            // of RGB(255, 0, 0) gives dots of RGB(0, 255, 255).
            const QColor dot = ToQColor(~fill & 0x00FFFFFF);
            auto plot = [&](int x, int y) {
                if (((x + y) & 1) == 0)
                    painter.fillRect(QRect(x, y, 1, 1), dot);
            };
            for (int x = fl; x < fr; ++x) {
                plot(x, ft);
                if (fb - 1 != ft)
                    plot(x, fb - 1);
            }
            // The corners were plotted with the two rows, so the columns leave out their first and
            // last pixel.
            for (int y = ft + 1; y < fb - 1; ++y) {
                plot(fl, y);
                if (fr - 1 != fl)
                    plot(fr - 1, y);
            }
        }
    }
}

void CClrButton::DrawFrame(QPainter& painter, int left, int top, int right, int bottom, unsigned kind)
{
    auto ring = [&](COLORREF colour) {
        Line(painter, left, top, right, top, colour);
        Line(painter, left, top, left, bottom, colour);
        Line(painter, left, bottom - 1, right, bottom - 1, colour);
        Line(painter, right - 1, top, right - 1, bottom, colour);
    };
    // Both lambdas hold the edge parameters by reference, so each shrink moves whatever is drawn
    // later one pixel inward. The blocks below therefore run from the outside in: for kind 6,
    // black lies at pixel 0 and the two raised rings at 1 and 2.
    auto shrink = [&] {
        ++left;
        ++top;
        --right;
        --bottom;
    };
    if (kind & 4) {
        ring(RGB(0, 0, 0));
        shrink();
    }
    // The dark lines come after the light ones and so take the top right and bottom left corner
    // pixels that they share.
    if (kind & 2) {
        Line(painter, left, top, right, top, m_clrHighlight);
        Line(painter, left, top, left, bottom, m_clrHighlight);
        Line(painter, left, bottom - 1, right, bottom - 1, m_clrDarkShadow);
        Line(painter, right - 1, top, right - 1, bottom, m_clrDarkShadow);
        shrink();
        Line(painter, left, top, right, top, m_clrLight);
        Line(painter, left, top, left, bottom, m_clrLight);
        Line(painter, left, bottom - 1, right, bottom - 1, m_clrShadow);
        Line(painter, right - 1, top, right - 1, bottom, m_clrShadow);
    }
    if (kind & 1) {
        ring(m_clrDarkShadow);
        shrink();
        ring(m_clrShadow);
    }
}
