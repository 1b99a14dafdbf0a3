// The movie file as written by CConstructVideo over AviWriter, read back byte
// by byte and by ffprobe/ffmpeg.
#include "data/TempDir.h"
#include "movie/MovieFileCheck.h"
#include "movie/MovieTestWriter.h"
#include "support/CScriptedPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Check = MovieFileCheck;

// Gives each test a scripted platform, its own temporary folder and writer limits that start at
// their defaults. The platform is taken out again in TearDown, before the members are destroyed,
// so the installed pointer never outlives m_platform.
class AviFileTest : public ::testing::Test {
protected:
    void SetUp() override { CPlatform::Install(&m_platform); }
    void TearDown() override { CPlatform::Install(nullptr); }

    std::string PathOf(const char* name) const { return (m_dir.Path() / name).string(); }

    CScriptedPlatform m_platform;
    AviWriterLimits m_limits; // of every file written
    TempDir m_dir;
};

// One expected value at a fixed offset of the file. The size picks the reader used for the
// comparison; with size 0 the fourcc text is compared and must be given, as its default is null.
struct Field {
    std::size_t offset;
    const char* name;
    int size;            // 1, 2, 4 or 8 bytes; 0 for a four-character code
    std::uint64_t value; // unused for four-character codes
    const char* fourcc = nullptr;
};

