// Paint speed of the scatter graph: the immediate-mode point pass (one glVertex
// call per point, one batch per run of equal colours, in index order) against
// ours (vertex arrays grouped by colour, rebuilt only when the data change).
// Random points with the colour index on, 800x600, point size 1 and 5.
// Run under a display:  xvfb-run -a -s "-screen 0 1280x1024x24" bench_paint [seconds per case]
// On a software renderer our point pass runs on the processor; KORDANE_GL_POINTS=1 gives
// OpenGL's own points for comparison.
#include "data/ColourScale.h"
#include "graph/AxisRange.h"
#include "graph/CGLScatterGraph.h"
#include "graph/SoftwarePointPass.h"
#include "view/COpenGLWnd.h"

#include <QApplication>
#include <QTest>

#include <GL/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The graph with the point pass of the original design: immediate mode.
class CImmediateGraph : public CGLScatterGraph {
public:
    void DrawScene() override
    {
        glPushMatrix();
        ScatterSceneRenderer::ApplyRotation(m_scene);
        m_renderer.DrawBox();
        glPointSize(m_scene.m_fPointSize);
        DrawImmediatePoints();
        glPopMatrix();
    }

private:
    void DrawImmediatePoints()
    {
        if (!m_scene.HasPoints())
            return;
        const ScatterScene& s = m_scene;
        const AxisRange x(s.m_fMinX, s.m_fMaxX), y(s.m_fMinY, s.m_fMaxY), z(s.m_fMinZ, s.m_fMaxZ);
        const std::span<const COLORREF> colours = s.m_colours;
        COLORREF c = colours[0];
        glColor3f(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f);
        glBegin(GL_POINTS);
        for (std::size_t i = 0; i < s.PointCount(); ++i) {
            if (colours[i] != c) {
                glEnd();
                c = colours[i];
                glColor3f(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f);
                glBegin(GL_POINTS);
            }
            const PlotPoint p = s.m_points[i];
            if (!AxisRange::InRange(p, x, y, z))
                continue;
            const PlotPoint q = AxisRange::MapToCube(p, x, y, z);
            glVertex3f(q.x, q.y, q.z);
        }
        glEnd();
    }
};

struct Result {
    double fps;
    double cpuMs;   // processor time per frame, all threads (steadier than fps on a busy machine)
    double firstMs; // the first paint after the data changed
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

Result Measure(CGLScatterGraph& graph, double seconds)
{
    graph.PointsChanged();
    const auto t0 = Clock::now();
    graph.PaintNow();
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    int frames = 0;
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    double elapsed = 0.0;
    // At least three frames, then until the time is up; each frame turns the view.
    while (frames < 3 || elapsed < seconds) {
        graph.SetAngles(graph.Scene().m_fAngleX, graph.Scene().m_fAngleY + 1.0f);
        graph.PaintNow();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double cpu = CpuSeconds() - cpuStart;
    QCoreApplication::processEvents();
    return Result{frames / elapsed, cpu * 1000.0 / frames, firstMs};
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    COpenGLWnd::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);

    CImmediateGraph immediate;
    CGLScatterGraph ours;
    for (CGLScatterGraph* graph : {static_cast<CGLScatterGraph*>(&immediate), &ours}) {
        graph->resize(800, 600);
        graph->show();
        if (!QTest::qWaitForWindowExposed(graph) || !graph->HasContext()) {
            std::fprintf(stderr, "bench_paint: no OpenGL window (run under xvfb-run)\n");
            return 1;
        }
    }
    const char* renderer = nullptr;
    {
        const bool made = ours.BeginGL();
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::printf("renderer: %s; our point pass on the %s (KORDANE_GL_POINTS=1 forces OpenGL)\n",
                    renderer ? renderer : "?", SoftwarePointPass::Applies() ? "processor" : "renderer");
        ours.EndGL(made);
    }

    std::printf("%9s %5s | %13s %11s | %13s %11s | %9s %9s | %14s\n", "points", "size", "immediate fps",
                "cpu ms/frm", "ours fps", "cpu ms/frm", "fps ratio", "cpu ratio", "ours 1st ms");
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const int n : {10000, 100000, 1000000}) {
        std::vector<float> xs(static_cast<std::size_t>(n)), ys(xs.size()), zs(xs.size());
        const PointColumns points{xs, ys, zs};
        std::vector<COLORREF> colours(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            xs[std::size_t(i)] = unit(random), ys[std::size_t(i)] = unit(random),
            zs[std::size_t(i)] = unit(random);
            colours[std::size_t(i)] = ColourScale::Entry(int(random() % 256));
        }
        for (CGLScatterGraph* graph : {static_cast<CGLScatterGraph*>(&immediate), &ours}) {
            graph->SetPoints(points, colours);
            graph->AutoScale();
        }
        for (const float size : {1.0f, 5.0f}) {
            immediate.SetPointSize(size);
            ours.SetPointSize(size);
            const Result a = Measure(immediate, seconds);
            const Result b = Measure(ours, seconds);
            std::printf("%9d %5.0f | %13.1f %11.1f | %13.1f %11.1f | %8.1fx %8.1fx | %14.1f\n", n, size,
                        a.fps, a.cpuMs, b.fps, b.cpuMs, b.fps / a.fps, a.cpuMs / b.cpuMs, b.firstMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
