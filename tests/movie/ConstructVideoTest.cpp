/*
 * Drives CConstructVideo from opening a file to closing it and looks at statuses, dialogs,
 * messages and the bytes left on disk. A movie starts with Create, which asks the scripted
 * platform for path and compressor, or with CreateAt, which is given both; then WriteFrame takes
 * the frames in order, and Close or Commit finishes the file. The dialog answers have to be queued
 * in m_platform before Create runs. The last test lets three writers meet on one path, one of them
 * on a thread of its own.
 */
#include "data/TempDir.h"
#include "movie/CConstructVideo.h"
#include "movie/MovieFileCheck.h"
#include "movie/MovieTestWriter.h"
#include "support/CScriptedPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using Status = CConstructVideo::Status;
using FrameStatus = CConstructVideo::FrameStatus;

// The files this process has open.
std::size_t OpenFileCount()
{
    std::size_t count = 0;
    // The iterator holds a descriptor of its own while it runs and is counted too. As it is in
    // both counts that a test compares, it cancels out.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A file left behind by a writer that wrote no frame is a complete AVI without frames.
void ExpectEmptyMovie(const std::string& path)
{
    const auto bytes = MovieFileCheck::ReadFile(path);
    // The last read below takes bytes 140 to 143. A failure here returns from the helper only, and
    // the calling test goes on.
    ASSERT_GE(bytes.size(), 144u);
    EXPECT_EQ(MovieFileCheck::FourCC(bytes, 0), "RIFF");
    EXPECT_EQ(MovieFileCheck::U32(bytes, 4) + 8u, bytes.size());
    EXPECT_EQ(MovieFileCheck::U32(bytes, 48), 0u);
    EXPECT_EQ(MovieFileCheck::U32(bytes, 140), 0u);
}

class ConstructVideoTest : public ::testing::Test {
protected:
    void SetUp() override { CPlatform::Install(&m_platform); }
    void TearDown() override { CPlatform::Install(nullptr); }

    CScriptedPlatform m_platform;
    TempDir m_dir;
};

// The rows fix the order of the steps in Create. A frame rate of 0 fails with the file already
// there but the compressor not asked for; a width of 0 or 24 bits a pixel fails after the
// compressor was chosen. So the order is save dialog, open file, frame rate, compressor, format.
TEST_F(ConstructVideoTest, CreateFollowsTheStepsAndLeavesNothingOpen)
{
    enum class PathKind { Cancel, NewFile, Folder, MissingFolder, UnderAFile };
    struct Row {
        const char* name;
        PathKind path;
        std::optional<VideoCompressor> compressor;
        int width;
        int bitCount;
        int fps;
        Status status;
        bool compressorAsked;
        bool message;
        // Whether anything exists at the path afterwards; for the folder row that is the folder
        // itself.
        bool fileAfter;
    };
    const Row rows[] = {
        {"save dialog cancelled", PathKind::Cancel, VideoCompressor::FullFrames, 4, 8, 25, Status::Cancelled,
         false, false, false},
        {"all steps succeed", PathKind::NewFile, VideoCompressor::Rle8, 4, 8, 25, Status::Ready, true, false,
         true},
        {"path is a folder", PathKind::Folder, VideoCompressor::FullFrames, 4, 8, 25, Status::CannotOpen,
         false, true, true},
        {"folder does not exist", PathKind::MissingFolder, VideoCompressor::FullFrames, 4, 8, 25,
         Status::CannotOpen, false, true, false},
        {"folder is a file", PathKind::UnderAFile, VideoCompressor::FullFrames, 4, 8, 25, Status::CannotOpen,
         false, true, false},
        {"no frame rate", PathKind::NewFile, VideoCompressor::FullFrames, 4, 8, 0, Status::BadFormat, false,
         true, true},
        {"compressor dialog cancelled", PathKind::NewFile, std::nullopt, 4, 8, 25,
         Status::CompressorCancelled, true, true, true},
        {"format refused: width 0", PathKind::NewFile, VideoCompressor::Rle8, 0, 8, 25, Status::BadFormat,
         true, true, true},
        {"format refused: 24 bits a pixel", PathKind::NewFile, VideoCompressor::FullFrames, 4, 24, 25,
         Status::BadFormat, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed as the platform is shared by the rows: a compressor nobody asked for stays queued
        // and would answer the next row.
        m_platform.messages.clear();
        m_platform.saveFiles.clear();
        m_platform.compressors.clear();
        m_platform.saveFilters.clear();

        std::string path = (m_dir.Path() / "movie.avi").string();
        // A movie left by the row before would make fileAfter wrong for a row that must create
        // none.
        std::filesystem::remove(path);
        switch (row.path) {
        case PathKind::Cancel:
            m_platform.saveFiles.push_back(std::nullopt);
            break;
        case PathKind::NewFile:
            m_platform.saveFiles.push_back(path);
            break;
        case PathKind::Folder:
            path = m_dir.Path().string();
            m_platform.saveFiles.push_back(path);
            break;
        case PathKind::MissingFolder:
            path = (m_dir.Path() / "no-such-folder" / "movie.avi").string();
            m_platform.saveFiles.push_back(path);
            break;
        case PathKind::UnderAFile:
            path = m_dir.Write("plain-file", "x") + "/movie.avi";
            m_platform.saveFiles.push_back(path);
            break;
        }
        // Queued in every row, so that a queue found empty after Create proves the dialog was
        // shown.
        m_platform.compressors.push_back(row.compressor);

        BitmapInfo256 header = MovieTestWriter::Header(row.width, 4);
        header.bmiHeader.biBitCount = std::uint16_t(row.bitCount);
        const std::size_t filesOpen = OpenFileCount();
        {
            // Lives in a block of its own, so that the destructor has run before the open files
            // are counted again and the file is checked.
            CConstructVideo video;
            EXPECT_EQ(video.Create(header, row.fps, row.width, 4), row.status);
            EXPECT_EQ(m_platform.saveFilters, std::vector<std::string>{"AVI Files (*.avi)|*.avi||"});
            EXPECT_EQ(m_platform.compressors.empty(), row.compressorAsked);
            // Only the RLE8 row is expected to succeed, hence the fixed numbers: 4 by 4 pixels at
            // one byte make 16.
            if (row.status == Status::Ready) {
                EXPECT_EQ(video.m_stream.rate, 25u);
                EXPECT_EQ(video.m_stream.suggestedBufferSize, 16u);
                EXPECT_EQ(video.m_stream.fccHandler, kHandlerRle8);
                EXPECT_EQ(video.m_compressor, VideoCompressor::Rle8);
            }
            // The path is kept also when a later step failed; it stays empty only if none was
            // chosen.
            EXPECT_EQ(video.m_strFile, row.path == PathKind::Cancel ? "" : path);
        }
        EXPECT_EQ(OpenFileCount(), filesOpen);
        if (row.message) {
            EXPECT_EQ(m_platform.MessageTexts(),
                      std::vector<std::string>{"Got an error in ConstructVideo::Create"});
            EXPECT_EQ(m_platform.messages[0].icon, MessageIcon::None);
        } else {
            EXPECT_TRUE(m_platform.messages.empty());
        }
        EXPECT_EQ(std::filesystem::exists(path), row.fileAfter);
        if (row.fileAfter && std::filesystem::is_regular_file(path))
            ExpectEmptyMovie(path);
    }
}

// The batch form names the file and the compressor: nothing is asked and
// nothing is said; the caller reports the status.
TEST_F(ConstructVideoTest, CreateAtAsksNothingAndSaysNothing)
{
    struct Row {
        const char* name;
        std::string path;
        int width;
        Status status;
    };
    const Row rows[] = {
        {"new file", (m_dir.Path() / "given.avi").string(), 4, Status::Ready},
        {"path is a folder", m_dir.Path().string(), 4, Status::CannotOpen},
        {"format refused", (m_dir.Path() / "refused.avi").string(), 0, Status::BadFormat},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BitmapInfo256 header = MovieTestWriter::Header(row.width, 4);
        CConstructVideo video;
        EXPECT_EQ(video.CreateAt(row.path, VideoCompressor::Rle8, header, 25, row.width, 4), row.status);
        EXPECT_EQ(video.m_strFile, row.path);
        EXPECT_TRUE(m_platform.saveFilters.empty());
        EXPECT_TRUE(m_platform.messages.empty());
        if (row.status == Status::Ready) {
            EXPECT_EQ(video.m_stream.fccHandler, kHandlerRle8);
            const auto pixels = MovieTestWriter::Frame(4, 4, 0);
            EXPECT_EQ(video.WriteFrame(0, pixels.data(), pixels.size()), FrameStatus::Written);
            const CConstructVideo::Completion done = video.Close();
            EXPECT_TRUE(done.complete);
            EXPECT_EQ(done.frames, 1u);
            EXPECT_EQ(MovieFileCheck::Probe(row.path)["nb_read_frames"], "1");
        }
    }
}

TEST_F(ConstructVideoTest, StreamDescriptionOfAFourHundredByThreeHundredMovie)
{
    m_platform.saveFiles.push_back((m_dir.Path() / "big.avi").string());
    m_platform.compressors.push_back(VideoCompressor::FullFrames);
    BitmapInfo256 header = MovieTestWriter::Header(400, 300);
    CConstructVideo video;
    ASSERT_EQ(video.Create(header, 25, 400, 300), Status::Ready);
    // 400 by 300 at one byte a pixel; 400 divides by 4, so rows need no padding and the size is
    // exactly 120000.
    EXPECT_EQ(video.m_stream.suggestedBufferSize, 120000u);
    EXPECT_EQ(video.m_stream.scale, 1u);
    EXPECT_EQ(video.m_stream.rate, 25u);
    EXPECT_EQ(video.m_stream.width, 400);
    EXPECT_EQ(video.m_stream.height, 300);
    EXPECT_EQ(video.m_stream.fccHandler, 0u);
    // The format block: the 40-byte header and 256 colours.
    EXPECT_EQ(video.m_stream.format.size(), 1064u);
}

TEST_F(ConstructVideoTest, FramesAreConsecutiveSamplesFromZero)
{
    const std::string path = (m_dir.Path() / "samples.avi").string();
    m_platform.saveFiles.push_back(path);
    m_platform.compressors.push_back(VideoCompressor::FullFrames);
    BitmapInfo256 header = MovieTestWriter::Header(4, 4);
    CConstructVideo video;
    const auto pixels = MovieTestWriter::Frame(4, 4, 0);
    EXPECT_EQ(video.WriteFrame(0, pixels.data(), 16), FrameStatus::Refused); // no file yet
    ASSERT_EQ(video.Create(header, 25, 4, 4), Status::Ready);
    struct Row {
        int sample;
        std::size_t bytes;
        FrameStatus expected;
    };
    // The rows share one video and build on each other. A refused frame must not move the count:
    // after sample 0 is written, the repeat and the frame of 15 bytes are turned down, and sample
    // 1 is still the next one taken.
    const Row rows[] = {
        {1, 16, FrameStatus::Refused},                                // frame 0 must come first
        {0, 16, FrameStatus::Written}, {0, 16, FrameStatus::Refused}, // no sample twice
        {1, 15, FrameStatus::Refused},                                // a frame is biSizeImage bytes
        {1, 16, FrameStatus::Written},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "sample " << row.sample << ", " << row.bytes << " bytes");
        EXPECT_EQ(video.WriteFrame(row.sample, pixels.data(), row.bytes), row.expected);
    }
    const CConstructVideo::Completion done = video.Close();
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(done.frames, 2u);
    // Sample 2 would be next in order, so the refusal comes from the closed file.
    EXPECT_EQ(video.WriteFrame(2, pixels.data(), 16), FrameStatus::Refused); // closed
    EXPECT_EQ(MovieFileCheck::Probe(path)["nb_read_frames"], "2");
}

// A movie written in place (Make AVI) holds its file under an exclusive lock
// until it is closed: another recording into the same file is refused without
// touching it, and a movie written whole (--movie) waits for it and then
// replaces it in one piece. No two writers' bytes ever mix in the file.
TEST_F(ConstructVideoTest, AMovieWrittenInPlaceNeverMixesWithAnotherWriter)
{
    const std::string path = (m_dir.Path() / "shared.avi").string();
    const BitmapInfo256 header = MovieTestWriter::Header(8, 4);
    // The returned frame is a temporary that lives until the end of the statement, long enough for
    // the data() pointers passed to WriteFrame; 8 by 4 pixels make the 32 bytes.
    const auto frame = [](int f) { return MovieTestWriter::Frame(8, 4, f); };

    CConstructVideo inPlace;
    ASSERT_EQ(inPlace.CreateAt(path, VideoCompressor::FullFrames, header, 25, 8, 4), Status::Ready);
    for (int f = 0; f < 2; ++f)
        ASSERT_EQ(inPlace.WriteFrame(f, frame(f).data(), 32), FrameStatus::Written);
    const auto writtenSoFar = MovieFileCheck::ReadFile(path);

    {
        CConstructVideo second;
        EXPECT_EQ(second.CreateAt(path, VideoCompressor::FullFrames, header, 25, 8, 4), Status::CannotOpen);
        // The lock is tried without waiting, so a second recording fails at once with this error,
        // and the bytes compared below stay as they were.
        EXPECT_EQ(second.Error(), std::strerror(EWOULDBLOCK));
    }
    EXPECT_EQ(MovieFileCheck::ReadFile(path), writtenSoFar);

    std::atomic<bool> committed{false};
    // Differs from the first movie in compressor and length, RLE8 with five frames against three
    // full frames, so the probe at the end tells which one is in the file. Commit blocks until the
    // first writer closes.
    std::thread whole([&] {
        CConstructVideo video;
        ASSERT_EQ(
            video.CreateAt(path, VideoCompressor::Rle8, header, 25, 8, 4, CConstructVideo::Writing::Whole),
            Status::Ready);
        for (int f = 0; f < 5; ++f)
            ASSERT_EQ(video.WriteFrame(f, frame(f).data(), 32), FrameStatus::Written);
        EXPECT_TRUE(video.Commit()) << video.Error();
        committed = true;
    });
    // Gives the thread time to write its frames and reach Commit, so that the flag is read while
    // it waits for the lock. From here to the join the checks are EXPECT: an ASSERT would return
    // with the thread still joinable, which ends the process.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(committed) << "the file was replaced while it was being recorded";
    EXPECT_EQ(inPlace.WriteFrame(2, frame(2).data(), 32), FrameStatus::Written);
    // Has to come before the join: closing releases the lock that Commit waits for, and joining
    // first would block forever.
    EXPECT_TRUE(inPlace.Close().complete);
    whole.join();
    EXPECT_TRUE(committed);

    auto probe = MovieFileCheck::Probe(path);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["codec_name"], "msrle");
    EXPECT_EQ(probe["nb_read_frames"], "5");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    // The finished movie is the only entry, so writing whole must leave no helper file beside it.
    EXPECT_EQ(names, std::vector<std::string>{"shared.avi"});
}

} // namespace
