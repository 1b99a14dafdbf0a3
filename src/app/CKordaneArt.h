#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn by code so that no image file has to ship:
// the application icon (a few coloured points in a grey box) and the About
// box's 48 x 64 picture.
class CKordaneArt {
public:
    static QIcon AppIcon();
    // The icon drawn at one size (square, side in pixels).
    static QPixmap IconPixmap(int side);
    static QPixmap AboutPicture();
};
