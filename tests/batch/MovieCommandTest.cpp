// kordane --movie: the batch recording, run in this process and through the
// program itself, with a display and without any.
#include "batch/CMovieCommand.h"
#include "batch/ProgramRun.h"
#include "data/SmallDisk.h"
#include "data/TempDir.h"
#include "movie/ColourReducer.h"
#include "movie/MovieFileCheck.h"
#include "movie/MovieTurn.h"
#include "support/GuiTestEnvironment.h"
#include "support/Sanitizer.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

using Check = MovieFileCheck;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MovieCommandTest : public ::testing::Test {
protected:
    void SetUp() override { m_out = (m_dir.Path() / "out.avi").string(); }

    TempDir m_dir;
    std::string m_out;
};

TEST_F(MovieCommandTest, RecordsTheAskedMovie)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        const char* codec;
        int frames, fps, width, height;
    };
    const Row rows[] = {
        {"defaults but small", {"--size", "160x120", "--frames", "10"}, "msrle", 10, 25, 160, 120},
        {"raw about z at 60 fps",
         {"--size=120x90", "--frames=12", "--fps=60", "--axis=z", "--codec=raw"},
         "rawvideo",
         12,
         60,
         120,
         90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {m_out};
        args.insert(args.end(), row.options.begin(), row.options.end());
        std::ostringstream err;
        EXPECT_EQ(CMovieCommand::Run(args, err), 0);
        EXPECT_EQ(err.str(), "");
        auto probe = Check::Probe(m_out);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["codec_name"], row.codec);
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(row.frames));
        EXPECT_EQ(probe["r_frame_rate"], std::to_string(row.fps) + "/1");
        EXPECT_EQ(probe["width"], std::to_string(row.width));
        EXPECT_EQ(probe["height"], std::to_string(row.height));
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(m_out, errors)) << errors;
    }
    // The batch run gave the test's own platform back.
    EXPECT_EQ(CPlatform::Installed(), &GuiTestEnvironment::Platform());
}

