/*
 * Steps the angle downwards through one turn, rounding to float at each step.
 */
#include "movie/MovieTurn.h"

#include <cmath>

float MovieTurn::Step(int framesPer360)
{
    return float(-360.0 / double(framesPer360));
}

float MovieTurn::Next(float angle, float step)
{
    const float sum = angle + step;
    // fmod is exact, so only the addition above rounds.
    return float(std::fmod(double(sum), 360.0));
}
