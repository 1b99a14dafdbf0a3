// Recording a turn of a real scatter graph under Xvfb, the file read back by
// ffprobe and ffmpeg.
#include "data/TempDir.h"
#include "movie/CMovieRecorder.h"
#include "movie/ColourReducer.h"
#include "movie/MovieFileCheck.h"
#include "movie/MovieSceneData.h"
#include "movie/MovieTurn.h"
#include "support/AddressSpace.h"
#include "support/GuiTestEnvironment.h"
#include "support/Sanitizer.h"
#include "view/GLWndFrameSource.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

using Check = MovieFileCheck;

class MovieRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScriptedPlatform& p = P();
        p.messages.clear();
        p.saveFiles.clear();
        p.saveFilters.clear();
        p.compressors.clear();
        p.progress.clear();
        p.cancelProgressAt.reset();
        m_graph.resize(401, 300);
        m_graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_graph));
        ASSERT_TRUE(m_graph.HasContext());
        m_path = (m_dir.Path() / "turn.avi").string();
    }
    static CScriptedPlatform& P() { return GuiTestEnvironment::Platform(); }

    // The window's 24-bit picture at the given angles, as top-down RGB rows of
    // the capture width.
    std::vector<std::uint8_t> RenderRgb(float angleX, float angleY, int width, int height)
    {
        m_graph.SetAngles(angleX, angleY);
        m_graph.PaintNow();
        std::vector<std::uint8_t> bgr(std::size_t(width) * height * 3);
        m_graph.CaptureFrame(bgr.data(), width, height);
        std::vector<std::uint8_t> rgb;
        for (int row = height - 1; row >= 0; --row)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = bgr.data() + (std::size_t(row) * width + x) * 3;
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        return rgb;
    }

    static double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 0;
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            sum += double(a[i] - b[i]) * double(a[i] - b[i]);
        return sum == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
    }

    CGLScatterGraph m_graph;
    GLWndFrameSource m_source{m_graph};
    TempDir m_dir;
    std::string m_path;
};

TEST_F(MovieRecorderTest, RecordsAWholeTurnThatToolsPlayBack)
{
    struct Row {
        const char* name;
        bool colouredTable;
        VideoCompressor compressor;
        int frames;
        int fps;
        const char* codec;
    };
    const Row rows[] = {
        {"default data, uncompressed", false, VideoCompressor::FullFrames, 10, 25, "rawvideo"},
        {"100,000 coloured points, RLE8", true, VideoCompressor::Rle8, 12, 4, "msrle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MovieSceneData data =
            row.colouredTable ? MovieSceneData::Coloured(100000, 5) : MovieSceneData::Default();
        data.AttachTo(m_graph);
        m_graph.SetAngles(10.0f, -15.0f);
        m_graph.SetRotationMode(RotationMode::AutoY);
        P().saveFiles.push_back(m_path);
        P().compressors.push_back(row.compressor);

        CMovieRecorder recorder(m_source);
        recorder.m_bMeasureQuality = true;
        recorder.Record(row.fps, row.frames, MovieAxis::AngleY);

        EXPECT_EQ(recorder.m_outcome, CMovieRecorder::Outcome::Completed);
        EXPECT_EQ(recorder.m_nFramesWritten, row.frames);
        ASSERT_FALSE(P().progress.empty());
        EXPECT_EQ(P().progress.back().values.size(), std::size_t(row.frames));
        EXPECT_EQ(P().progress.back().label,
                  "frame " + std::to_string(row.frames) + " of " + std::to_string(row.frames));
        EXPECT_TRUE(P().progress.back().ended);
        EXPECT_TRUE(P().messages.empty());
        EXPECT_GE(recorder.m_dMeanPsnr, 35.0);
        // The writer reports each frame's encoding and writing time.
        EXPECT_GT(recorder.m_timings.writing, 0.0);
        if (row.compressor == VideoCompressor::Rle8)
            EXPECT_GT(recorder.m_timings.encoding, 0.0);
        else
            EXPECT_EQ(recorder.m_timings.encoding, 0.0);
        // The spin stops and stays stopped; the mode still says automatic.
        EXPECT_EQ(m_graph.SpinTimer(), 0);
        EXPECT_EQ(m_graph.GetRotationMode(), RotationMode::AutoY);
        // A whole turn brings the view back; the other angle is untouched.
        EXPECT_NEAR(m_graph.Scene().m_fAngleY, -15.0f, 1e-3f);
        EXPECT_EQ(m_graph.Scene().m_fAngleX, 10.0f);

        auto probe = Check::Probe(m_path);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["format_name"], "avi");
        EXPECT_EQ(probe["codec_name"], row.codec);
        EXPECT_EQ(probe["width"], "400"); // 401 rounded down to a multiple of 4
        EXPECT_EQ(probe["height"], "300");
        EXPECT_EQ(probe["r_frame_rate"], std::to_string(row.fps) + "/1");
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(row.frames));
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(m_path, errors)) << errors;

        // Frame 0 is the view one step on from the start; the last frame is the
        // start again. Both, decoded, are close to a fresh 24-bit picture.
        const float step = MovieTurn::Step(row.frames);
        const auto first = Check::DecodeFrameRgb(m_path, 0);
        EXPECT_GE(Psnr(first, RenderRgb(10.0f, MovieTurn::Next(-15.0f, step), 400, 300)), 35.0);
        const auto last = Check::DecodeFrameRgb(m_path, row.frames - 1);
        EXPECT_GE(Psnr(last, RenderRgb(10.0f, -15.0f, 400, 300)), 35.0);
        EXPECT_LT(Psnr(first, last), 100.0); // the frames do differ
        m_graph.SetPoints({}, {});
    }
}

