// Lasso selection and picking over 1,000,000 points: the feedback pass against
// the direct projection, side by side. Needs a display (run under xvfb-run):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_select [points] [repeats]
#include "graph/CGLSelectableScatterGraph.h"
#include "graph/LassoRegion.h"
#include "support/CScriptedPlatform.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Projection = CGLSelectableScatterGraph::Projection;

// Wall and process CPU time of one run, in milliseconds. The machine is shared:
// the CPU time (all threads of the process, the GL's included) is the steadier
// figure when others load it.
struct Timing {
    double wall;
    // Can exceed wall: two threads busy for 10 ms add up to 20 ms.
    double cpu;
};

// The run with the median wall time among repeats runs.
Timing Median(int repeats, const std::function<void()>& run)
{
    std::vector<Timing> times;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        // Read after the wall clock starts, and read again before it stops, so the CPU interval
        // lies inside the wall interval.
        const std::clock_t cpuStart = std::clock();
        run();
        const std::clock_t cpuEnd = std::clock();
        times.push_back(
            {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
             1000.0 * double(cpuEnd - cpuStart) / CLOCKS_PER_SEC});
    }
    // Ordered by wall time alone, so the CPU figure returned is the one from that same run and not
    // a median of its own.
    std::sort(times.begin(), times.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    // Three runs give index 1, the middle one; four give index 2, the slower of the middle two.
    // There must be at least one run.
    return times[times.size() / 2];
}

// A null feedback leaves its two columns blank at the same widths, so the notes stay aligned.
void PrintRow(const char* projection, const char* operation, Timing direct, const Timing* feedback,
              const char* note = "")
{
    std::printf("%-12s %-24s %8.1f %8.1f", projection, operation, direct.wall, direct.cpu);
    if (feedback != nullptr)
        std::printf(" %9.1f %8.1f", feedback->wall, feedback->cpu);
    else
        std::printf(" %9s %8s", "", "");
    std::printf("  %s\n", note);
}