TEST_F(MovieCommandTest, BadInputExitsWithOneLineAndNoFile)
{
    struct Row {
        const char* name;
        std::vector<std::string> args; // "OUT" stands for the output path
        int code;
        std::string message;
    };
    const std::string missing = (m_dir.Path() / "missing.txt").string();
    const Row rows[] = {
        {"frames below the range",
         {"OUT", "--frames", "9"},
         2,
         "kordane: bad value for --frames: '9' (expected an integer from 10 to 1440)\n"},
        {"rate above the range",
         {"OUT", "--fps", "61"},
         2,
         "kordane: bad value for --fps: '61' (expected an integer from 4 to 60)\n"},
        {"unknown axis", {"OUT", "--axis", "x"}, 2, "kordane: bad value for --axis: 'x' (expected y or z)\n"},
        {"unknown option", {"OUT", "--verbose"}, 2, "kordane: unknown option --verbose\n"},
        {"no output", {}, 2, ""},
        {"output missing before an option", {"--frames", "10"}, 2, ""},
        {"dimension not in the table", {"OUT", "--dims", "1,2,7"}, 2, ""},
        {"a width a frame cannot hold",
         {"OUT", "--size", "7x10"},
         2,
         "kordane: bad value for --size: '7x10' (expected WxH, each 1 to 8192, and for a movie a width that "
         "is a "
         "multiple of 4)\n"},
        {"a width below 4",
         {"OUT", "--size=3x10"},
         2,
         "kordane: bad value for --size: '3x10' (expected WxH, each 1 to 8192, and for a movie a width that "
         "is a "
         "multiple of 4)\n"},
        {"a table named where the output belongs",
         {"OUT.txt", "--frames", "10"},
         2,
         "kordane: the output of --movie must be named *.avi (or be a device or a pipe), not OUT.txt\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args;
        for (const auto& a : row.args)
            args.push_back(a == "OUT" ? m_out : a);
        std::ostringstream err;
        EXPECT_EQ(CMovieCommand::Run(args, err), row.code);
        const std::string text = err.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        if (!row.message.empty()) {
            EXPECT_EQ(text, row.message);
        }
        EXPECT_FALSE(std::filesystem::exists(m_out));
    }
}

TEST_F(MovieCommandTest, AnOutputThatCannotBeCreatedFailsWithTheWritersMessage)
{
    const std::filesystem::path folder = m_dir.Path() / "folder.avi";
    std::filesystem::create_directory(folder);
    std::ostringstream err;
    EXPECT_EQ(CMovieCommand::Run({folder.string(), "--frames", "10"}, err), 1);
    EXPECT_EQ(err.str(),
              "kordane: " + folder.string() + ": Got an error in ConstructVideo::Create: Is a directory\n");
}

// The output is named *.avi in any case, or is a device or a pipe: a table
// named in its place (the output name forgotten) is refused and left as it was.
TEST_F(MovieCommandTest, TheOutputMustBeNamedAsAMovie)
{
    const std::string data = m_dir.Write("data.csv", "1 2 3\n4 5 6\n");
    struct Row {
        std::string output;
        int code;
    };
    const Row rows[] = {
        {data, 2},
        {(m_dir.Path() / "turn").string(), 2},
        {(m_dir.Path() / "turn.avi.csv").string(), 2},
        {(m_dir.Path() / "TURN.AVI").string(), 0},
        {(m_dir.Path() / "turn.Avi").string(), 0},
        {"/dev/null", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        std::ostringstream err;
        EXPECT_EQ(CMovieCommand::Run({row.output, "--size", "32x24", "--frames", "10"}, err), row.code);
        if (row.code == 2) {
            EXPECT_EQ(err.str(),
                      "kordane: the output of --movie must be named *.avi (or be a device or a pipe), not " +
                          row.output + "\n");
            EXPECT_EQ(std::filesystem::exists(row.output), row.output == data);
        } else {
            EXPECT_EQ(err.str(), "");
            EXPECT_TRUE(std::filesystem::exists(row.output));
        }
    }
    std::ifstream in(data);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1 2 3\n4 5 6\n");
}

// A name with a control byte or a quote is quoted, so the message stays one line.
TEST_F(MovieCommandTest, NamesThatWouldBreakTheLineAreQuoted)
{
    const std::filesystem::path folder = m_dir.Path() / "a\nb.avi";
    std::filesystem::create_directory(folder);
    std::ostringstream err;
    EXPECT_EQ(CMovieCommand::Run({folder.string(), "--frames", "10"}, err), 1);
    EXPECT_EQ(err.str(), "kordane: '" + m_dir.Path().string() +
                             "/a\\nb.avi': Got an error in ConstructVideo::Create: Is a directory\n");

    std::ostringstream missing;
    EXPECT_EQ(CMovieCommand::Run({m_out, "--frames", "10", "it's\tno.csv"}, missing), 1);
    EXPECT_EQ(missing.str(), "kordane: 'it\\'s\\tno.csv': Couldn't open file\n");
}

// The movie replaces its file only when it is whole: a run that fails (a full
// disk, a device that takes nothing) says why in one line naming the file,
// exits 1, and leaves the old movie byte for byte and no temporary file.
TEST_F(MovieCommandTest, AFailedRunLeavesTheOldMovieAndNoTemporary)
{
    SmallDisk disk(2 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    const std::string movie = (disk.Path() / "turn.avi").string();
    std::ostringstream first;
    ASSERT_EQ(CMovieCommand::Run({movie, "--size", "64x48", "--frames", "10"}, first), 0) << first.str();
    const std::vector<std::uint8_t> old = Check::ReadFile(movie);
    ASSERT_FALSE(old.empty());

    struct Row {
        const char* name;
        std::string output;
        std::vector<std::string> options;
        std::string message;
    };
    const Row rows[] = {
        {"a disk that fills",
         movie,
         {"--size", "640x480", "--codec", "raw", "--frames", "30"},
         "kordane: " + movie + ": error writing video frame: No space left on device\n"},
        {"a device that takes nothing",
         "/dev/full",
         {"--size", "64x48", "--frames", "10"},
         "kordane: /dev/full: error writing video frame: No space left on device\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {row.output};
        args.insert(args.end(), row.options.begin(), row.options.end());
        std::ostringstream err;
        EXPECT_EQ(CMovieCommand::Run(args, err), 1);
        const std::string text = err.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text, row.message);
        EXPECT_EQ(Check::ReadFile(movie), old);
        EXPECT_EQ(FilesIn(disk.Path()), std::vector<std::string>{"turn.avi"});
    }
}

// Runs of the real program into one file at the same time each write a
// temporary file of their own and rename it over the file when it is whole:
// every run succeeds, and what is left is one whole movie, the last finished.
TEST_F(MovieCommandTest, ConcurrentRunsIntoOneFileLeaveOneWholeMovie)
{
    {
        std::ofstream(m_out, std::ios::binary) << "an old movie that is not one";
    }
    // Sizes and frame counts of their own, to tell whose movie is left, and
    // run-length encoded, so that each run's headers and frames differ.
    const std::vector<std::pair<QString, int>> runsAsked = {
        {"320x240", 400}, {"160x120", 500}, {"256x192", 450}, {"320x200", 420}};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    NoDisplay(env);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const auto& [size, frames] : runsAsked) {
            auto run = std::make_unique<QProcess>();
            run->setProcessEnvironment(env);
            run->start(KORDANE_BINARY_PATH,
                       {"--movie", Q(m_out), "--size", size, "--frames", QString::number(frames)});
            runs.push_back(std::move(run));
        }
        std::set<std::string> sizes;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(runs[i]->waitForFinished(120000));
            EXPECT_EQ(runs[i]->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(runs[i]->exitCode(), 0);
            EXPECT_EQ(runs[i]->readAllStandardError().toStdString(), "");
            sizes.insert(runsAsked[i].first.toStdString() + " " + std::to_string(runsAsked[i].second));
        }
        auto probe = Check::Probe(m_out);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["codec_name"], "msrle");
        const std::string left = probe["width"] + "x" + probe["height"] + " " + probe["nb_read_frames"];
        EXPECT_EQ(sizes.count(left), 1u) << left;
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(m_out, errors)) << errors;
        EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"out.avi"});
    }
}

