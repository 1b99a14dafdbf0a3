// `kordane --snapshot`: the PNG it writes, and its refusals.
#include "batch/CSnapshotCommand.h"
#include "batch/ProgramRun.h"
#include "data/ColourLegend.h"
#include "data/Hdf5Files.h"
#include "data/NpyBytes.h"
#include "data/SmallDisk.h"
#include "graph/ScatterSceneRenderer.h"
#include "support/GuiTestEnvironment.h"
#include "support/ReferenceText.h"
#include "support/Sanitizer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SnapshotCommandTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    int Run(std::vector<std::string> args)
    {
        m_err.str("");
        return CSnapshotCommand::Run(args, m_err);
    }

    QTemporaryDir m_dir;
    std::ostringstream m_err;
};

bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

TEST_F(SnapshotCommandTest, WritesAPngOfTheAskedSize)
{
    const std::string out = Path("plot.png");
    ASSERT_EQ(Run({out, "--size", "320x200", "--background", "102030", "--point-size", "9"}), 0)
        << m_err.str();
    const QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    // The default data in their four colours.
    for (const QRgb c : {0xFF0000u, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu})
        EXPECT_TRUE(HasColour(image, c)) << std::hex << c;
}

TEST_F(SnapshotCommandTest, DrawsAFileWithItsColourIndex)
{
    const std::string data = Path("data.txt");
    std::ofstream(data) << "x y z c\n0 0 0 0\n1 1 1 1\n0.5 0.5 0.5 0.5\n";
    const std::string out = Path("file.png");
    ASSERT_EQ(Run({out, "--size", "200x150", "--dims", "1,2,3,4", "--point-size", "9", data}), 0)
        << m_err.str();
    const QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.size(), QSize(200, 150));
    // Colour index from blue (lowest) to white (highest).
    EXPECT_TRUE(HasColour(image, 0x0000FF));
    EXPECT_TRUE(HasColour(image, 0xFFFFFF));
}

// A NumPy file draws the picture its values as text draw; one that cannot be
// taken is exit 1 with the reader's message and no picture.
TEST_F(SnapshotCommandTest, NumPyFilesDrawAsTheirText)
{
    const std::string text = Path("data.txt");
    std::ofstream(text) << "0 0 0 0\n1 1 1 1\n0.5 0.25 0.75 0.5\n";
    const std::string npy = Path("data.bin");
    std::ofstream(npy, std::ios::binary)
        << NpyBytes::File(NpyBytes::Dict("<f8", true, "(3, 4)"),
                          NpyBytes::Values<double>({0, 1, 0.5, 0, 1, 0.25, 0, 1, 0.75, 0, 1, 0.5}));
    QImage pictures[2];
    for (const int i : {0, 1}) {
        const std::string out = Path(i ? "npy.png" : "text.png");
        ASSERT_EQ(Run({out, "--size", "160x120", "--dims", "1,2,3,4", "--point-size", "7", i ? npy : text}),
                  0)
            << m_err.str();
        pictures[i] = QImage(QString::fromStdString(out));
        ASSERT_EQ(pictures[i].size(), QSize(160, 120));
    }
    EXPECT_EQ(pictures[0], pictures[1]);

    const std::string bad = Path("bad.npy");
    std::ofstream(bad, std::ios::binary)
        << NpyBytes::File(NpyBytes::Dict("<f4", false, "(1, 2, 3)"), std::string(24, '\0'));
    const std::string out = Path("bad.png");
    EXPECT_EQ(Run({out, bad}), 1);
    EXPECT_EQ(m_err.str(),
              "kordane: " + bad + ": NumPy file: 3 dimensions (only 1 or 2 can be read). Abandoning file.\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
}

// An HDF5 file of several tables: without --dataset the snapshot lists them
// and draws nothing; with it, the table named is drawn.
TEST_F(SnapshotCommandTest, Hdf5FilesOfSeveralTablesNeedTheirPath)
{
    const std::string file = Path("runs.h5");
    const double values[] = {0, 0, 0, 1, 1, 1};
    ASSERT_TRUE(Hdf5Files::Write(file, true, "/x", {2, 3}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, values));
    ASSERT_TRUE(Hdf5Files::Write(file, false, "/y", {3, 2}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, values));
    const std::string out = Path("runs.png");
    EXPECT_EQ(Run({out, file}), 1);
    EXPECT_EQ(m_err.str(),
              "kordane: " + file + ": HDF5 file holds several tables, choose one with --dataset: /x /y\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
    EXPECT_EQ(Run({out, "--dataset", "/y", file}), 0) << m_err.str();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
}

// On a software OpenGL renderer the snapshot's points are drawn on the
// processor; KORDANE_GL_POINTS=1 has OpenGL draw them. The two pictures, with
// titles and legend, agree but for pixels whose centre lies on a point's rim
// (at most 0.05 % of them, see tests/graph/SoftwarePointPassTest.cpp).
TEST_F(SnapshotCommandTest, PointsOnTheProcessorMatchOpenGLs)
{
    const std::string data = Path("cloud.txt");
    {
        std::ofstream file(data);
        file << "x y z c\n";
        std::uint32_t seed = 5;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8 & 0xFFFF; };
        for (int i = 0; i < 4000; ++i)
            file << next() << ' ' << next() << ' ' << next() << ' ' << next() % 7 << '\n';
    }
    for (const char* projection : {"ortho", "persp"}) {
        SCOPED_TRACE(projection);
        QImage pictures[2];
        for (const int gl : {0, 1}) {
            if (gl)
                qputenv("KORDANE_GL_POINTS", "1");
            const std::string out = Path(gl ? "gl.png" : "ours.png");
            const int code = Run({out, "--size", "300x200", "--dims", "1,2,3,4", "--point-size", "5",
                                  "--projection", projection, "--titles", "--legend", data});
            qunsetenv("KORDANE_GL_POINTS");
            ASSERT_EQ(code, 0) << m_err.str();
            pictures[gl] = QImage(QString::fromStdString(out));
            ASSERT_EQ(pictures[gl].size(), QSize(300, 200));
        }
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const QRgb a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
                differing += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                             std::abs(qBlue(a) - qBlue(b)) > 2;
            }
        EXPECT_LE(differing, 30);
    }
}