TEST_F(MovieRecorderTest, CancelledDialogsLeaveTheAnglesAndStopTheSpin)
{
    struct Row {
        const char* name;
        bool saveCancelled;
        std::vector<std::string> messages;
        bool fileAfter;
    };
    const Row rows[] = {
        {"save dialog cancelled", true, {}, false},
        {"compressor dialog cancelled", false, {"Got an error in ConstructVideo::Create"}, true},
    };
    MovieSceneData data = MovieSceneData::Default();
    data.AttachTo(m_graph);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_path);
        P().messages.clear();
        P().saveFiles.push_back(row.saveCancelled ? std::nullopt : std::optional<std::string>(m_path));
        P().compressors.push_back(std::nullopt);
        m_graph.SetAngles(10.0f, -15.0f);
        m_graph.SetRotationMode(RotationMode::AutoX);

        m_graph.MakeMovie(25, 120, MovieAxis::AngleY);

        EXPECT_EQ(P().MessageTexts(), row.messages);
        EXPECT_EQ(m_graph.SpinTimer(), 0);
        EXPECT_EQ(m_graph.GetRotationMode(), RotationMode::AutoX);
        EXPECT_EQ(m_graph.Scene().m_fAngleX, 10.0f);
        EXPECT_EQ(m_graph.Scene().m_fAngleY, -15.0f);
        EXPECT_EQ(std::filesystem::exists(m_path), row.fileAfter);
        if (row.fileAfter) {
            EXPECT_EQ(Check::U32(Check::ReadFile(m_path), 140), 0u); // no frames
        }
    }
}

TEST_F(MovieRecorderTest, AGraphWithoutAreaIsRefusedBeforeTheFileDialog)
{
    struct Row {
        int width, height;
    };
    const Row rows[] = {{3, 100}, {100, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        P().messages.clear();
        P().saveFilters.clear();
        m_graph.resize(row.width, row.height);
        QApplication::processEvents();
        ASSERT_EQ(m_graph.ClientSize(), QSize(row.width, row.height));
        CMovieRecorder recorder(m_source);
        recorder.Record(25, 120, MovieAxis::AngleY);
        EXPECT_EQ(recorder.m_outcome, CMovieRecorder::Outcome::TooSmall);
        EXPECT_EQ(P().MessageTexts(),
                  std::vector<std::string>{"The graph window is too small to record a movie."});
        EXPECT_TRUE(P().saveFilters.empty());
        EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path())); // no file begun
    }
}

