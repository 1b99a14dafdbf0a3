#pragma once

#include <chrono>
#include <cstddef>

// Which picture of the points a paint of the viewer's graph draws, decided from
// what the graph knows before the paint and nothing else, so that the rules of
// the level of detail can be checked without a window. The graph carries the
// plan out with its context current.
//
// A table whose whole picture fits the frame budget is always drawn whole.
// Otherwise a moving view shows a representative part (unless something lies
// over the picture, which needs the picture kept), and a resting one completes
// the whole picture in steps, each added to what the framebuffer holds, or put
// back from the kept copy first when something was drawn over it since.
class DetailPlanner {
public:
    enum class Plan {
        Whole,     // every point, at once
        Part,      // a representative part: the view moves
        FirstStep, // the first step of the whole picture, on a cleared framebuffer
        NextStep,  // the next step, added to the framebuffer as it is
        KeptStep,  // the next step, after putting the kept copy back
        Kept,      // the kept copy of the finished picture, put back
        Nothing,   // the finished picture is in the framebuffer already
    };

    // What the graph knows before a paint.
    struct State {
        std::size_t points = 0;        // the points a full pass hands over
        bool fitsBudget = true;        // a full pass is expected within the frame budget
        bool moving = false;           // see Moving
        bool overdrawn = false;        // something (a lasso) is drawn over the picture
        bool pictureCurrent = false;   // the framebuffer's picture is of the scene as it is
        std::size_t pictureNext = 0;   // how far that picture is drawn
        bool framebufferClean = false; // nothing was drawn over it since
        bool keptValid = false;        // a kept copy of that picture exists
        std::size_t keptNext = 0;      // how far the kept copy is drawn
    };

    // Tables of at most this many points are always drawn whole: below it a
    // slow frame comes from a busy machine, not from the table.
    static constexpr std::size_t kAlwaysWhole = 20000;

    static Plan Choose(const State& state);
    // True when a plan clears nothing: it adds to, or leaves, the picture the
    // framebuffer holds.
    static bool KeepsFramebuffer(Plan plan) { return plan == Plan::NextStep || plan == Plan::Nothing; }
    // Points a moving view's part shows at most for each pixel of the plot:
    // more would hardly change the picture, and the part's index (4 bytes a
    // point) is the one memory of the moving view that grows with it.
    static constexpr std::size_t kPartPointsPerPixel = 2;

    // The points a moving view's part may take: what the frame budget allows
    // (withinBudget), no more than kPartPointsPerPixel for each of the plot's
    // pixels, rounded down to the part's ladder of steps from minimum on.
    static std::size_t PartPoints(std::size_t withinBudget, std::size_t pixels, std::size_t minimum);

    // The view moves while it spins, or until restDelay has passed since it
    // last turned.
    static bool Moving(bool spinning, std::chrono::steady_clock::duration sinceTurn,
                       std::chrono::milliseconds restDelay)
    {
        return spinning || sinceTurn < restDelay;
    }
};