struct RefusalRow {
    std::vector<std::string> args;
    int code;
    const char* message;
};

TEST_F(SnapshotCommandTest, RefusesBadArguments)
{
    const RefusalRow rows[] = {
        {{}, 2, "usage: kordane --snapshot"},
        {{"--size", "10x10"}, 2, "usage: kordane --snapshot"},
        {{"OUT", "--point-size", "12"}, 2, "--point-size"},
        {{"OUT", "--dims", "1,2,9"}, 2, "--dims"},
        {{"OUT", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"OUT", "/no/such/file"}, 1, "kordane: /no/such/file: Couldn't open file"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = row.args;
        if (!args.empty() && args[0] == "OUT")
            args[0] = Path("never.png");
        EXPECT_EQ(Run(args), row.code);
        EXPECT_NE(m_err.str().find(row.message), std::string::npos) << m_err.str();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("never.png"))));
    }
}

TEST_F(SnapshotCommandTest, TheProgramExitsWithTheCodes)
{
    QString binary = qEnvironmentVariable("KORDANE_BINARY");
#ifdef KORDANE_BINARY_PATH
    if (binary.isEmpty())
        binary = QStringLiteral(KORDANE_BINARY_PATH);
#endif
    if (binary.isEmpty())
        GTEST_SKIP() << "KORDANE_BINARY not set";
    QProcess bad;
    bad.start(binary, {"--snapshot", QString::fromStdString(Path("x.png")), "--size", "wide"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--size"));

    QProcess good;
    const QString out = QString::fromStdString(Path("y.png"));
    good.start(binary, {"--snapshot", out, "--size", "64x48"});
    ASSERT_TRUE(good.waitForFinished(30000));
    EXPECT_EQ(good.exitCode(), 0) << good.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(out).size(), QSize(64, 48));
}

// The lines of err that are ours (Qt may add its own notes about the
// environment, such as a missing XDG_RUNTIME_DIR).
QStringList OurLines(const QString& err)
{
    QStringList lines;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("kordane: "))
            lines << line;
    return lines;
}