// A folder that may not be written holding a movie that may: the movie is
// written in place (no temporary file can be made beside it) and cut to the new
// movie's length. Run as an ordinary user, whom folder permissions hold back.
TEST_F(MovieCommandTest, AMovieInALockedFolderIsWrittenInPlace)
{
    int code = 0;
    Check::Run("setpriv --version", code);
    if (code != 0 || ::geteuid() != 0)
        GTEST_SKIP() << "no way to run the program as another user here";
    const std::filesystem::path folder = m_dir.Path() / "locked";
    std::filesystem::create_directory(folder);
    const std::string movie = (folder / "turn.avi").string();
    {
        std::ofstream(movie, std::ios::binary) << std::string(1 << 20, 'o'); // longer than the new movie
    }
    namespace fs = std::filesystem;
    fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(movie, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string text =
        Check::Run("exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u DISPLAY "
                   "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " KORDANE_BINARY_PATH " --movie '" +
                       movie + "' --size 64x48 --frames 10",
                   code);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text, "");
    auto probe = Check::Probe(movie);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["nb_read_frames"], "10");
    std::string errors;
    EXPECT_TRUE(Check::DecodesCleanly(movie, errors)) << errors;
    EXPECT_LT(fs::file_size(movie), std::uintmax_t(1) << 20);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"turn.avi"});
}

// Memory that runs out, under a limit of the process's address space, ends the
// run with one line that names memory and the frame size (never a missing
// OpenGL), exit 1, and no file: not when the frame buffers, the colour table
// or the framebuffer cannot be had, nor when OpenGL itself cannot be loaded.
TEST_F(MovieCommandTest, NotEnoughMemoryIsOneLineAndNoFile)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    struct Row {
        const char* name;
        std::uint64_t addressSpaceKb;
        const char* size;
        const char* says;
    };
    const Row rows[] = {
        {"the colour table of a large frame", 2200000, "8192x8192",
         "not enough memory for a 8192x8192 movie frame"},
        {"the frame buffers", 1200000, "8192x8192", "not enough memory for a 8192x8192 movie frame"},
        {"the framebuffer", 600000, "8192x8192", "not enough memory for a 8192x8192 movie frame"},
        {"the OpenGL driver", 200000, "64x48", "not enough memory to start OpenGL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int code = 0;
        const std::string text = Check::Run(
            "ulimit -v " + std::to_string(row.addressSpaceKb) +
                " && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " KORDANE_BINARY_PATH
                " --movie '" +
                m_out + "' --frames 10 --size " + row.size,
            code);
        EXPECT_EQ(code, 1) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text, "kordane: " + m_out + ": " + row.says + "\n");
        EXPECT_TRUE(FilesIn(m_dir.Path()).empty());
    }
}

