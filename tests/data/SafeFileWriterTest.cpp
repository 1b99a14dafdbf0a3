#include "data/SafeFileWriter.h"

#include "SmallDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st.st_mode;
}

class SafeFileWriterTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }
    TempDir m_dir;
};

} // namespace

TEST_F(SafeFileWriterTest, ReplacesWholeKeepingPermissionsAndLinks)
{
    const std::string old = m_dir.Write("old.txt", "an older and longer text");
    ::chmod(old.c_str(), 0640);
    fs::create_directory(m_dir.Path() / "sub");
    const std::string linked = m_dir.Write("sub/linked.txt", "linked");
    fs::create_symlink("sub/linked.txt", m_dir.Path() / "link");       // relative, resolved from its folder
    fs::create_symlink(m_dir.Path() / "link", m_dir.Path() / "link2"); // a link to a link
    fs::create_symlink("sub/made.txt", m_dir.Path() / "dangling");     // names a file still to be made
    struct Row {
        const char* name;
        std::string path;
        std::string written; // the file that holds the bytes afterwards
    };
    const Row rows[] = {
        {"a new file", PathOf("new.txt"), PathOf("new.txt")},
        {"an older file", old, old},
        {"a link", PathOf("link"), linked},
        {"a link to a link", PathOf("link2"), linked},
        {"a link naming no file yet", PathOf("dangling"), PathOf("sub/made.txt")},
        {"an empty text", PathOf("empty.txt"), PathOf("empty.txt")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text =
            row.name == std::string("an empty text") ? "" : std::string("new ") + row.name;
        std::string error = "untouched";
        EXPECT_TRUE(SafeFileWriter::WriteFile(row.path, text, error)) << error;
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(ReadAll(row.written), text);
        EXPECT_TRUE(S_ISREG(ModeOf(row.written)));
    }
    EXPECT_EQ(ModeOf(old) & 07777, 0640u);
    EXPECT_TRUE(S_ISLNK(ModeOf(m_dir.Path() / "link")));
    EXPECT_TRUE(S_ISLNK(ModeOf(m_dir.Path() / "link2")));
    EXPECT_TRUE(S_ISLNK(ModeOf(m_dir.Path() / "dangling")));
    // No temporary file is left anywhere.
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::vector<std::string>{"dangling", "empty.txt", "link", "link2",
                                                               "new.txt", "old.txt", "sub"}));
    EXPECT_EQ(FilesIn(m_dir.Path() / "sub"), (std::vector<std::string>{"linked.txt", "made.txt"}));
}

// Streaming: many writes, then one commit; until the commit the target is the
// old file, and the bytes sit in a temporary file beside it.
TEST_F(SafeFileWriterTest, StreamsToATemporaryFileBesideTheTarget)
{
    const std::string target = m_dir.Write("t.csv", "old");
    SafeFileWriter writer;
    ASSERT_TRUE(writer.Begin(target));
    EXPECT_EQ(writer.WriteMode(), SafeFileWriter::Mode::Replace);
    EXPECT_EQ(fs::path(writer.WritePath()).parent_path(), m_dir.Path());
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string line = std::to_string(i) + ",255\n";
        ASSERT_TRUE(writer.Write(line));
        expected += line;
    }
    EXPECT_EQ(ReadAll(target), "old");
    const std::string temporary = writer.WritePath();
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_FALSE(fs::exists(temporary));

    // A writer that opens the file by name itself writes to WritePath().
    ASSERT_TRUE(writer.Begin(target));
    {
        std::ofstream byName(writer.WritePath(), std::ios::binary | std::ios::trunc);
        byName << "by name";
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadAll(target), "by name");

    // Cancelled, or dropped unfinished: the target stays, the temporary goes.
    ASSERT_TRUE(writer.Begin(target));
    ASSERT_TRUE(writer.Write("dropped"));
    writer.Cancel();
    {
        SafeFileWriter unfinished;
        ASSERT_TRUE(unfinished.Begin(target));
        ASSERT_TRUE(unfinished.Write("dropped"));
    }
    EXPECT_EQ(ReadAll(target), "by name");
    EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"t.csv"});
    EXPECT_FALSE(writer.Commit()); // nothing begun
}