// Without any display the picture is drawn on a headless OpenGL context, and
// it is the picture drawn under the X server, pixel for pixel.
TEST_F(SnapshotCommandTest, WithoutADisplayThePictureIsTheSameAsWithOne)
{
    const std::string data = Path("colours.txt");
    std::ofstream(data) << "0 0 0 1\n1 2 3 50\n2 1 0 255\n0.5 0.3 0.9 128\n-1 0.5 2 7\n";
    struct Case {
        const char* projection;
        const char* pointSize;
        const char* size;
    };
    const Case cases[] = {{"ortho", "9", "300x200"}, {"persp", "5", "160x240"}, {"ortho", "1", "640x480"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.projection) + " " + c.size);
        const QString x11 = QString::fromStdString(Path("x11.png"));
        const QString headless = QString::fromStdString(Path("headless.png"));
        const QStringList options = {"--size",
                                     c.size,
                                     "--point-size",
                                     c.pointSize,
                                     "--projection",
                                     c.projection,
                                     "--dims",
                                     "1,2,3,4",
                                     "--background",
                                     "203040",
                                     QString::fromStdString(data)};
        const ProgramRun withDisplay = RunProgram(QStringList{"--snapshot", x11} + options, WithDisplay);
        ASSERT_EQ(withDisplay.code, 0) << withDisplay.err.toStdString();
        const ProgramRun without = RunProgram(QStringList{"--snapshot", headless} + options, NoDisplay);
        ASSERT_EQ(without.code, 0) << without.err.toStdString();
        EXPECT_TRUE(OurLines(without.err).isEmpty()) << without.err.toStdString();

        const QImage a(x11), b(headless);
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
        // Not a blank picture: the box's grey and the points' colours are there.
        EXPECT_TRUE(HasColour(b, qRgb(178, 178, 178)));
        QSet<QRgb> colours;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                colours.insert(b.pixel(x, y));
        EXPECT_GE(colours.size(), 6);
    }
}

// No headless OpenGL (here: EGL finds no vendor library): one line, exit 1,
// no file, and none of Qt's platform-plugin text.
TEST_F(SnapshotCommandTest, WithoutHeadlessOpenGLItSaysSoAndWritesNothing)
{
    const QString out = QString::fromStdString(Path("never.png"));
    const ProgramRun run = RunProgram({"--snapshot", out}, [](QProcessEnvironment& env) {
        NoDisplay(env);
        env.insert("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json");
        env.insert("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent");
    });
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    const QStringList lines = OurLines(run.err);
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(lines[0].contains("OpenGL")) << lines[0].toStdString();
    EXPECT_FALSE(run.err.contains("platform plugin")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// Short of memory anywhere on the way (loading the OpenGL driver, the
// framebuffer, the processor's point pass, the read-back, the PNG), a picture
// larger than the memory left ends in one line naming memory and exit 1, no
// file and never a signal; or, where the memory sufficed, in the whole picture.
TEST_F(SnapshotCommandTest, ShortOfMemoryItSaysSoAndNeverAborts)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    struct Row {
        std::size_t megabytes;
        bool mustFail; // far too little for an 8192 x 8192 picture
    };
    const Row rows[] = {{150, true}, {600, true}, {1200, false}, {1400, false}, {1600, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.megabytes) + " MB");
        const QString out = QString::fromStdString(Path("big.png"));
        const ProgramRun run = RunProgram({"--snapshot", out, "--size", "8192x8192", "--point-size", "9"},
                                          NoDisplay, 300000, row.megabytes << 20);
        ASSERT_NE(run.code, -1) << "ended by a signal: " << run.err.toStdString();
        if (run.code == 0 && !row.mustFail) {
            EXPECT_EQ(QImageReader(out).size(), QSize(8192, 8192)); // the header: too big to load here
            QFile::remove(out);
            continue;
        }
        EXPECT_EQ(run.code, 1);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_EQ(lines[0], "kordane: " + out + ": not enough memory for the picture");
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 0) << "no temporary file left behind";
    }
}

// A PNG that cannot be written completely is a failure naming the file, and
// leaves no file (nor an earlier one changed) behind.
TEST_F(SnapshotCommandTest, AnUnwritablePictureFailsWithOneLineNamingTheFile)
{
    const std::string notADir = Path("plain");
    std::ofstream(notADir) << "x";
    const std::string earlier = Path("earlier.png");
    std::ofstream(earlier) << "earlier";
    struct Case {
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/full", "No space left on device"},
        {notADir + "/inside.png", ""},      // the directory is a file
        {"/proc/kordane-snapshot.png", ""}, // a directory nobody may write in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Run({c.file, "--size", "320x200"}), 1);
        const std::string err = m_err.str();
        EXPECT_EQ(err.rfind("kordane: " + c.file + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (c.file != "/dev/full") {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.file)));
        }
    }
    // The failures left the earlier file alone.
    std::ifstream in(earlier);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "earlier");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