// A view whose picture is as large as the batch form allows, drawn by no GL:
// what the recorder asks of the memory is all that is tested.
class LargeFrameSource : public MovieFrameSource {
public:
    QSize PictureSize() const override { return QSize(8192, 8192); }
    void StopSpin() override {}
    float Angle(MovieAxis) const override { return 0; }
    void SetAngle(MovieAxis, float) override {}
    void PaintNow() override {}
    void HoldPictureScale(bool) override {}
    void CaptureFrame(std::uint8_t*, int, int) override {}
};

// Memory that runs out after the frame buffers were had (the colour table's
// work on a 8192x8192 picture) is said in a message, like buffers that cannot
// be had at all; nothing is thrown, no file is asked for or begun. The address
// space is capped for the recording only, just above the frame buffers' need.
TEST_F(MovieRecorderTest, MemoryThatRunsOutIsAMessageAndNoFile)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    LargeFrameSource source;
    struct Row {
        const char* name;
        std::uint64_t room; // bytes the recording may take
    };
    const std::uint64_t buffers = std::uint64_t(8192) * 8192 * 4; // capture and frame
    const Row rows[] = {
        {"no room for the frame buffers", std::uint64_t(32) << 20},
        {"no room for the colour table", buffers + (std::uint64_t(48) << 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        P().messages.clear();
        CMovieRecorder recorder(source);
        rlimit original{};
        ASSERT_EQ(::getrlimit(RLIMIT_AS, &original), 0);
        rlimit capped = original;
        capped.rlim_cur = rlim_t(AddressSpaceBytes() + row.room);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &capped), 0);
        recorder.Record(25, 10, MovieAxis::AngleY);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &original), 0);

        EXPECT_EQ(recorder.m_outcome, CMovieRecorder::Outcome::NoMemory);
        EXPECT_EQ(P().MessageTexts(),
                  std::vector<std::string>{"Not enough memory to record a movie of this size."});
        ASSERT_EQ(P().messages.size(), 1u);
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(P().saveFilters.empty());
        EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
    }
}

// A full disk, simulated by capping the room the file may fill.
TEST_F(MovieRecorderTest, AFailedFrameWriteKeepsAPlayableFileOfTheFramesSoFar)
{
    MovieSceneData data = MovieSceneData::Default();
    data.AttachTo(m_graph);
    P().saveFiles.push_back(m_path);
    P().compressors.push_back(VideoCompressor::FullFrames);
    CMovieRecorder recorder(m_source);
    recorder.m_limits.diskBytes = 6000 + 4 * (8 + 400 * 300) + 1000;
    recorder.Record(25, 10, MovieAxis::AngleY);

    EXPECT_EQ(recorder.m_outcome, CMovieRecorder::Outcome::WriteFailed);
    EXPECT_EQ(recorder.m_nFramesWritten, 4);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"error writing video frame"});
    EXPECT_EQ(P().messages[0].icon, MessageIcon::None);
    // The plot stays at the angle the loop reached: 5 steps were taken.
    float angle = -15.0f;
    for (int i = 0; i < 5; ++i)
        angle = MovieTurn::Next(angle, MovieTurn::Step(10));
    EXPECT_EQ(m_graph.Scene().m_fAngleY, angle);
    auto probe = Check::Probe(m_path);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["nb_read_frames"], "4");
    std::string errors;
    EXPECT_TRUE(Check::DecodesCleanly(m_path, errors)) << errors;
}

// Every frame fits, but the disk fills while the file is completed: the last
// frame makes room for the indexes, and the recording says it failed.
TEST_F(MovieRecorderTest, ADiskThatFillsWhileTheFileIsCompletedIsAFailedWrite)
{
    MovieSceneData data = MovieSceneData::Default();
    data.AttachTo(m_graph);
    P().saveFiles.push_back(m_path);
    P().compressors.push_back(VideoCompressor::FullFrames);
    CMovieRecorder whole(m_source);
    whole.Record(25, 10, MovieAxis::AngleY);
    ASSERT_EQ(whole.m_outcome, CMovieRecorder::Outcome::Completed);
    ASSERT_EQ(whole.m_nFramesWritten, 10);
    const std::uint64_t completeSize = std::filesystem::file_size(m_path);

    P().saveFiles.push_back(m_path);
    P().compressors.push_back(VideoCompressor::FullFrames);
    CMovieRecorder filling(m_source);
    filling.m_limits.diskBytes = completeSize - 1;
    filling.Record(25, 10, MovieAxis::AngleY);

    EXPECT_EQ(filling.m_outcome, CMovieRecorder::Outcome::WriteFailed);
    EXPECT_EQ(filling.m_nFramesWritten, 9);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"error writing video frame"});
    auto probe = Check::Probe(m_path);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["nb_read_frames"], "9");
    std::string errors;
    EXPECT_TRUE(Check::DecodesCleanly(m_path, errors)) << errors;
}

