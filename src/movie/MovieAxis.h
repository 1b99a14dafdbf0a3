#pragma once

// Which of the view's two angles a recorded turn changes. The view keeps only
// an X and a Y angle: the properties dialog's "Z" (and the batch form's
// --axis z) turns the X angle, the axis of the "Auto X" spin.
enum class MovieAxis {
    AngleY, // "Y": about the vertical axis of the picture
    AngleX, // "Z": the X angle
};