// A full disk fails the run with the system's reason, keeps an earlier
// picture as it was and leaves no cut-off file.
TEST_F(SnapshotCommandTest, AFullDiskFailsAndKeepsTheEarlierPicture)
{
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    const std::string earlier = (disk.Path() / "plot.png").string();
    ASSERT_EQ(Run({earlier, "--size", "64x48"}), 0) << m_err.str();
    const QImage before(QString::fromStdString(earlier));
    ASSERT_FALSE(before.isNull());
    disk.Fill();
    for (const std::string& out : {earlier, (disk.Path() / "new.png").string()}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Run({out, "--size", "640x400", "--background", "102030"}), 1);
        EXPECT_EQ(m_err.str(), "kordane: " + out + ": No space left on device\n");
    }
    EXPECT_TRUE(QImage(QString::fromStdString(earlier)) == before);
    EXPECT_EQ(QDir(QString::fromStdString(disk.Path().string()))
                  .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                  .join(' ')
                  .toStdString(),
              "filler plot.png");
}

// The output is named *.png in any case, or is a device or a pipe: a table
// named in its place (the output name forgotten) is refused and left as it was.
TEST_F(SnapshotCommandTest, TheOutputMustBeNamedAsAPicture)
{
    const std::string data = Path("data.csv");
    std::ofstream(data) << "1 2 3\n4 5 6\n";
    struct Row {
        std::string output;
        int code;
    };
    const Row rows[] = {
        {data, 2},
        {Path("plot"), 2},
        {Path("plot.png.csv"), 2},
        {Path("plot.jpg"), 2},
        {Path("PLOT.PNG"), 0},
        {Path("plot.Png"), 0},
        {"/dev/null", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        EXPECT_EQ(Run({row.output, "--size", "7x5"}), row.code);
        if (row.code == 2) {
            EXPECT_EQ(m_err.str(),
                      "kordane: the output of --snapshot must be named *.png (or be a device or a "
                      "pipe), not " +
                          row.output + "\n");
            EXPECT_EQ(QFile::exists(QString::fromStdString(row.output)), row.output == data);
        } else {
            EXPECT_EQ(m_err.str(), "");
        }
    }
    EXPECT_EQ(QImage(QString::fromStdString(Path("PLOT.PNG"))).size(), QSize(7, 5)); // any width
    std::ifstream in(data);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1 2 3\n4 5 6\n");
}

// A name with a control byte or a quote is quoted, so the message stays one line.
TEST_F(SnapshotCommandTest, NamesThatWouldBreakTheLineAreQuoted)
{
    const RefusalRow rows[] = {
        {{"OUT", "no\nsuch.csv"}, 1, "kordane: 'no\\nsuch.csv': Couldn't open file\n"},
        {{"OUT", "a.csv", "\"b\".csv"}, 2, "kordane: more than one FILE: '\"b\".csv'\n"},
        {{"OUT", "--bad\x01"}, 2, "kordane: unknown option '--bad\\001'\n"},
        {{"/nonexistent/x\ty.png"}, 1, "kordane: '/nonexistent/x\\ty.png': "},
        {{"out\n.csv"},
         2,
         "kordane: the output of --snapshot must be named *.png (or be a device or a pipe), not "
         "'out\\n.csv'\n"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = row.args;
        if (args[0] == "OUT")
            args[0] = Path("never.png");
        EXPECT_EQ(Run(args), row.code);
        const std::string err = m_err.str();
        EXPECT_EQ(err.rfind(row.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("never.png"))));
    }
}

// A pipe whose reader goes away is a failed write like any other: one line
// naming the file and the reason, exit 1, not the end of the program by SIGPIPE.
TEST_F(SnapshotCommandTest, APipeWhoseReaderClosesIsAFailedWrite)
{
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Many points of many colours: the PNG is larger than a pipe holds, so the
    // writer is still writing when the reader leaves.
    const std::string data = Path("noise.txt");
    {
        std::ofstream out(data);
        std::uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int i = 0; i < 40000; ++i)
            out << next() % 1000 << ' ' << next() % 1000 << ' ' << next() % 1000 << ' ' << next() % 256
                << '\n';
    }
    // Opened without waiting for the writer, so that a program that never
    // opens the pipe cannot hang the test, and not inherited by the program
    // (which would then be a reader itself); the first byte read, it leaves.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::thread reader([fd] {
        pollfd ready{fd, POLLIN, 0};
        char byte;
        if (::poll(&ready, 1, 120000) == 1)
            (void)!::read(fd, &byte, 1);
        ::close(fd);
    });
    const ProgramRun run =
        RunProgram({"--snapshot", QString::fromStdString(fifo), "--size", "1000x1000", "--dims", "1,2,3,4",
                    "--point-size", "1", QString::fromStdString(data)},
                   NoDisplay);
    reader.join();
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    const QStringList lines = OurLines(run.err);
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "kordane: " + fifo + ": Broken pipe");
}

} // namespace

