#include "data/TempDir.h"
#include "movie/AviFileHooks.h"
#include "movie/CConstructVideo.h"
#include "movie/MovieFileCheck.h"
#include "movie/MovieTestWriter.h"
#include "platform/CScriptedPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using Calls = std::vector<std::string>;

const Calls kCreateCalls = {
    "AVIFileInit",       "AVIFileOpenW", "AVIFileCreateStreamW", "AVISaveOptions", "AVIMakeCompressedStream",
    "AVIStreamSetFormat"};

Calls Prefix(std::size_t n)
{
    return Calls(kCreateCalls.begin(), kCreateCalls.begin() + std::ptrdiff_t(n));
}

Calls Plus(Calls calls, std::initializer_list<const char*> more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

class ConstructVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlatform::Install(&m_platform);
        AviFileHooks::Install(&m_hooks);
    }
    void TearDown() override { AviFileHooks::Install(nullptr); }

    CScriptedPlatform m_platform;
    AviFileHooks m_hooks;
    TempDir m_dir;
};

TEST_F(ConstructVideoTest, CreateFollowsTheStepsAndReleasesInReverse)
{
    enum class PathKind { Cancel, NewFile, Folder, MissingFolder, UnderAFile };
    struct Row {
        const char* name;
        PathKind path;
        std::optional<VideoCompressor> compressor;
        const char* failingCall;
        int width;
        bool created;
        bool message;
        bool fileAfter;
        Calls calls; // during Create, then in the destructor
    };
    const Row rows[] = {
        {"save dialog cancelled",
         PathKind::Cancel,
         VideoCompressor::FullFrames,
         "",
         4,
         false,
         false,
         false,
         {}},
        {"all steps succeed", PathKind::NewFile, VideoCompressor::Rle8, "", 4, true, false, true,
         Plus(kCreateCalls, {"AVIStreamRelease", "AVIStreamRelease", "AVIFileRelease", "AVIFileExit"})},
        {"path is a folder", PathKind::Folder, VideoCompressor::FullFrames, "", 4, false, true, true,
         Plus(Prefix(2), {"AVIFileExit"})},
        {"folder does not exist", PathKind::MissingFolder, VideoCompressor::FullFrames, "", 4, false, true,
         false, Plus(Prefix(2), {"AVIFileExit"})},
        {"folder is a file", PathKind::UnderAFile, VideoCompressor::FullFrames, "", 4, false, true, false,
         Plus(Prefix(2), {"AVIFileExit"})},
        {"stream cannot be created", PathKind::NewFile, VideoCompressor::FullFrames, "AVIFileCreateStreamW",
         4, false, true, true, Plus(Prefix(3), {"AVIFileRelease", "AVIFileExit"})},
        {"compressor dialog cancelled", PathKind::NewFile, std::nullopt, "", 4, false, true, true,
         Plus(Prefix(4), {"AVIStreamRelease", "AVIFileRelease", "AVIFileExit"})},
        {"compressed stream cannot be made", PathKind::NewFile, VideoCompressor::Rle8,
         "AVIMakeCompressedStream", 4, false, true, true,
         Plus(Prefix(5), {"AVIStreamRelease", "AVIFileRelease", "AVIFileExit"})},
        {"format refused: width 0", PathKind::NewFile, VideoCompressor::Rle8, "", 0, false, true, true,
         Plus(kCreateCalls, {"AVIStreamRelease", "AVIStreamRelease", "AVIFileRelease", "AVIFileExit"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_hooks = AviFileHooks{};
        m_hooks.failingCall = row.failingCall;
        m_platform.messages.clear();
        m_platform.saveFiles.clear();
        m_platform.compressors.clear();
        m_platform.saveFilters.clear();

        std::string path = (m_dir.Path() / "movie.avi").string();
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
        m_platform.compressors.push_back(row.compressor);

        BitmapInfo256 header = MovieTestWriter::Header(row.width, 4);
        {
            CConstructVideo video;
            EXPECT_EQ(video.Create(&header.bmiHeader, 25, row.width, 4), row.created);
            EXPECT_EQ(m_platform.saveFilters, std::vector<std::string>{"AVI Files (*.avi)|*.avi||"});
            if (row.created) {
                EXPECT_EQ(video.m_streamInfo.fccType, streamtypeVIDEO);
                EXPECT_EQ(video.m_streamInfo.dwRate, 25u);
                EXPECT_EQ(video.m_streamInfo.dwSuggestedBufferSize, 16u);
                EXPECT_EQ(video.m_compressOptions.fccHandler, kHandlerRle8);
                EXPECT_EQ(video.m_pOptionList[0], &video.m_compressOptions);
            }
        }
        EXPECT_EQ(m_hooks.calls, row.calls);
        EXPECT_EQ(AviFileService::InitCount(), 0);
        EXPECT_EQ(m_hooks.openFiles, 0);
        if (row.message) {
            EXPECT_EQ(m_platform.MessageTexts(),
                      std::vector<std::string>{"Got an error in ConstructVideo::Create"});
            EXPECT_EQ(m_platform.messages[0].icon, MessageIcon::None);
        } else {
            EXPECT_TRUE(m_platform.messages.empty());
        }
        EXPECT_EQ(std::filesystem::exists(path), row.fileAfter);
        if (row.fileAfter && std::filesystem::is_regular_file(path)) {
            // Any file left behind is a complete AVI with no frames.
            const auto bytes = MovieFileCheck::ReadFile(path);
            EXPECT_EQ(MovieFileCheck::FourCC(bytes, 0), "RIFF");
            EXPECT_EQ(MovieFileCheck::U32(bytes, 4) + 8u, bytes.size());
            EXPECT_EQ(MovieFileCheck::U32(bytes, 48), 0u);
            EXPECT_EQ(MovieFileCheck::U32(bytes, 140), 0u);
        }
    }
}

TEST_F(ConstructVideoTest, StreamDescriptionOfAFourHundredByThreeHundredMovie)
{
    m_platform.saveFiles.push_back((m_dir.Path() / "big.avi").string());
    m_platform.compressors.push_back(VideoCompressor::FullFrames);
    BitmapInfo256 header = MovieTestWriter::Header(400, 300);
    CConstructVideo video;
    ASSERT_TRUE(video.Create(&header.bmiHeader, 25, 400, 300));
    EXPECT_EQ(video.m_streamInfo.dwSuggestedBufferSize, 120000u);
    EXPECT_EQ(video.m_streamInfo.dwScale, 1u);
    EXPECT_EQ(video.m_streamInfo.dwRate, 25u);
    EXPECT_EQ(video.m_streamInfo.rcFrame.left, 0);
    EXPECT_EQ(video.m_streamInfo.rcFrame.top, 0);
    EXPECT_EQ(video.m_streamInfo.rcFrame.right, 400);
    EXPECT_EQ(video.m_streamInfo.rcFrame.bottom, 300);
    EXPECT_EQ(video.m_streamInfo.fccHandler, 0u);
    EXPECT_EQ(video.m_streamInfo.dwLength, 0u);
    EXPECT_EQ(video.m_streamInfo.dwQuality, 0u);
}

TEST_F(ConstructVideoTest, FramesAreConsecutiveSamplesFromZero)
{
    const std::string path = (m_dir.Path() / "samples.avi").string();
    m_platform.saveFiles.push_back(path);
    m_platform.compressors.push_back(VideoCompressor::FullFrames);
    BitmapInfo256 header = MovieTestWriter::Header(4, 4);
    CConstructVideo video;
    ASSERT_TRUE(video.Create(&header.bmiHeader, 25, 4, 4));
    const auto pixels = MovieTestWriter::Frame(4, 4, 0);
    struct Row {
        int sample;
        int bytes;
        HRESULT expected;
    };
    const Row rows[] = {
        {1, 16, AVIERR_BADPARAM},                           // frame 0 must come first
        {0, 16, AVIERR_OK},       {0, 16, AVIERR_BADPARAM}, // no sample twice
        {1, 15, AVIERR_BADPARAM},                           // a frame is biSizeImage bytes
        {1, 16, AVIERR_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "sample " << row.sample << ", " << row.bytes << " bytes");
        EXPECT_EQ(AVIStreamWrite(video.m_pCompressedStream, row.sample, 1, pixels.data(), row.bytes,
                                 AVIIF_KEYFRAME, nullptr, nullptr),
                  row.expected);
    }
}

} // namespace
