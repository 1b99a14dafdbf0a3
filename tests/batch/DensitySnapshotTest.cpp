// The density view in `kordane --snapshot` and `--movie`: counts at every
// depth, their colours, and clusters that the point view cannot tell apart.
#include "batch/CBatchScene.h"
#include "batch/CRenderOptions.h"
#include "batch/CSnapshotCommand.h"
#include "batch/OffscreenSceneView.h"
#include "graph/DensityCounts.h"
#include "graph/ScatterSceneRenderer.h"
#include "support/GuiTestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace {

class DensitySnapshotTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    // The picture of data, seen from the front (x right, y up), with extra options.
    QImage Draw(const std::string& data, std::vector<std::string> extra)
    {
        const std::string out = Path("plot.png");
        std::vector<std::string> args = {out, "--size", "400x400", "--angles", "0,0", data};
        args.insert(args.end(), extra.begin(), extra.end());
        m_err.str("");
        EXPECT_EQ(CSnapshotCommand::Run(args, m_err), 0) << m_err.str();
        return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
    std::ostringstream m_err;
};

// Where the brightest pure red of the picture's columns from..to-1 is (the
// grey box is not red).
QPoint Brightest(const QImage& image, int from, int to)
{
    QPoint best(from, 0);
    int bestRed = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qGreen(c) == 0 && qBlue(c) == 0 && qRed(c) > bestRed)
                bestRed = qRed(c), best = QPoint(x, y);
        }
    return best;
}

// The mean red of the 5 x 5 pixels around p.
double MeanRed(const QImage& image, QPoint p)
{
    double sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            sum += qRed(image.pixel(p.x() + dx, p.y() + dy));
    return sum / 25;
}

TEST_F(DensitySnapshotTest, ClustersOfTenTimesThePointsDifferOnlyInTheDensityView)
{
    // Two clusters of the same width, one with ten times the points, all red;
    // the corners fix the axis ranges.
    const std::string data = Path("clusters.txt");
    {
        std::ofstream file(data);
        file << "0 0 0\n1 1 1\n";
        std::mt19937 random(5);
        std::normal_distribution<double> spread(0.0, 0.04);
        for (const auto& [cx, n] : {std::pair{0.3, 20000}, std::pair{0.7, 2000}})
            for (int i = 0; i < n; ++i)
                file << cx + spread(random) << ' ' << 0.5 + spread(random) << ' ' << 0.5 + spread(random)
                     << '\n';
    }
    const QImage points = Draw(data, {"--point-size", "3"});
    const QImage density = Draw(data, {"--point-size", "3", "--density"});
    ASSERT_FALSE(density.isNull());

    const QPoint big = Brightest(density, 0, 200), small = Brightest(density, 200, 400);
    // Both centres the same solid red as points.
    EXPECT_EQ(points.pixel(big) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(points.pixel(small) & 0xFFFFFF, 0xFF0000u);
    // Told apart by their counts.
    EXPECT_GE(qRed(density.pixel(big)) - qRed(density.pixel(small)), 64)
        << qRed(density.pixel(big)) << " against " << qRed(density.pixel(small));
    // Fading from each centre outwards.
    for (const QPoint centre : {big, small}) {
        SCOPED_TRACE(testing::Message() << "centre " << centre.x() << "," << centre.y());
        double before = 256;
        for (const int away : {0, 8, 16, 24}) {
            const double red = MeanRed(density, centre + QPoint(away, 0));
            EXPECT_LT(red, before) << away << " pixels out";
            before = red;
        }
    }
}

TEST_F(DensitySnapshotTest, PointsStackedAtEveryDepthShowTheirCountAndMeanColour)
{
    // A hundred points on one spot at different depths, half red and half
    // blue (the file's own colours), and one red point alone.
    constexpr int kStacked = 100;
    const std::string data = Path("stack.txt");
    {
        std::ofstream file(data);
        file << "x y z colour\n0 0 0 255\n1 1 1 255\n0.2 0.2 0.5 255\n";
        for (int i = 0; i < kStacked; ++i)
            file << "0.5 0.5 " << (i + 0.5) / kStacked << ' ' << (i % 2 ? 255 : 16711680) << '\n';
    }
    const QImage points = Draw(data, {"--point-size", "1"});
    const QImage density = Draw(data, {"--point-size", "1", "--density"});
    // Where the stack is: the one pixel the point view shows neither red nor
    // the background at the centre.
    QPoint stack(-1, -1), alone(-1, -1);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb c = density.pixel(x, y) & 0xFFFFFF;
            if (qRed(c) == 128 && qBlue(c) == 128 && qGreen(c) == 0)
                stack = QPoint(x, y);
        }
    ASSERT_NE(stack, QPoint(-1, -1)) << "no pixel in the full mean colour of the stack";
    // The point view shows one of them there, the nearest.
    const QRgb nearest = points.pixel(stack) & 0xFFFFFF;
    EXPECT_TRUE(nearest == 0xFF0000u || nearest == 0x0000FFu) << std::hex << nearest;

    // The lone point, at a count of 1 under the top of 100.
    const int expected = int(std::lround(255 * DensityCounts::Brightness(1, kStacked)));
    const QPoint lone = Brightest(points, 0, stack.x() - 20);
    alone = lone;
    EXPECT_EQ(points.pixel(alone) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(density.pixel(alone) & 0xFFFFFF, QRgb(expected) << 16) << "red " << qRed(density.pixel(alone));
}

TEST_F(DensitySnapshotTest, TheLegendAddsABarOfTheCounts)
{
    const std::string data = Path("stack.txt");
    {
        std::ofstream file(data);
        file << "0 0 0 1\n1 1 1 2\n";
        for (int i = 0; i < 50; ++i)
            file << "0.5 0.5 " << i / 50.0 << " 1.5\n";
    }
    const QImage legend = Draw(data, {"--dims", "1,2,3,4", "--legend"});
    const QImage both = Draw(data, {"--dims", "1,2,3,4", "--legend", "--density"});
    const QImage noLegend = Draw(data, {"--dims", "1,2,3,4", "--density"});
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(400, left, length);
    // The colour bar stays where it is; the count bar lies above it, from
    // dark at 1 to white at the top.
    const int colourBar =
        399 - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness / 2);
    for (int p = 0; p < length; p += 7)
        ASSERT_EQ(both.pixel(left + p, colourBar), legend.pixel(left + p, colourBar)) << p;
    int countBar = -1;
    for (int y = colourBar - 20; y > 300 && countBar < 0; --y)
        if ((both.pixel(left + length - 1, y) & 0xFFFFFF) == 0xFFFFFFu &&
            (legend.pixel(left + length - 1, y) & 0xFFFFFF) == 0)
            countBar = y;
    ASSERT_GE(countBar, 0) << "no white end of a count bar above the colour bar";
    const int dark = qRed(both.pixel(left, countBar));
    EXPECT_EQ(dark, int(std::lround(255 * DensityCounts::Brightness(1, 50))));
    EXPECT_EQ(noLegend.pixel(left + length - 1, countBar) & 0xFFFFFF, 0u) << "no bar without --legend";
}

} // namespace