namespace {

// Pixels of a picture (top-down, as QImage has them) that differ between two.
int Differing(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

} // namespace

TEST_F(SnapshotCommandTest, LegendAndTitlesAreDrawnOnlyWhenAsked)
{
    const std::string data = Path("named.txt");
    std::ofstream(data) << "width height depth heat\n0 0 0 -2\n1 1 1 5\n0.5 0.2 0.7 1\n";
    const int w = 400, h = 300;
    const auto draw = [&](std::vector<std::string> extra) {
        const std::string out = Path("plot.png");
        std::vector<std::string> args = {out, "--size", "400x300", "--dims", "1,2,3,4", data};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(Run(args), 0) << m_err.str();
        return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage plain = draw({});
    const QImage legend = draw({"--legend"});
    const QImage titles = draw({"--titles"});
    ASSERT_EQ(plain.size(), QSize(w, h));

    // The bar: the colour scale from blue at its left end to white at its
    // right, in the lower right corner, 10 pixels from the edges.
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(w, left, length);
    ASSERT_GE(length, 2);
    const int y = h - 1 - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness / 2);
    for (int p = 0; p < length; ++p) {
        const COLORREF c = ColourLegend::BarColour(p, length);
        ASSERT_EQ(legend.pixel(left + p, y) & 0xFFFFFF,
                  QRgb(GetRValue(c)) << 16 | QRgb(GetGValue(c)) << 8 | GetBValue(c))
            << p;
    }
    EXPECT_EQ(plain.pixel(left + length / 2, y) & 0xFFFFFF, 0u) << "no legend unless asked";
    // Its values and name above it, nothing of it anywhere else.
    EXPECT_GT(Differing(plain, legend, QRect(left, h - 55, length, 30)), 20);
    EXPECT_EQ(Differing(plain, legend, QRect(0, 0, w, h - 70)), 0);

    // The names beside the letters change the picture.
    EXPECT_GT(Differing(plain, titles, plain.rect()), 20);
}

TEST_F(SnapshotCommandTest, TheLegendsNameIsDrawnInTheFontsGlyphsForAnyScript)
{
    ASSERT_TRUE(ReferenceText::Available());
    const int w = 400, h = 300;
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(w, left, length);
    const int barTop = h - (ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness);
    // The name's baseline is 16 pixels above the values'; the band ends above
    // the values' digits. Seen from the front, the box keeps left of it.
    const int baseline = barTop - 4 - 16;
    const QRect band(110, barTop - 45, w - 110, 29);
    const struct {
        const char* row;
        std::string name;
    } rows[] = {
        {"ASCII", "heat"},
        {"Latin-1", "Temperatur \xC2\xB0"
                    "C"},
        {"Greek, Cyrillic and CJK", "\xCF\x83 \xD0\x94\xD0\xB0\xD1\x82\xD0\xB0 \xE6\xB8\xA9\xE5\xBA\xA6"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const std::string data = Path("named.txt");
        std::ofstream(data) << "width height depth \"" << row.name << "\"\n0 0 0 -2\n1 1 1 5\n";
        const std::string out = Path("plot.png");
        const std::vector<std::string> options = {"--size", "400x300",      "--dims", "1,2,3,4",  "--angles",
                                                  "0,0",    "--projection", "ortho",  "--legend", data};
        std::vector<std::string> args = {out};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_EQ(Run(args), 0) << m_err.str();
        // And by the program with no display at all (the headless context).
        const std::string headless = Path("headless.png");
        QStringList programArgs = {"--snapshot", QString::fromStdString(headless)};
        for (const std::string& option : options)
            programArgs << QString::fromStdString(option);
        const ProgramRun run = RunProgram(programArgs, NoDisplay);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();

        const QImage expected =
            ReferenceText::Draw(w, h, {{QPoint(left, baseline), QString::fromStdString(row.name)}});
        for (const std::string& file : {out, headless}) {
            SCOPED_TRACE(file);
            const QImage picture = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(picture.size(), QSize(w, h));
            const QImage ink = ReferenceText::Ink(picture, picture.pixel(0, 0), band);
            EXPECT_FALSE(ReferenceText::Extent(ink).isNull());
            EXPECT_EQ(ReferenceText::Differing(ink, expected, band), 0);
        }
    }
}