// Spaces the vertices evenly by angle and does not repeat the first at the end. Offsets are cut
// towards zero: with radius 150 and 400 vertices, k = 50 is an eighth of a turn, 106.07 becomes
// 106, and a centre of (300, 300) gives (406, 406).
std::vector<QPoint> Circle(QPoint centre, int radius, int vertices)
{
    std::vector<QPoint> out;
    for (int k = 0; k < vertices; ++k) {
        const double t = 2 * std::numbers::pi * k / vertices;
        out.emplace_back(centre.x() + int(radius * std::cos(t)), centre.y() + int(radius * std::sin(t)));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    COpenGLWnd::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    CScriptedPlatform platform;
    CPlatform::Install(&platform);

    // The fixed seed gives the same points on every run, so figures from separate runs can be
    // compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const COLORREF palette[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    std::vector<float> xs(static_cast<std::size_t>(n)), ys(xs.size()), zs(xs.size());
    const PointColumns points{xs, ys, zs};
    std::vector<COLORREF> colours(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        xs[std::size_t(i)] = unit(random), ys[std::size_t(i)] = unit(random),
        zs[std::size_t(i)] = unit(random);
        // Cycling through the palette gives neighbouring points different colours, so equal
        // colours never lie side by side in index order.
        colours[std::size_t(i)] = palette[i % 4];
    }

    CGLSelectableScatterGraph graph;
    graph.resize(600, 600);
    graph.show();
    // The comma makes the paint happen before the context is asked for, and || skips both when the
    // window was never exposed.
    if (!QTest::qWaitForWindowExposed(&graph) || (graph.PaintNow(), !graph.HasContext())) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    graph.SetPoints(points, colours);
    for (int axis = 0; axis < 3; ++axis)
        graph.SetScaling(axis, AxisScaling::Fixed);
    graph.PaintNow(); // builds the colour batches once

    const std::vector<QPoint> lasso = Circle(QPoint(300, 300), 150, 400);
    std::printf("points %d, window 600x600, lasso %zu vertices, median of %d runs, ms\n", n, lasso.size(),
                repeats);
    std::printf("%-12s %-24s %8s %8s %9s %8s\n", "projection", "operation", "direct", "(cpu)", "feedback",
                "(cpu)");

    for (int perspective = 0; perspective < 2; ++perspective) {
        graph.SetProjection(perspective);
        const char* name = perspective ? "perspective" : "ortho";
        // A plain repaint, to set beside the feedback figure of the next row, which includes one.
        PrintRow(name, "paint (reference)", Median(repeats, [&] { graph.PaintNow(); }), nullptr);

        std::vector<ProjectedPoint> drawn;
        int h = 0;
        Timing t[2];
        // Here and in the loops below, k = 0 is the direct route and k = 1 the feedback route; the
        // same index picks the slot in t, selected and picked.
        for (int k = 0; k < 2; ++k)
            t[k] = Median(repeats, [&] {
                graph.ProjectDrawnPoints(drawn, h, k ? Projection::Feedback : Projection::Direct);
            });
        PrintRow(name, "ProjectDrawnPoints", t[0], &t[1], "(feedback: pass + repaint)");

        std::vector<std::uint8_t> flags(static_cast<std::size_t>(n));
        int selected[2] = {};
        for (int k = 0; k < 2; ++k) {
            // GetSelection and PickPoint take no projection argument, so the route is switched
            // through this member.
            graph.m_projection = k ? Projection::Feedback : Projection::Direct;
            t[k] = Median(repeats, [&] {
                // The lasso is assigned directly, with no mouse input, after StartSelection and
                // again for every repeat. The time therefore covers the whole selection, from
                // start to end, along with copying the lasso.
                graph.StartSelection();
                graph.m_lasso = lasso;
                selected[k] = graph.GetSelection(flags.data());
                graph.EndSelection();
            });
        }
        // Both counts are shown, direct first, so a disagreement between the two routes is visible
        // in the row.
        std::string note =
            "(" + std::to_string(selected[0]) + " / " + std::to_string(selected[1]) + " selected)";
        PrintRow(name, "GetSelection (lasso)", t[0], &t[1], note.c_str());

        int picked[2] = {};
        for (int k = 0; k < 2; ++k) {
            graph.m_projection = k ? Projection::Feedback : Projection::Direct;
            t[k] = Median(repeats, [&] { picked[k] = graph.PickPoint(311, 287); });
        }
        note = "(picked " + std::to_string(picked[0]) + " / " + std::to_string(picked[1]) + ")";
        PrintRow(name, "PickPoint", t[0], &t[1], note.c_str());

        // The last timed call filled drawn by the feedback route; this refills it, and h, by the
        // direct one before the inside test uses them.
        graph.ProjectDrawnPoints(drawn, h, Projection::Direct);
        // Converted outside the timed part, so the row does not include it.
        std::vector<LassoRegion::Vertex> vertices;
        for (const QPoint& p : lasso)
            vertices.push_back({p.x(), p.y()});
        int inside = 0;
        const Timing region = Median(repeats, [&] {
            // Built anew in each repeat, so the figure is the region's construction plus one test
            // for every drawn point.
            const LassoRegion r(vertices, -1, h);
            // Starts over in each repeat, otherwise the count would add up across them. In the
            // loop, h - y - 1 turns a height measured from the bottom into a row counted from the
            // top, as the lasso has it: with h = 600, y = 0 becomes 599 and y = 599 becomes 0.
            inside = 0;
            for (const ProjectedPoint& p : drawn)
                inside += r.Contains(int(p.x), int(h - p.y - 1.0f)) ? 1 : 0;
        });
        note = "(" + std::to_string(inside) + " inside)";
        PrintRow(name, "  inside test alone", region, nullptr, note.c_str());
    }
    return 0;
}
