// LassoRegion against the classic crossing-number walk at pixel centres, for
// outlines of any shape (self-crossing, degenerate, far outside the rows).
#include "graph/LassoRegion.h"

#include "FuzzInput.h"
#include "support/LassoReference.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int firstRow = int(in.Range(-100, 100));
    const int lastRow = int(in.Range(-100, 100));
    const int vertices = int(in.Range(0, 64));
    const bool huge = in.Take<std::uint8_t>() % 8 == 0;
    std::vector<LassoRegion::Vertex> outline;
    for (int i = 0; i < vertices; ++i) {
        if (huge)
            outline.push_back({in.Take<std::int32_t>(), in.Take<std::int32_t>()});
        else
            outline.push_back({int(in.Take<std::int8_t>()), int(in.Take<std::int8_t>())});
    }
    const LassoRegion region(outline, firstRow, lastRow);
    bool any = false;
    // Every pixel of a band of rows round the prepared ones, every third column.
    for (int py = -110; py <= 110; py += huge ? 11 : 1) {
        for (int px = -130; px <= 130; px += huge ? 13 : 3) {
            const bool inRows = py >= firstRow && py <= lastRow;
            const bool inside = region.Contains(px, py);
            FUZZ_CHECK(inside == (inRows && LassoReferenceInside(outline, px, py)));
            any = any || inside;
        }
    }
    if (region.IsEmpty())
        FUZZ_CHECK(!any);
    return 0;
}