// Pins the layout of a very small movie. A 4 by 4 frame at 8 bits a pixel takes 16 bytes, so both
// frames, their chunk headers and the three indexes (indx, ix00, idx1) stand at offsets that can
// be worked out by hand.
TEST_F(AviFileTest, TwoFrameFourByFourMovieHasTheseHeaderAndIndexBytes)
{
    const std::string path = PathOf("two.avi");
    const auto result = MovieTestWriter::Write(m_platform, path, 4, 4, 2, 25, false);
    ASSERT_TRUE(result.created);
    ASSERT_EQ(result.framesWritten, 2);
    const auto bytes = Check::ReadFile(path);
    // Has to hold before the table is read: the last field takes bytes 5776 to 5779, and the
    // lookups below rely on the file reaching that far.
    ASSERT_EQ(bytes.size(), 5780u);

    // The offsets and sizes have to agree, since a size counts the bytes after its own field. The
    // hdrl list ends at 20 + 5612 = 5632, where the movi list starts; that one ends at 5640 + 100
    // = 5740, where idx1 starts; idx1 ends at 5748 + 32 = 5780, the end of the file. A header that
    // grows therefore moves the offsets behind it and changes the sizes of the lists around it.
    const Field fields[] = {
        {0, "RIFF", 0, 0, "RIFF"},
        {4, "RIFF size", 4, 5772},
        {8, "form", 0, 0, "AVI "},
        {12, "hdrl LIST", 0, 0, "LIST"},
        {16, "hdrl size", 4, 5612},
        {20, "hdrl", 0, 0, "hdrl"},
        {24, "avih", 0, 0, "avih"},
        {28, "avih size", 4, 56},
        {32, "microseconds per frame", 4, 40000},
        {36, "max bytes per second", 4, 16 * 25},
        {44, "flags: has index", 4, 0x10},
        {48, "total frames", 4, 2},
        {52, "initial frames", 4, 0},
        {56, "streams", 4, 1},
        {60, "suggested buffer", 4, 16},
        {64, "width", 4, 4},
        {68, "height", 4, 4},
        {88, "strl LIST", 0, 0, "LIST"},
        {92, "strl size", 4, 5268},
        {96, "strl", 0, 0, "strl"},
        {100, "strh", 0, 0, "strh"},
        {104, "strh size", 4, 56},
        {108, "fccType", 0, 0, "vids"},
        {112, "fccHandler", 4, 0},
        {116, "stream flags", 4, 0},
        {124, "stream initial frames", 4, 0},
        {128, "scale", 4, 1},
        {132, "rate", 4, 25},
        {136, "start", 4, 0},
        {140, "length", 4, 2},
        {144, "stream suggested buffer (biSizeImage)", 4, 16},
        {148, "quality", 4, 0},
        {152, "sample size", 4, 0},
        {156, "frame left", 2, 0},
        {158, "frame top", 2, 0},
        {160, "frame right", 2, 4},
        {162, "frame bottom", 2, 4},
        {164, "strf", 0, 0, "strf"},
        {168, "format block size", 4, 1064},
        {172, "biSize", 4, 40},
        {176, "biWidth", 4, 4},
        {180, "biHeight", 4, 4},
        {184, "biPlanes", 2, 1},
        {186, "biBitCount", 2, 8},
        {188, "biCompression", 4, 0},
        {192, "biSizeImage", 4, 16},
        {204, "biClrUsed", 4, 256},
        {212 + 4 * 9, "colour 9", 4, 0x003FF609}, // blue 9, green 246, red 63
        {1236, "indx", 0, 0, "indx"},
        {1240, "indx size", 4, 24 + 16 * 256},
        {1244, "longs per entry", 2, 4},
        {1247, "index type: index of indexes", 1, 0},
        {1248, "super index entries", 4, 1},
        {1252, "super index chunk id", 0, 0, "00db"},
        {1268, "ix00 position", 8, 5692},
        {1276, "ix00 size", 4, 48},
        {1280, "ix00 frames", 4, 2},
        {5364, "odml LIST", 0, 0, "LIST"},
        {5368, "odml size", 4, 260},
        {5372, "odml", 0, 0, "odml"},
        {5376, "dmlh", 0, 0, "dmlh"},
        {5380, "dmlh size", 4, 248},
        {5384, "dmlh total frames", 4, 2},
        {5632, "movi LIST", 0, 0, "LIST"},
        {5636, "movi size", 4, 100},
        {5640, "movi", 0, 0, "movi"},
        {5644, "frame 0", 0, 0, "00db"},
        {5648, "frame 0 size", 4, 16},
        {5668, "frame 1", 0, 0, "00db"},
        {5672, "frame 1 size", 4, 16},
        {5692, "ix00", 0, 0, "ix00"},
        {5696, "ix00 size", 4, 40},
        {5700, "ix00 longs per entry", 2, 2},
        {5703, "ix00 index type: index of chunks", 1, 1},
        {5704, "ix00 entries", 4, 2},
        {5708, "ix00 chunk id", 0, 0, "00db"},
        {5712, "ix00 base offset (movi LIST)", 8, 5632},
        {5724, "ix00 frame 0 data offset", 4, 20},
        {5728, "ix00 frame 0 size, key frame", 4, 16},
        {5732, "ix00 frame 1 data offset", 4, 44},
        {5736, "ix00 frame 1 size, key frame", 4, 16},
        {5740, "idx1", 0, 0, "idx1"},
        {5744, "idx1 size", 4, 32},
        {5748, "idx1 frame 0 id", 0, 0, "00db"},
        {5752, "idx1 frame 0 flags: key frame", 4, 0x10},
        {5756, "idx1 frame 0 offset from movi", 4, 4},
        {5760, "idx1 frame 0 size", 4, 16},
        {5764, "idx1 frame 1 id", 0, 0, "00db"},
        {5768, "idx1 frame 1 flags: key frame", 4, 0x10},
        {5772, "idx1 frame 1 offset from movi", 4, 28},
        {5776, "idx1 frame 1 size", 4, 16},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(::testing::Message() << f.name << " at " << f.offset);
        switch (f.size) {
        case 0:
            EXPECT_EQ(Check::FourCC(bytes, f.offset), f.fourcc);
            break;
        case 1:
            EXPECT_EQ(bytes[f.offset], f.value);
            break;
        case 2:
            EXPECT_EQ(Check::U16(bytes, f.offset), f.value);
            break;
        case 4:
            EXPECT_EQ(Check::U32(bytes, f.offset), f.value);
            break;
        case 8:
            EXPECT_EQ(Check::U64(bytes, f.offset), f.value);
            break;
        }
    }
    // The frames' pixels stand as written, bottom row first.
    const auto frame1 = MovieTestWriter::Frame(4, 4, 1);
    // Frame 1 has its chunk header at 5668 and its pixels eight bytes later, at 5676. Both indexes
    // lead there by different ways: ix00 adds 44 to the start of the movi LIST at 5632 and gets
    // the pixels, idx1 adds 28 to the word movi at 5640 and gets the chunk header. std::equal
    // checks no end for the second range; the asserted file size covers the 16 bytes.
    EXPECT_TRUE(std::equal(frame1.begin(), frame1.end(), bytes.begin() + 5676));
}

