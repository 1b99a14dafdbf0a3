#pragma once

// The arithmetic of one recorded turn: the step between frames and the angle
// after each step, in float as the view keeps its angles.
class MovieTurn {
public:
    // -360 / framesPer360, computed in double and kept as float (-3 for 120).
    // framesPer360 must be positive.
    static float Step(int framesPer360);

    // The angle after one step: the float sum reduced by fmod(.., 360), which
    // keeps the sign of the sum (-15 - 3 gives -18, -358 - 3 gives -1).
    static float Next(float angle, float step);
};
