/*
 * Paints the icon and the About picture from the same two helpers, which place everything as
 * fractions of the rectangle they are given. The callers paint the background first, then the box,
 * then the points, so that the dots lie over the lines. A QGuiApplication must exist before any of
 * this runs, because QPixmap needs one.
 */
#include "app/CKordaneArt.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Front and back faces of a box in a slight oblique view, in a unit square.
void DrawBox(QPainter& p, const QRectF& area)
{
    const qreal w = area.width(), h = area.height();
    const QPointF o = area.topLeft();
    auto at = [&](qreal x, qreal y) { return o + QPointF(x * w, y * h); };
    QPen pen(QColor(150, 150, 150));
    // Line width follows the size but stays at least 1: the 128 icon gives 112.64 / 32 = 3.52, the
    // 16 icon 0.44 and so 1.
    pen.setWidthF(std::max<qreal>(1.0, w / 32.0));
    p.setPen(pen);
    // A brush left by the caller would fill the back face and cover lines of the front one.
    p.setBrush(Qt::NoBrush);
    const QPointF f[4] = {at(0.08, 0.30), at(0.70, 0.30), at(0.70, 0.92), at(0.08, 0.92)};
    // The front face moved by (0.22, -0.22), its corners in the same order, so that equal indices
    // join into the box's edges.
    const QPointF b[4] = {at(0.30, 0.08), at(0.92, 0.08), at(0.92, 0.70), at(0.30, 0.70)};
    p.drawPolygon(f, 4);
    p.drawPolygon(b, 4);
    for (int i = 0; i < 4; ++i)
        p.drawLine(f[i], b[i]);
}

void DrawPoints(QPainter& p, const QRectF& area)
{
    struct Dot {
        qreal x, y;
        QColor colour;
    };
    const Dot dots[] = {
        {0.22, 0.78, QColor(0, 0, 255)},   {0.36, 0.62, QColor(0, 200, 255)},
        {0.50, 0.55, QColor(0, 254, 0)},   {0.62, 0.40, QColor(255, 254, 0)},
        {0.76, 0.30, QColor(255, 80, 0)},  {0.45, 0.32, QColor(255, 0, 0)},
        {0.30, 0.45, QColor(0, 254, 160)}, {0.66, 0.66, QColor(255, 255, 255)},
    };
    const qreal r = std::max<qreal>(1.0, area.width() / 14.0);
    // Removes the grey pen that DrawBox leaves set, which would outline the dots.
    p.setPen(Qt::NoPen);
    for (const Dot& d : dots) {
        p.setBrush(d.colour);
        p.drawEllipse(QPointF(area.left() + d.x * area.width(), area.top() + d.y * area.height()), r, r);
    }
}

} // namespace

QPixmap CKordaneArt::IconPixmap(int side)
{
    QPixmap pixmap(side, side);
    // A new pixmap's content is undefined, and the corners outside the rounded square must stay
    // clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRoundedRect(QRectF(0, 0, side, side), side / 8.0, side / 8.0);
    const QRectF inner(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
    DrawBox(p, inner);
    DrawPoints(p, inner);
    return pixmap;
}

QIcon CKordaneArt::AppIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(IconPixmap(side));
    return icon;
}

QPixmap CKordaneArt::AboutPicture()
{
    QPixmap pixmap(48, 64);
    pixmap.fill(QColor(0, 0, 0));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF upper(2, 4, 44, 44);
    DrawBox(p, upper);
    DrawPoints(p, upper);
    // A colour scale strip under the box, blue to white.
    const QColor stops[] = {QColor(0, 0, 255), QColor(0, 254, 0), QColor(255, 254, 0), QColor(255, 0, 0),
                            QColor(255, 255, 255)};
    // Runs from x = 4 to 44 like the strip drawn below, so the five stops, at 0, 0.25, 0.5, 0.75
    // and 1, span it exactly.
    QLinearGradient gradient(4, 0, 44, 0);
    for (int i = 0; i < 5; ++i)
        gradient.setColorAt(i / 4.0, stops[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRect(QRectF(4, 54, 40, 6));
    return pixmap;
}