TEST_F(MovieCommandTest, TheProgramDispatchesMovie)
{
    const char* binary = KORDANE_BINARY_PATH;
    int code = 0;
    const std::string bad = Check::Run(std::string(binary) + " --movie '" + m_out + "' --fps 3", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(bad.find("kordane: bad value for --fps: '3' (expected an integer from 4 to 60)"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_out));
    Check::Run(std::string(binary) + " --movie '" + m_out + "' --size 64x48 --frames 10", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Check::Probe(m_out)["nb_read_frames"], "10");
}

// An angle as the command line takes it back exactly (nine digits hold a float).
QString AngleText(float degrees)
{
    return QString::number(double(degrees), 'g', 9);
}

// A top-down RGB picture as the recorder captures it: bottom-up rows of blue,
// green, red bytes.
std::vector<std::uint8_t> BottomUpBgr(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    std::vector<std::uint8_t> bgr(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = rgb.constScanLine(h - 1 - y);
        std::uint8_t* row = bgr.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = line[3 * x + 2];
            row[3 * x + 1] = line[3 * x + 1];
            row[3 * x + 2] = line[3 * x];
        }
    }
    return bgr;
}

// Without any display the movie is recorded all the same, in either codec,
// and nothing is said.
TEST_F(MovieCommandTest, WithoutADisplayTheMovieIsRecorded)
{
    struct Row {
        const char* name;
        QStringList options;
        const char* codec;
        int frames, width, height;
    };
    const Row rows[] = {
        {"rle8 about y", {"--size", "160x120", "--frames", "10"}, "msrle", 10, 160, 120},
        {"raw about z, perspective",
         {"--size=96x200", "--frames=15", "--axis=z", "--codec=raw", "--projection=persp"},
         "rawvideo",
         15,
         96,
         200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_out);
        const ProgramRun run = RunProgram(QStringList{"--movie", Q(m_out)} + row.options, NoDisplay);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err.toStdString(), "");
        auto probe = Check::Probe(m_out);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["codec_name"], row.codec);
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(row.frames));
        EXPECT_EQ(probe["width"], std::to_string(row.width));
        EXPECT_EQ(probe["height"], std::to_string(row.height));
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(m_out, errors)) << errors;
    }
}

// The recorder's frame of first: the picture in the colour table of start (the
// picture before the first step), as top-down rows of red, green, blue bytes.
std::vector<std::uint8_t> ReducedFrame(const QImage& start, const QImage& first)
{
    const int w = first.width(), h = first.height();
    const std::size_t count = std::size_t(w) * std::size_t(h);
    ColourReducer reducer;
    reducer.Build(BottomUpBgr(start).data(), count);
    std::vector<std::uint8_t> indices(count);
    reducer.Map(BottomUpBgr(first).data(), count, indices.data());
    std::vector<std::uint8_t> rgb(count * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBQUAD& c = reducer.Palette()[indices[std::size_t(h - 1 - y) * w + x]];
            std::uint8_t* p = rgb.data() + (std::size_t(y) * w + x) * 3;
            p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
        }
    return rgb;
}

