// The paint path short of memory: each step that asks for memory of its own
// (the point arrays, the processor's copy of the viewport, the kept picture)
// goes on without it instead of throwing out of the paint. Each case runs in a
// child process whose address space is limited to a little more than it uses,
// so that the step's own allocation is the one refused.
#include "batch/OffscreenGL.h"
#include "graph/KeptPicture.h"
#include "graph/ScatterSceneRenderer.h"
#include "graph/SoftwarePointPass.h"
#include "support/Sanitizer.h"
#include "support/TestColumns.h"
#include "view/COpenGLWnd.h"
#include "view/GlyphBitmaps.h"

#include <QImage>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Limits the address space to what the process uses now plus headroom bytes;
// gives the old limit back when it goes.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_old);
        unsigned long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
        m_set = pages != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

constexpr std::size_t kHeadroom = std::size_t(4) << 20;

TEST(PaintMemoryDeathTest, PointArraysNeedNoMemoryOfTheirOwnForAFullPicture)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The points are drawn from the columns as they stand: taking a table and
    // handing out its runs needs no memory a point, so it works where none
    // is left to have; the part needs its list of indices only.
    const TestColumns points(std::vector<PlotPoint>(16, PlotPoint{0.5f, 0.5f, 0.5f}));
    const std::vector<COLORREF> colours(16, RGB(255, 0, 0));
    const float ranges[6] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EXIT(
        {
            ScatterPointArrays arrays;
            {
                const AddressSpaceLimit limit(kHeadroom);
                if (!limit.Set())
                    std::_Exit(3);
                arrays.Update(points, colours.data(), ranges);
                if (arrays.Short() || arrays.Count() != 16 || arrays.Run(0, 10).Size() != 10 ||
                    arrays.Run(10, 10).Size() != 6)
                    std::_Exit(4);
            }
            std::_Exit(!arrays.Short() && arrays.Part(8).Size() == 8 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

constexpr int kWidth = 1200;
constexpr int kHeight = 1000;

// Every point of a grid in the cube, in colours that change along it.
struct Grid {
    TestColumns points;
    std::vector<COLORREF> colours;
    Grid()
    {
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                for (int k = 0; k < 5; ++k) {
                    points.push_back({i / 19.0f, j / 19.0f, k / 4.0f});
                    colours.push_back(RGB(50 + 10 * i, 50 + 10 * j, 255 - 40 * k));
                }
    }
};

// The scene of grid in a framebuffer of kWidth x kHeight, drawn by renderer.
ScatterScene SceneOf(const Grid& grid)
{
    ScatterScene s;
    s.m_points = grid.points;
    s.m_colours = grid.colours;
    s.m_fMinX = s.m_fMinY = s.m_fMinZ = 0.0f;
    s.m_fMaxX = s.m_fMaxY = s.m_fMaxZ = 1.0f;
    s.m_fPointSize = 5.0f;
    return s;
}

TEST(PaintMemoryDeathTest, ProcessorPassWithoutMemoryLetsOpenGLDrawThePoints)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("KORDANE_GL_POINTS");
    // Child exit codes: 0 the same picture; 2 no software OpenGL here (the pass
    // is not used); others a failed step.
    EXPECT_EXIT(
        {
            OffscreenGL gl;
            std::string error;
            if (!gl.Create(kWidth, kHeight, error))
                std::_Exit(3);
            int fontBase = 1000;
            const bool fontsReady = GlyphBitmaps::BuildLists(fontBase);
            ScatterSceneRenderer renderer;
            renderer.Init(fontBase, fontsReady);
            if (!renderer.SoftwarePoints())
                std::_Exit(2);
            setenv("KORDANE_GL_POINTS", "1", 1);
            ScatterSceneRenderer glRenderer;
            glRenderer.Init(fontBase, fontsReady);
            unsetenv("KORDANE_GL_POINTS");
            const Grid grid;
            const ScatterScene scene = SceneOf(grid);
            COpenGLWnd::LoadProjection(false, double(kWidth) / double(kHeight));
            const auto draw = [&](ScatterSceneRenderer& r) {
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glPushMatrix();
                ScatterSceneRenderer::ApplyView(scene);
                r.DrawPoints(scene);
                glPopMatrix();
                glFinish();
            };
            // OpenGL's own points: what the pass must fall back to.
            draw(glRenderer);
            const QImage expected = gl.Read();
            renderer.PreparePoints(scene);
            // The viewport's copy (about 10 MB) is more than the headroom.
            {
                const AddressSpaceLimit limit(kHeadroom);
                if (!limit.Set())
                    std::_Exit(4);
                draw(renderer);
            }
            const QImage drawn = gl.Read();
            if (expected.isNull() || drawn.isNull())
                std::_Exit(5);
            std::_Exit(drawn == expected ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PaintMemoryDeathTest, KeptPictureWithoutMemoryKeepsNothing)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OffscreenGL gl;
            std::string error;
            if (!gl.Create(kWidth, kHeight, error))
                std::_Exit(3);
            KeptPicture kept;
            if (!kept.Keep(kWidth / 2, kHeight / 2) || !kept.Holds(kWidth / 2, kHeight / 2))
                std::_Exit(4);
            bool keptAnyway = false;
            {
                const AddressSpaceLimit limit(kHeadroom);
                if (!limit.Set())
                    std::_Exit(5);
                keptAnyway = kept.Keep(kWidth, kHeight);
            }
            // Nothing of either size is held, so nothing stale is put back.
            std::_Exit(!keptAnyway && !kept.Holds(kWidth, kHeight) && !kept.Holds(kWidth / 2, kHeight / 2) &&
                               !kept.Restore(kWidth, kHeight)
                           ? 0
                           : 6);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
