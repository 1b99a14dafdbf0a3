#include "graph/PointRasteriser.h"

#include "graph/DensityCounts.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Below this many points a second thread costs more than it saves.
constexpr std::size_t kPointsPerExtraThread = 4096;

// The 32-bit depth value glReadPixels gives for a 24-bit depth d.
inline std::uint32_t Depth32(std::uint32_t d24)
{
    return (d24 << 8) | (d24 >> 16);
}

} // namespace

struct PointRasteriser::Spot {
    double x, y;       // window position relative to the picture's lower-left corner
    std::uint32_t z24; // depth in the buffer's 24 bits
};

PointRasteriser::PointRasteriser(const View& view, float pointSize, bool smooth)
{
    std::copy(std::begin(view.matrix), std::end(view.matrix), m_matrix);
    m_scaleX = view.viewport[2] * 0.5;
    m_offsetX = view.viewport[0] + m_scaleX;
    m_scaleY = view.viewport[3] * 0.5;
    m_offsetY = view.viewport[1] + m_scaleY;
    m_scaleZ = (view.depthFar - view.depthNear) * 0.5;
    m_offsetZ = view.depthNear + m_scaleZ;
    m_smooth = smooth;
    // A smooth point is never narrower than 2 pixels, a square one's side is
    // the size cut to whole pixels (at least 1).
    m_radius = pointSize > 0.0f ? std::max(pointSize, 2.0f) * 0.5f : 0.0f;
    m_square = pointSize > 0.0f ? std::max(1, int(pointSize)) : 0;
}

int PointRasteriser::DefaultThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
}

bool PointRasteriser::Place(const std::int16_t* p, double lowY, double highY, Spot& spot) const
{
    const double x = p[0], y = p[1], z = p[2], w = p[3];
    const double* m = m_matrix;
    // w and y first: most points of a band's pass lie in another band, and
    // they are passed over without a division.
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    // Written so that NaN fails too.
    if (!(cw > 0.0) || !(cy >= lowY * cw && cy <= highY * cw))
        return false;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    if (!(cx >= -cw && cx <= cw) || !(cz >= -cw && cz <= cw))
        return false;
    const double inv = 1.0 / cw;
    spot.x = m_offsetX + m_scaleX * cx * inv;
    spot.y = m_offsetY + m_scaleY * cy * inv;
    const double depth = std::clamp(m_offsetZ + m_scaleZ * cz * inv, 0.0, 1.0);
    spot.z24 = std::uint32_t(depth * 16777215.0 + 0.5);
    return true;
}

void PointRasteriser::Rect::Add(const Rect& r)
{
    if (r.Empty())
        return;
    if (Empty()) {
        *this = r;
        return;
    }
    left = std::min(left, r.left), bottom = std::min(bottom, r.bottom);
    right = std::max(right, r.right), top = std::max(top, r.top);
}

template <typename Band>
PointRasteriser::Rect PointRasteriser::RunBands(int height, std::size_t count, int threads,
                                                const WorkerThreads::StartFunction& startThread,
                                                const Band& band) const
{
    const std::size_t worth = 1 + count / kPointsPerExtraThread;
    const int bands = int(std::clamp<std::size_t>(std::size_t(std::max(threads, 1)), 1,
                                                  std::min<std::size_t>(worth, std::size_t(height))));
    // Each band keeps its own rectangle: no thread writes another's.
    std::vector<Rect> bandTouched(static_cast<std::size_t>(bands));
    {
        WorkerThreads helpers(startThread);
        for (int b = 1; b < bands; ++b) {
            const int begin = height * b / bands, end = height * (b + 1) / bands;
            Rect& mine = bandTouched[std::size_t(b)];
            auto run = [=, &band, &mine] { band(begin, end, mine); };
            if (!helpers.Start(run))
                run(); // no thread to be had: this band is drawn here
        }
        band(0, height / bands, bandTouched[0]);
    } // joins the helpers
    Rect touched;
    for (const Rect& r : bandTouched)
        touched.Add(r);
    return touched;
}