// A movie's first frame is --snapshot's picture of the same options at that
// frame's angles, reduced to the colour table of the picture before the first
// step, as the recorder reduces it. Required exactly (no pixel may differ):
// both are drawn by the same renderer into the same kind of framebuffer by the
// same OpenGL, the reduction is deterministic and the raw codec is lossless.
// The movie is recorded without a display and with one, the snapshots with one.
TEST_F(MovieCommandTest, TheFirstFrameIsTheSnapshotAtItsAnglesReduced)
{
    const std::string data = (m_dir.Path() / "colours.txt").string();
    std::ofstream(data)
        << "size depth height heat\n0 0 0 1\n1 2 3 50\n2 1 0 255\n0.5 0.3 0.9 128\n-1 0.5 2 7\n";
    struct Row {
        const char* name;
        QStringList picture; // the picture options but the angles, also given to --snapshot
        float angleX, angleY;
        int frames;
        const char* axis;
    };
    const Row rows[] = {
        {"default data about y", {"--size", "160x120"}, 10.0f, -15.0f, 10, "y"},
        {"a file about z with names and legend",
         {"--size", "320x240", "--dims", "1,2,3,4", "--point-size", "9", "--projection", "persp",
          "--background", "203040", "--titles", "--legend", Q(data)},
         20.0f,
         -40.0f,
         24,
         "z"},
    };
    const auto path = [&](const char* name) { return Q((m_dir.Path() / name).string()); };
    const auto angles = [](float x, float y) {
        return QStringList{"--angles", AngleText(x) + "," + AngleText(y)};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Axis y turns the Y angle, axis z the X angle.
        const float step = MovieTurn::Step(row.frames);
        const bool aboutY = std::string(row.axis) == "y";
        const float firstX = aboutY ? row.angleX : MovieTurn::Next(row.angleX, step);
        const float firstY = aboutY ? MovieTurn::Next(row.angleY, step) : row.angleY;

        const ProgramRun start = RunProgram(QStringList{"--snapshot", path("start.png")} + row.picture +
                                                angles(row.angleX, row.angleY),
                                            WithDisplay);
        ASSERT_EQ(start.code, 0) << start.err.toStdString();
        const ProgramRun first = RunProgram(
            QStringList{"--snapshot", path("first.png")} + row.picture + angles(firstX, firstY), WithDisplay);
        ASSERT_EQ(first.code, 0) << first.err.toStdString();
        const QImage startPicture(path("start.png")), firstPicture(path("first.png"));
        ASSERT_FALSE(firstPicture.isNull());
        ASSERT_EQ(firstPicture.width() % 4, 0) << "the frame would be narrower than the snapshot";
        const std::vector<std::uint8_t> expected = ReducedFrame(startPicture, firstPicture);
        // Not a blank picture: the box, the background and points of several colours.
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i < expected.size(); i += 3)
            colours.insert(std::uint32_t(expected[i]) << 16 | std::uint32_t(expected[i + 1]) << 8 |
                           expected[i + 2]);
        EXPECT_GE(colours.size(), 4u);

        const QStringList movie =
            QStringList{"--movie", Q(m_out), "--codec", "raw", "--frames", QString::number(row.frames),
                        "--axis",  row.axis} +
            row.picture + angles(row.angleX, row.angleY);
        struct Environment {
            const char* name;
            void (*edit)(QProcessEnvironment&);
        };
        for (const Environment& how :
             {Environment{"without a display", NoDisplay}, {"with one", WithDisplay}}) {
            SCOPED_TRACE(how.name);
            std::filesystem::remove(m_out);
            const ProgramRun run = RunProgram(movie, how.edit);
            ASSERT_EQ(run.code, 0) << run.err.toStdString();
            const std::vector<std::uint8_t> frame = Check::DecodeFrameRgb(m_out, 0);
            ASSERT_EQ(frame.size(), expected.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < frame.size(); i += 3)
                differing += std::memcmp(&frame[i], &expected[i], 3) != 0 ? 1 : 0;
            EXPECT_EQ(differing, 0u);
        }
    }
}

// Nothing to draw with: no headless OpenGL (EGL finds no vendor library), or
// a display named that cannot be opened. One line of ours, exit 1 (no abort),
// no file, and none of Qt's platform-plugin text.
TEST_F(MovieCommandTest, WithoutOpenGLOrWithABadDisplayItSaysSoAndWritesNothing)
{
    struct Row {
        const char* name;
        void (*edit)(QProcessEnvironment&);
        const char* says;
    };
    const Row rows[] = {
        {"no headless OpenGL",
         [](QProcessEnvironment& env) {
             NoDisplay(env);
             env.insert("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json");
             env.insert("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent");
         },
         "OpenGL"},
        {"a display that is not there",
         [](QProcessEnvironment& env) {
             NoDisplay(env);
             env.insert("DISPLAY", ":4999");
         },
         "DISPLAY=:4999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunProgram({"--movie", Q(m_out), "--frames", "10"}, row.edit);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("kordane: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(row.says)) << lines[0].toStdString();
        EXPECT_FALSE(std::filesystem::exists(m_out));
    }
}

} // namespace
