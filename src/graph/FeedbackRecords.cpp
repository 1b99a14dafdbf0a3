/*
 * Walks the buffer record by record, sizing each from its token before reading its values, and
 * carries the latest pass-through index forward to the next point record.
 */
#include "graph/FeedbackRecords.h"

#include <cmath>

bool FeedbackRecords::ReadTaggedPoints(const float* buffer, int count, int pointCount,
                                       std::vector<ProjectedPoint>& points)
{
    if (count < 0)
        return false;
    int tag = -1;
    int k = 0;
    while (k < count) {
        const float token = buffer[k];
        const int left = count - k - 1; // values after the token
        int size = 0;                   // values of this record after the token
        if (token == kPassThroughToken)
            size = 1;
        else if (token == kPointToken || token == kBitmapToken || token == kDrawPixelToken ||
                 token == kCopyPixelToken)
            size = 3;
        else if (token == kLineToken || token == kLineResetToken)
            size = 6;
        else if (token == kPolygonToken) {
            if (left < 1)
                return false;
            const float n = buffer[k + 1];
            // Each vertex takes three values: with 10 left after the token, n may be at most (10 -
            // 1) / 3 = 3. Comparing as float keeps a NaN or a huge count from reaching the cast to
            // int.
            if (!(n >= 0.0f && n <= float(left - 1) / 3.0f))
                return false;
            size = 1 + 3 * int(n);
        } else
            return false;
        if (size > left)
            return false;

        if (token == kPassThroughToken) {
            const float t = buffer[k + 1];
            // A NaN, a fraction or an index out of range clears the tag, so the next point is
            // dropped and not paired with an older index.
            tag = (t >= 0.0f && t < float(pointCount) && t == std::floor(t)) ? int(t) : -1;
        } else if (token == kPointToken) {
            if (tag >= 0)
                points.push_back(ProjectedPoint{tag, buffer[k + 1], buffer[k + 2], buffer[k + 3]});
            tag = -1; // one tag pairs with one point at most
        }
        k += 1 + size;
    }
    return true;
}
