#include "graph/PointRasteriser.h"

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

// The depth test's splat of a smooth point: the pixels whose centre lies
// strictly within radius r of the point, within rows rowBegin .. rowEnd - 1.
struct SmoothSplat {
    const PointRasteriser::Picture& picture;
    const COLORREF* colours;
    int rowBegin, rowEnd;
    float r;
    PointRasteriser::Rect& touched;

    void operator()(const PointRasteriser::Placed& spot) const
    {
        const float r2 = r * r;
        const int x0 = std::max(0, int(std::floor(spot.x - r - 0.5)));
        const int x1 = std::min(picture.width - 1, int(std::ceil(spot.x + r - 0.5)));
        const int y0 = std::max(rowBegin, int(std::floor(spot.y - r - 0.5)));
        const int y1 = std::min(rowEnd - 1, int(std::ceil(spot.y + r - 0.5)));
        touched.Add({x0, y0, x1 + 1, y1 + 1});
        const float cx = float(spot.x), cy = float(spot.y);
        const std::uint32_t z32 = Depth32(spot.z24);
        const std::uint32_t opaque = (colours[spot.index] & 0x00FFFFFFu) | 0xFF000000u;
        for (int y = y0; y <= y1; ++y) {
            const float dy = float(y) + 0.5f - cy;
            const float dy2 = dy * dy;
            const std::size_t row = std::size_t(y) * std::size_t(picture.width);
            for (int x = x0; x <= x1; ++x) {
                const float dx = float(x) + 0.5f - cx;
                if (dx * dx + dy2 >= r2)
                    continue;
                std::uint32_t& depth = picture.depth[row + std::size_t(x)];
                if (spot.z24 >= (depth >> 8))
                    continue;
                depth = z32;
                picture.colour[row + std::size_t(x)] = opaque;
            }
        }
    }
};

// The depth test's splat of a square point of side s: pixel centres in
// (p - s/2, p + s/2] on both axes, within rows rowBegin .. rowEnd - 1.
struct SquareSplat {
    const PointRasteriser::Picture& picture;
    const COLORREF* colours;
    int rowBegin, rowEnd;
    int side;
    PointRasteriser::Rect& touched;

    void operator()(const PointRasteriser::Placed& spot) const
    {
        const double h = side * 0.5;
        const int x0 = std::max(0, int(std::floor(spot.x - h - 0.5)) + 1);
        const int x1 = std::min(picture.width, int(std::floor(spot.x + h - 0.5)) + 1);
        const int y0 = std::max(rowBegin, int(std::floor(spot.y - h - 0.5)) + 1);
        const int y1 = std::min(rowEnd, int(std::floor(spot.y + h - 0.5)) + 1);
        touched.Add({x0, y0, x1, y1});
        const std::uint32_t z32 = Depth32(spot.z24);
        const std::uint32_t opaque = (colours[spot.index] & 0x00FFFFFFu) | 0xFF000000u;
        for (int y = y0; y < y1; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(picture.width);
            for (int x = x0; x < x1; ++x) {
                std::uint32_t& depth = picture.depth[row + std::size_t(x)];
                if (spot.z24 >= (depth >> 8))
                    continue;
                depth = z32;
                picture.colour[row + std::size_t(x)] = opaque;
            }
        }
    }
};

} // namespace

PointRasteriser::PointRasteriser(const View& view, float pointSize, bool smooth)
{
    std::copy(std::begin(view.matrix), std::end(view.matrix), m_matrix);
    std::copy(std::begin(view.low), std::end(view.low), m_low);
    std::copy(std::begin(view.high), std::end(view.high), m_high);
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

void PointRasteriser::BandLimits(const Picture& picture, int rowBegin, int rowEnd, double& lowY,
                                 double& highY) const
{
    const double reach = m_smooth ? m_radius + 1.0 : m_square * 0.5 + 1.0;
    const double low = picture.bottom + rowBegin - reach, high = picture.bottom + rowEnd + reach;
    lowY = std::max(-1.0, (low - m_offsetY) / m_scaleY);
    highY = std::min(1.0, (high - m_offsetY) / m_scaleY);
}

PointRasteriser::Rect PointRasteriser::Draw(const Picture& picture, const Points& points, int threads,
                                            const WorkerThreads::StartFunction& startThread) const
{
    Rect touched;
    if (picture.colour == nullptr || picture.depth == nullptr || picture.width <= 0 || picture.height <= 0 ||
        points.Empty() || points.colours == nullptr || m_radius <= 0.0f || !(m_scaleX > 0.0) ||
        !(m_scaleY > 0.0))
        return touched;
    const std::size_t worth = 1 + points.count / kPointsPerExtraThread;
    const int bands = int(std::clamp<std::size_t>(std::size_t(std::max(threads, 1)), 1,
                                                  std::min<std::size_t>(worth, std::size_t(picture.height))));
    // Each band keeps its own rectangle: no thread writes another's.
    std::vector<Rect> bandTouched(static_cast<std::size_t>(bands));
    {
        WorkerThreads helpers(startThread);
        for (int b = 1; b < bands; ++b) {
            const int begin = picture.height * b / bands, end = picture.height * (b + 1) / bands;
            Rect& mine = bandTouched[std::size_t(b)];
            auto band = [=, this, &mine] { DrawBand(picture, begin, end, points, mine); };
            if (!helpers.Start(band))
                band(); // no thread to be had: this band is drawn here
        }
        DrawBand(picture, 0, picture.height / bands, points, bandTouched[0]);
    } // joins the helpers
    for (const Rect& r : bandTouched)
        touched.Add(r);
    return touched;
}

void PointRasteriser::DrawBand(const Picture& picture, int rowBegin, int rowEnd, const Points& points,
                               Rect& touched) const
{
    if (m_smooth)
        ForEachPlaced(picture, rowBegin, rowEnd, points,
                      SmoothSplat{picture, points.colours, rowBegin, rowEnd, m_radius, touched});
    else
        ForEachPlaced(picture, rowBegin, rowEnd, points,
                      SquareSplat{picture, points.colours, rowBegin, rowEnd, m_square, touched});
}