TEST_F(MovieRecorderTest, CancelInTheProgressWindowEndsWithAPlayableFile)
{
    MovieSceneData data = MovieSceneData::Default();
    data.AttachTo(m_graph);
    m_graph.SetAngles(10.0f, -15.0f);
    P().saveFiles.push_back(m_path);
    P().compressors.push_back(VideoCompressor::Rle8);

    // Press Cancel once the progress window says three frames are done.
    P().cancelProgressAt = 3;

    CMovieRecorder recorder(m_source);
    recorder.Record(25, 40, MovieAxis::AngleX);
    P().cancelProgressAt.reset();

    ASSERT_EQ(P().progress.size(), 1u);
    const CScriptedPlatform::Progress& shown = P().progress[0];
    const std::string labelSeen = shown.label;
    EXPECT_EQ(shown.caption, "Make AVI");
    EXPECT_EQ(shown.maximum, 40);
    EXPECT_EQ(shown.values, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(shown.ended);
    EXPECT_EQ(recorder.m_outcome, CMovieRecorder::Outcome::Cancelled);
    EXPECT_EQ(recorder.m_nFramesWritten, 3);
    EXPECT_EQ(labelSeen, "frame 3 of 40");
    EXPECT_TRUE(P().messages.empty());
    // Axis 1 turns the X angle; Y stays.
    float angle = 10.0f;
    for (int i = 0; i < 3; ++i)
        angle = MovieTurn::Next(angle, MovieTurn::Step(40));
    EXPECT_EQ(m_graph.Scene().m_fAngleX, angle);
    EXPECT_EQ(m_graph.Scene().m_fAngleY, -15.0f);
    auto probe = Check::Probe(m_path);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["nb_read_frames"], "3");
    std::string errors;
    EXPECT_TRUE(Check::DecodesCleanly(m_path, errors)) << errors;
}

// The batch form's entry: the file and the compressor are given, so neither
// dialog is shown, and the messages go to the report instead of message boxes.
TEST_F(MovieRecorderTest, AGivenFileAndCompressorAreNotAskedFor)
{
    struct Row {
        const char* name;
        std::string path;
        CMovieRecorder::Outcome outcome;
        std::vector<std::string> reported;
    };
    const Row rows[] = {
        {"a new file", m_path, CMovieRecorder::Outcome::Completed, {}},
        {"a folder",
         m_dir.Path().string(),
         CMovieRecorder::Outcome::NotCreated,
         {"Got an error in ConstructVideo::Create: Is a directory"}},
    };
    MovieSceneData data = MovieSceneData::Default();
    data.AttachTo(m_graph);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> reported;
        CMovieRecorder recorder(m_source);
        recorder.m_bShowProgress = false;
        recorder.m_target = CMovieRecorder::Target{row.path, VideoCompressor::FullFrames};
        recorder.m_report = [&](const std::string& text) { reported.push_back(text); };
        recorder.Record(25, 10, MovieAxis::AngleY);

        EXPECT_EQ(recorder.m_outcome, row.outcome);
        EXPECT_EQ(recorder.m_strFile, row.path);
        EXPECT_EQ(reported, row.reported);
        EXPECT_TRUE(P().saveFilters.empty());
        EXPECT_TRUE(P().messages.empty());
        EXPECT_TRUE(P().progress.empty());
    }
    auto probe = Check::Probe(m_path);
    EXPECT_EQ(probe["codec_name"], "rawvideo");
    EXPECT_EQ(probe["nb_read_frames"], "10");
}

} // namespace