PointRasteriser::Rect PointRasteriser::Draw(const Picture& picture, const std::int16_t* positions,
                                            const COLORREF* colours, std::size_t count, int threads,
                                            const WorkerThreads::StartFunction& startThread) const
{
    if (picture.colour == nullptr || picture.depth == nullptr || picture.width <= 0 || picture.height <= 0 ||
        positions == nullptr || colours == nullptr || count == 0 || m_radius <= 0.0f || !(m_scaleX > 0.0) ||
        !(m_scaleY > 0.0))
        return {};
    // Depth test GL_LESS, then the point's colour (opaque) and depth.
    auto draw = [&picture](int x, int y, const Spot& spot, COLORREF colour) {
        const std::size_t at = std::size_t(y) * std::size_t(picture.width) + std::size_t(x);
        std::uint32_t& depth = picture.depth[at];
        if (spot.z24 >= (depth >> 8))
            return;
        depth = Depth32(spot.z24);
        picture.colour[at] = (colour & 0x00FFFFFFu) | 0xFF000000u;
    };
    return RunBands(picture.height, count, threads, startThread, [&](int begin, int end, Rect& touched) {
        CoverBand(picture.left, picture.bottom, picture.width, begin, end, positions, colours, count, touched,
                  draw);
    });
}

PointRasteriser::Rect PointRasteriser::Count(DensityCounts& counts, int left, int bottom,
                                             const std::int16_t* positions, const COLORREF* colours,
                                             std::size_t count, int threads,
                                             const WorkerThreads::StartFunction& startThread) const
{
    if (counts.Empty() || positions == nullptr || colours == nullptr || count == 0 || m_radius <= 0.0f ||
        !(m_scaleX > 0.0) || !(m_scaleY > 0.0))
        return {};
    auto add = [&counts](int x, int y, const Spot&, COLORREF colour) { counts.Add(x, y, colour); };
    return RunBands(counts.Height(), count, threads, startThread, [&](int begin, int end, Rect& touched) {
        CoverBand(left, bottom, counts.Width(), begin, end, positions, colours, count, touched, add);
    });
}

template <typename Cover>
void PointRasteriser::CoverBand(int left, int bottom, int width, int rowBegin, int rowEnd,
                                const std::int16_t* positions, const COLORREF* colours, std::size_t count,
                                Rect& touched, const Cover& cover) const
{
    // The window rows of the band, widened by the point's reach, as normalised
    // device y within the view (a point whose centre is outside it is clipped).
    const double reach = m_smooth ? m_radius + 1.0 : m_square * 0.5 + 1.0;
    const double low = bottom + rowBegin - reach, high = bottom + rowEnd + reach;
    const double lowY = std::max(-1.0, (low - m_offsetY) / m_scaleY);
    const double highY = std::min(1.0, (high - m_offsetY) / m_scaleY);
    Spot spot;
    for (std::size_t i = 0; i < count; ++i) {
        if (!Place(positions + i * 4, lowY, highY, spot))
            continue;
        spot.x -= left;
        spot.y -= bottom;
        if (m_smooth)
            CoverSmooth(width, rowBegin, rowEnd, spot, colours[i], touched, cover);
        else
            CoverSquare(width, rowBegin, rowEnd, spot, colours[i], touched, cover);
    }
}

template <typename Cover>
void PointRasteriser::CoverSmooth(int width, int rowBegin, int rowEnd, const Spot& spot, COLORREF colour,
                                  Rect& touched, const Cover& cover) const
{
    // Pixels whose centre lies strictly within the radius.
    const float r = m_radius;
    const float r2 = r * r;
    const int x0 = std::max(0, int(std::floor(spot.x - r - 0.5)));
    const int x1 = std::min(width - 1, int(std::ceil(spot.x + r - 0.5)));
    const int y0 = std::max(rowBegin, int(std::floor(spot.y - r - 0.5)));
    const int y1 = std::min(rowEnd - 1, int(std::ceil(spot.y + r - 0.5)));
    touched.Add({x0, y0, x1 + 1, y1 + 1});
    const float cx = float(spot.x), cy = float(spot.y);
    for (int y = y0; y <= y1; ++y) {
        const float dy = float(y) + 0.5f - cy;
        const float dy2 = dy * dy;
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - cx;
            if (dx * dx + dy2 < r2)
                cover(x, y, spot, colour);
        }
    }
}

template <typename Cover>
void PointRasteriser::CoverSquare(int width, int rowBegin, int rowEnd, const Spot& spot, COLORREF colour,
                                  Rect& touched, const Cover& cover) const
{
    // Pixel centres in (x - s/2, x + s/2] on both axes.
    const double h = m_square * 0.5;
    const int x0 = std::max(0, int(std::floor(spot.x - h - 0.5)) + 1);
    const int x1 = std::min(width, int(std::floor(spot.x + h - 0.5)) + 1);
    const int y0 = std::max(rowBegin, int(std::floor(spot.y - h - 0.5)) + 1);
    const int y1 = std::min(rowEnd, int(std::floor(spot.y + h - 0.5)) + 1);
    touched.Add({x0, y0, x1, y1});
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            cover(x, y, spot, colour);
}
