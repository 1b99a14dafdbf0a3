// kordane --movie: the batch recording, run in this process and once through
// the program itself.
#include "batch/CMovieCommand.h"
#include "data/TempDir.h"
#include "movie/MovieFileCheck.h"
#include "support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using Check = MovieFileCheck;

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
        {"defaults but small", {"--size", "162x120", "--frames", "10"}, "msrle", 10, 25, 160, 120},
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
    std::ostringstream err;
    EXPECT_EQ(CMovieCommand::Run({m_dir.Path().string(), "--frames", "10"}, err), 1);
    EXPECT_EQ(err.str(), "kordane: " + m_dir.Path().string() + ": Got an error in ConstructVideo::Create\n");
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

} // namespace
