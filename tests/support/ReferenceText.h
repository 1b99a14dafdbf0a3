#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

// Text drawn independently of the program's glyphs, for comparing pictures
// with: QPainter with the bold DejaVu font file the set-up installs, at the
// pixel size of the scene's text, without antialiasing and without taking a
// character the font lacks from another font (U+FFFD stands for it). Each
// character is drawn alone, the pen moved on by its advance.
class ReferenceText {
public:
    struct Placed {
        QPoint pen; // the left end of the baseline, y downwards
        QString text;
    };

    // True when the font file could be loaded.
    static bool Available();
    // The pen's move over text: the sum of its characters' advances.
    static int Advance(const QString& text);
    // A width x height mask: 1 where the texts leave ink, 0 elsewhere.
    static QImage Draw(int width, int height, const std::vector<Placed>& texts);
    // The same mask of a picture: 1 where a pixel differs from background
    // within area, 0 elsewhere (also outside area).
    static QImage Ink(const QImage& picture, QRgb background, const QRect& area);
    // Pixels that differ between two masks of the same size within area.
    static int Differing(const QImage& a, const QImage& b, const QRect& area);
    // The smallest rectangle holding every ink pixel of mask (null when none).
    static QRect Extent(const QImage& mask);
};