// Failures give the system's reason, leave no file behind and the target as
// it was; targets that are not regular files are written in place, never
// replaced.
TEST_F(SafeFileWriterTest, FailuresSayTheSystemsReasonAndLeaveTheTarget)
{
    const std::string aFile = m_dir.Write("plain.txt", "old");
    fs::create_directory(m_dir.Path() / "folder");
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("loop", m_dir.Path() / "loop");
    struct Row {
        const char* name;
        std::string path;
        std::string reason; // empty: success
    };
    const Row rows[] = {
        {"a folder that does not exist", PathOf("missing/t.csv"), "No such file or directory"},
        {"a file as folder", aFile + "/t.csv", "Not a directory"},
        {"a folder as target", PathOf("folder"), "Is a directory"},
        {"a full device, written in place", "/dev/full", "No space left on device"},
        {"a FIFO nobody reads: no waiting", fifo, "No such device or address"},
        {"a link to itself", PathOf("loop"), "Too many levels of symbolic links"},
        {"no name", "", "No such file or directory"},
        {"the null device, written in place", "/dev/null", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        EXPECT_EQ(SafeFileWriter::WriteFile(row.path, std::string(100000, 'x'), error), row.reason.empty());
        EXPECT_EQ(error, row.reason);
    }
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(ReadAll(aFile), "old");
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::vector<std::string>{"fifo", "folder", "loop", "plain.txt"}));
    EXPECT_TRUE(FilesIn(m_dir.Path() / "folder").empty());

    // A failed writer refuses to go on.
    SafeFileWriter writer;
    EXPECT_FALSE(writer.Begin("/dev/full") && writer.Write("x") && writer.Commit());
    EXPECT_FALSE(writer.Write("more"));
    EXPECT_FALSE(writer.Commit());
}

TEST_F(SafeFileWriterTest, AFullDiskLeavesTheOldFileAndNoTemporary)
{
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    const fs::path target = disk.Path() / "picture.png";
    {
        std::ofstream(target, std::ios::binary) << "the old picture";
    }
    std::string error;
    EXPECT_FALSE(SafeFileWriter::WriteFile(target.string(), std::string(200 * 1024, 'p'), error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(ReadAll(target), "the old picture");
    EXPECT_EQ(FilesIn(disk.Path()), std::vector<std::string>{"picture.png"});
    // What fits is written.
    EXPECT_TRUE(SafeFileWriter::WriteFile(target.string(), std::string(16 * 1024, 'p'), error)) << error;
    EXPECT_EQ(fs::file_size(target), 16u * 1024u);
}

// A folder that may not be written holding a file that may: the file is
// written in place and cut to the new length. Run in a child that drops the
// superuser's rights, which folder permissions would not hold back.
TEST_F(SafeFileWriterTest, AFileInALockedFolderIsWrittenInPlace)
{
    const fs::path folder = m_dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string file = (folder / "Kordane.conf").string();
    const std::string other = (folder / "other.conf").string();
    {
        std::ofstream(file, std::ios::binary) << "an older, longer text";
    }
    {
        std::ofstream(other, std::ios::binary) << "other";
    }
    ::chmod(file.c_str(), 0666);
    ::chmod(other.c_str(), 0444);
    ::chmod(m_dir.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        SafeFileWriter writer;
        if (!writer.Begin(file) || writer.WriteMode() != SafeFileWriter::Mode::InPlace)
            ::_exit(11);
        if (!writer.Write("new") || !writer.Commit())
            ::_exit(12);
        std::string error;
        if (SafeFileWriter::WriteFile(other, "x", error) || error != "Permission denied")
            ::_exit(13);
        if (SafeFileWriter::WriteFile((folder / "new.conf").string(), "x", error) ||
            error != "Permission denied")
            ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(file), "new");
    EXPECT_EQ(ReadAll(other), "other");
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Kordane.conf", "other.conf"}));
}

// A FIFO that someone reads is written in place, all of it, and stays a FIFO.
TEST_F(SafeFileWriterTest, AFifoWithAReaderGetsEveryByte)
{
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    std::string text(300000, '\0'); // more than the pipe holds: the writer waits for the reader
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 26);
    std::string error;
    bool written = false;
    std::thread writer([&] { written = SafeFileWriter::WriteFile(fifo, text, error); });
    std::string got;
    char chunk[8192];
    // Until the writer has opened its end, a read finds no writer and returns 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(reader, chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, std::size_t(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    ::close(reader);
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(got, text);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"fifo"});
}

// Only a movie waits for the lock a movie being recorded holds on its file:
// a lock another program holds on a table or a picture never stops a save.
TEST_F(SafeFileWriterTest, AnOrdinarySaveDoesNotWaitForAnotherProgramsLock)
{
    const std::string path = PathOf("table.csv");
    std::ofstream(path) << "old\n";
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto save = std::async(std::launch::async, [&] {
        std::string error;
        return SafeFileWriter::WriteFile(path, "new\n", error);
    });
    const bool done = save.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::close(held); // lets a waiting save end, so a failure cannot hang the test
    EXPECT_TRUE(done) << "the save waited for the lock";
    EXPECT_TRUE(save.get());
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new\n");
}