// Has ffprobe and ffmpeg judge the files, so that a mistake shared by the writer and the byte
// checks above would show here. Every row is written with known dimensions, frame count and rate,
// and the tools have to report the same.
TEST_F(AviFileTest, IndependentToolsReadWhatWasAsked)
{
    struct Row {
        const char* name;
        int width, height, frames, fps;
        bool rle8;
        const char* codec;
    };
    const Row rows[] = {
        {"uncompressed 25 fps", 64, 48, 12, 25, false, "rawvideo"},
        {"RLE8 4 fps", 400, 300, 10, 4, true, "msrle"},
        {"RLE8 60 fps odd height", 36, 17, 7, 60, true, "msrle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = PathOf("probe.avi");
        const auto result =
            MovieTestWriter::Write(m_platform, path, row.width, row.height, row.frames, row.fps, row.rle8);
        ASSERT_TRUE(result.created);
        ASSERT_EQ(result.framesWritten, row.frames);
        auto probe = Check::Probe(path);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["format_name"], "avi");
        EXPECT_EQ(probe["codec_name"], row.codec);
        EXPECT_EQ(probe["width"], std::to_string(row.width));
        EXPECT_EQ(probe["height"], std::to_string(row.height));
        EXPECT_EQ(probe["r_frame_rate"], std::to_string(row.fps) + "/1");
        // ffprobe counts these frames by reading them, so the number doesn't come from the header
        // the writer filled in.
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(row.frames));
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(path, errors)) << errors;
        EXPECT_EQ(Check::DecodeFrameRgb(path, 0), MovieTestWriter::ExpectedRgb(row.width, row.height, 0));
        EXPECT_EQ(Check::DecodeFrameRgb(path, row.frames - 1),
                  MovieTestWriter::ExpectedRgb(row.width, row.height, row.frames - 1));
    }
}

// Past the RIFF limit the movie goes on in AVIX chunks listed in the super
// index; the limit is shrunk so that a small movie crosses it several times.
TEST_F(AviFileTest, MoviePastTheRiffLimitContinuesInOpenDmlChunks)
{
    for (const bool rle8 : {false, true}) {
        SCOPED_TRACE(rle8 ? "RLE8" : "uncompressed");
        // A frame of 64 by 48 pixels takes 3072 bytes and an 8-byte chunk header. Sixty
        // uncompressed ones make 184800 bytes, which needs at least four RIFF chunks of 60000.
        // RLE8 frames can be smaller, so their limit is lower.
        m_limits.riffBytes = rle8 ? 40000 : 60000;
        const std::string path = PathOf("long.avi");
        const int frames = 60;
        const auto result = MovieTestWriter::Write(m_platform, path, 64, 48, frames, 25, rle8, m_limits);
        ASSERT_TRUE(result.created);
        ASSERT_EQ(result.framesWritten, frames);

        const auto bytes = Check::ReadFile(path);
        std::vector<std::size_t> riffs;
        // Steps from one top-level chunk to the next by its stored size. The 12 bytes asked for
        // are the id, the size and the form type, so the reads here and at riffs[i] + 8 stay
        // inside the file.
        for (std::size_t at = 0; at + 12 <= bytes.size(); at += 8 + Check::U32(bytes, at + 4)) {
            ASSERT_EQ(Check::FourCC(bytes, at), "RIFF");
            // The stored size leaves out the id and the size field, so 8 is added to get the whole
            // chunk that the limit applies to.
            EXPECT_LE(Check::U32(bytes, at + 4) + 8u, m_limits.riffBytes);
            riffs.push_back(at);
        }
        ASSERT_GE(riffs.size(), 3u);
        EXPECT_EQ(Check::FourCC(bytes, 8), "AVI ");
        for (std::size_t i = 1; i < riffs.size(); ++i)
            EXPECT_EQ(Check::FourCC(bytes, riffs[i] + 8), "AVIX");
        EXPECT_EQ(Check::U32(bytes, 1248), riffs.size());         // super index entries
        EXPECT_EQ(Check::U32(bytes, 140), std::uint32_t(frames)); // stream length: all frames
        EXPECT_LT(Check::U32(bytes, 48), std::uint32_t(frames));  // main header: the first RIFF's

        auto probe = Check::Probe(path);
        EXPECT_EQ(probe["error"], "");
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(frames));
        std::string errors;
        EXPECT_TRUE(Check::DecodesCleanly(path, errors)) << errors;
        EXPECT_EQ(Check::DecodeFrameRgb(path, frames - 1), MovieTestWriter::ExpectedRgb(64, 48, frames - 1));
    }
}

