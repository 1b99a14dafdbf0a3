#pragma once

#include "graph/PointProjector.h"

#include <vector>

// Reads an OpenGL feedback buffer of the GL_3D layout in which every data point
// was preceded by a pass-through record carrying its index (glPassThrough(i)).
// The tag, not the order of the records, pairs each point record with its data
// point, so points the view volume clipped (which leave a tag but no point
// record) shift nothing.
class FeedbackRecords {
public:
    // The record tokens, as OpenGL defines them.
    static constexpr float kPassThroughToken = 0x0700;
    static constexpr float kPointToken = 0x0701;
    static constexpr float kLineToken = 0x0702;
    static constexpr float kPolygonToken = 0x0703;
    static constexpr float kBitmapToken = 0x0704;
    static constexpr float kDrawPixelToken = 0x0705;
    static constexpr float kCopyPixelToken = 0x0706;
    static constexpr float kLineResetToken = 0x0707;

    // Largest index a float tag carries exactly.
    static constexpr int kMaxTag = 1 << 24;

    // Appends to points one entry per tagged point record among the first count
    // values of buffer, in buffer order. Line, polygon, bitmap and pixel records
    // are skipped whole. Returns false, with what was read so far appended, when
    // count is negative (the buffer overflowed: no records), when a record runs
    // past count or a token is unknown. A point record with no tag before it, or
    // a tag outside 0..pointCount-1, is dropped.
    static bool ReadTaggedPoints(const float* buffer, int count, int pointCount,
                                 std::vector<ProjectedPoint>& points);
};