namespace {

// The largest red of a view's pure red pixels (the grey box is not one).
int BrightestRed(const OffscreenSceneView& view)
{
    const QImage picture = view.Picture();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qGreen(c) == 0 && qBlue(c) == 0)
                red = std::max(red, qRed(c));
        }
    return red;
}

TEST_F(DensitySnapshotTest, AMovieKeepsTheScaleOfItsFirstFrame)
{
    // Fifty points stacked along z: fifty on one spot seen from the front,
    // spread over a line seen from the side.
    const std::string data = Path("line.txt");
    {
        std::ofstream file(data);
        file << "0.5 0.5 0\n0.5 0.5 1\n";
        for (int i = 1; i < 49; ++i)
            file << "0.5 0.5 " << i / 49.0 << '\n';
    }
    CRenderOptions options;
    std::string error;
    ASSERT_TRUE(options.Parse({"--size", "200x200", "--angles", "0,0", "--density", data}, error)) << error;
    std::ostringstream err;
    CBatchScene batch;
    ASSERT_EQ(batch.Load(options, err), 0) << err.str();
    OffscreenSceneView view(batch, options);
    ASSERT_TRUE(view.Create(error)) << error;

    view.HoldPictureScale(true);
    view.PaintNow();
    EXPECT_EQ(BrightestRed(view), 255) << "the first frame's top is its own";
    view.SetAngle(MovieAxis::AngleY, 90.0f);
    view.PaintNow();
    // Seen from the side no pixel holds more than a few points: under the
    // first frame's top of fifty they stay dim.
    const int held = BrightestRed(view);
    EXPECT_LT(held, 160);
    view.HoldPictureScale(false);
    view.PaintNow();
    EXPECT_EQ(BrightestRed(view), 255) << "released, each picture has its own top again";
    EXPECT_GT(held, 0);
}

} // namespace