// When the super index is full the next frame fails like any failed write:
// the file keeps the frames so far, complete and playable.
TEST_F(AviFileTest, FullSuperIndexFailsTheFrameAndKeepsAPlayableFile)
{
    // Two RIFF chunks of 40000 bytes hold at most 80000 / 3080, so 25 frames, well under the 60
    // asked for. The first chunk alone has room for about 11 after its headers, so the count must
    // still pass 10.
    m_limits.riffBytes = 40000;
    m_limits.superIndexEntries = 2;
    const std::string path = PathOf("capped.avi");
    const auto result = MovieTestWriter::Write(m_platform, path, 64, 48, 60, 25, false, m_limits);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(result.lastStatus, CConstructVideo::FrameStatus::Failed);
    EXPECT_GT(result.framesWritten, 10);
    EXPECT_LT(result.framesWritten, 60);
    auto probe = Check::Probe(path);
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(result.framesWritten));
    std::string errors;
    EXPECT_TRUE(Check::DecodesCleanly(path, errors)) << errors;
}

// A full medium, simulated by capping the room the writer may fill: the
// write that does not fit fails, and the file is still complete with the
// frames before it (a frame may give way to the index it needs).
TEST_F(AviFileTest, FullDiskFailsTheFrameAndKeepsTheFramesSoFar)
{
    struct Row {
        const char* name;
        std::uint64_t diskBytes;
        bool rle8;
        // Bounds for the frames the file holds at the end. A negative minimum stands for a file of
        // zero bytes, while 0 stands for a file with complete headers and no frame.
        int minFrames;
        int maxFrames;
    };
    // The sums follow the file's layout: 5632 bytes of headers, 12 for the start of the movi list,
    // then 8 + 3072 a frame. In the first row 556 bytes remain after five frames, enough for their
    // indexes (72 bytes of ix00 and 88 of idx1) but not for a sixth frame. In the third the frame
    // fits, but the 10 bytes left can't take its index.
    const Row rows[] = {
        {"room for 5 frames and their index", 5632 + 12 + 5 * (8 + 3072) + 48 + 8 + 100 + 400, false, 5, 5},
        {"room ends in the middle of a frame", 5632 + 12 + 7 * (8 + 3072) + 1500, false, 6, 7},
        {"no room for even one frame's index", 5632 + 12 + 8 + 3072 + 10, false, 0, 0},
        {"RLE8 frames", 5632 + 12 + 20000, true, 1, 40},
        {"no room for the headers: an empty file, not a torn one", 3000, false, -1, -1},
        {"headers fit, the frame list's start does not: an empty file", 5632 + 6, false, -1, -1},
        {"headers fill the room exactly: an empty file", 5632, true, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row writes over the same file, so the empty-file rows also show that nothing of
        // the longer file before them stays behind.
        m_limits.diskBytes = row.diskBytes;
        const std::string path = PathOf("full.avi");
        const auto result = MovieTestWriter::Write(m_platform, path, 64, 48, 40, 25, row.rle8, m_limits);
        ASSERT_TRUE(result.created);
        EXPECT_EQ(result.lastStatus, CConstructVideo::FrameStatus::Failed);
        EXPECT_LE(std::filesystem::file_size(path), row.diskBytes);
        // Has to leave the row here: an empty file has no header to read at offsets 4 and 140.
        if (row.minFrames < 0) {
            EXPECT_EQ(std::filesystem::file_size(path), 0u);
            EXPECT_EQ(result.completion.frames, 0u);
            continue;
        }

        const auto bytes = Check::ReadFile(path);
        EXPECT_EQ(Check::U32(bytes, 4) + 8u, bytes.size()); // RIFF size
        const std::uint32_t frames = Check::U32(bytes, 140);
        EXPECT_EQ(result.completion.frames, frames); // the writer says what the file holds
        EXPECT_GE(int(frames), row.minFrames);
        EXPECT_LE(int(frames), row.maxFrames);
        EXPECT_LE(int(frames), result.framesWritten);
        if (frames > 0) {
            auto probe = Check::Probe(path);
            EXPECT_EQ(probe["error"], "");
            EXPECT_EQ(probe["nb_read_frames"], std::to_string(frames));
            std::string errors;
            EXPECT_TRUE(Check::DecodesCleanly(path, errors)) << errors;
        }
    }
}

} // namespace
