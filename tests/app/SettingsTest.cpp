/*
 * Checks how CSettings finds, writes and reads its ini file, how it keeps the recent files, and
 * how FitWindowPlace moves a saved window rectangle onto a screen. The SettingsTest fixture
 * redirects XDG_CONFIG_HOME and HOME into a temporary folder, so a default-constructed CSettings
 * works on a file there and not on the user's own. Many tests save with one object and load with a
 * second, since only a fresh object shows what reached the disk. Others write the bytes by hand
 * and check which values survive the load. The window place test needs neither files nor
 * environment and stands outside the fixture.
 */
#include "app/CSettings.h"

#include "data/FifoRescuer.h"
#include "data/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// gtest shows an entry as its caption.
void PrintTo(const CSettings::RecentFile& entry, std::ostream* out)
{
    *out << '"' << entry.Caption() << '"';
}

namespace {

// The paths of the recent files, in order.
std::vector<std::string> Paths(const std::vector<CSettings::RecentFile>& recent)
{
    // The chosen table is dropped here; tests that care about it compare whole entries instead.
    std::vector<std::string> paths;
    for (const CSettings::RecentFile& entry : recent)
        paths.push_back(entry.path);
    return paths;
}

// Runs a test with XDG_CONFIG_HOME and HOME pointing into a fresh folder.
class SettingsTest : public testing::Test {
protected:
    // The old values are saved before setenv overwrites them, or TearDown would restore the test's
    // own paths.
    void SetUp() override
    {
        SaveVariable("XDG_CONFIG_HOME", m_oldXdg, m_hadXdg);
        SaveVariable("HOME", m_oldHome, m_hadHome);
        ::setenv("XDG_CONFIG_HOME", (m_dir.Path() / "config").c_str(), 1);
        ::setenv("HOME", (m_dir.Path() / "home").c_str(), 1);
    }
    // gtest runs this even after a failed ASSERT in the test body, so later tests in the same
    // process get the real environment back.
    void TearDown() override
    {
        RestoreVariable("XDG_CONFIG_HOME", m_oldXdg, m_hadXdg);
        RestoreVariable("HOME", m_oldHome, m_hadHome);
    }
    static void SaveVariable(const char* name, std::string& value, bool& had)
    {
        // The text is copied because the pointer from getenv may become invalid at the next setenv
        // of that name. The flag tells an unset variable from an empty one.
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = had ? v : "";
    }
    static void RestoreVariable(const char* name, const std::string& value, bool had)
    {
        // A variable that was unset is unset again; setting it to "" would leave it present but
        // empty.
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Built from m_dir and not from the environment, so it stays the same when a test changes
    // XDG_CONFIG_HOME. It matches the default path only while that variable has the value from
    // SetUp.
    std::string ConfigFile() const { return (m_dir.Path() / "config/Kordane/Kordane.conf").string(); }

    TempDir m_dir;
    std::string m_oldXdg, m_oldHome;
    bool m_hadXdg = false, m_hadHome = false;
};

// A null QRect has width and height 0, which here stands for no saved window place.
void ExpectDefaults(const CSettings& settings)
{
    EXPECT_TRUE(settings.m_windowGeometry.isNull());
    EXPECT_TRUE(settings.m_lastFolders.empty());
    EXPECT_TRUE(settings.m_recentFiles.empty());
    EXPECT_FALSE(settings.m_showColumnNames);
    EXPECT_FALSE(settings.m_showColourLegend);
}

} // namespace

TEST_F(SettingsTest, TheFileLiesUnderTheXdgConfigHome)
{
    EXPECT_EQ(CSettings::DefaultPath(), ConfigFile());
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: ignored
    // With no usable XDG_CONFIG_HOME the path falls back to .config below HOME. The unset variable
    // further down must give the same result as the relative one.
    EXPECT_EQ(CSettings::DefaultPath(), (m_dir.Path() / "home/.config/Kordane/Kordane.conf").string());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CSettings::DefaultPath(), (m_dir.Path() / "home/.config/Kordane/Kordane.conf").string());
}

TEST_F(SettingsTest, AnEmptyConfigurationGivesTheDefaults)
{
    CSettings settings;
    // A missing file makes Load return false, yet the object stays usable with its defaults.
    EXPECT_FALSE(settings.Load());
    ExpectDefaults(settings);
    EXPECT_FALSE(std::filesystem::exists(ConfigFile())); // reading creates nothing
}

TEST_F(SettingsTest, WhatOneRunSavesTheNextReads)
{
    CSettings first;
    first.Load();
    // The negative x is deliberate: a window may begin left of the screen's origin, and the sign
    // must survive the file.
    first.m_windowGeometry = QRect(-20, 35, 900, 700);
    first.m_lastFolders["load"] = "/home/user/data";
    first.m_lastFolders["saveTable"] = "/tmp/out put";
    first.AddRecentFile("/a/one.txt");
    first.AddRecentFile("/a/two, \"quoted\" = [x].txt");
    // The literal is split because a hex escape takes as many hex digits as follow: the "e" would
    // otherwise become part of \x9F.
    first.AddRecentFile("/a/Gr\xC3\xB6\xC3\x9F"
                        "e.csv");
    first.m_showColumnNames = true;
    ASSERT_TRUE(first.Save());
    ASSERT_TRUE(std::filesystem::exists(ConfigFile()));

    CSettings second;
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.m_windowGeometry, QRect(-20, 35, 900, 700));
    EXPECT_EQ(second.m_lastFolders, first.m_lastFolders);
    // The newest entry comes first, so the order is the reverse of the three calls above.
    EXPECT_EQ(Paths(second.m_recentFiles),
              (std::vector<std::string>{"/a/Gr\xC3\xB6\xC3\x9F"
                                        "e.csv",
                                        "/a/two, \"quoted\" = [x].txt", "/a/one.txt"}));
    EXPECT_TRUE(second.m_showColumnNames);
    EXPECT_FALSE(second.m_showColourLegend);

    // Saving again replaces, it does not merge: a removed file stays removed.
    second.RemoveRecentFile("/a/one.txt");
    second.m_lastFolders.erase("load");
    // Changed from its default here, so that the third object shows that the second save really
    // rewrote the file.
    second.m_showColourLegend = true;
    ASSERT_TRUE(second.Save());
    CSettings third;
    ASSERT_TRUE(third.Load());
    // Three entries were saved at first and one was removed; a merging save would bring back the
    // third.
    EXPECT_EQ(third.m_recentFiles.size(), 2u);
    EXPECT_EQ(third.m_lastFolders.count("load"), 0u);
    EXPECT_TRUE(third.m_showColourLegend);
}

TEST_F(SettingsTest, RecentFiles)
{
    CSettings settings;
    for (int i = 1; i <= 10; ++i)
        settings.AddRecentFile("/f" + std::to_string(i));
    // The list holds eight entries at most: of ten added, the two oldest, /f1 and /f2, have fallen
    // off the end.
    EXPECT_EQ(Paths(settings.m_recentFiles),
              (std::vector<std::string>{"/f10", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3"}));
    settings.AddRecentFile("/f5"); // again: moves to the front, no duplicate
    // The old /f5 is taken out before it goes to the front, so the list stays at eight and /f3 is
    // not pushed out.
    EXPECT_EQ(Paths(settings.m_recentFiles),
              (std::vector<std::string>{"/f5", "/f10", "/f9", "/f8", "/f7", "/f6", "/f4", "/f3"}));
    settings.RemoveRecentFile("/f9");
    settings.RemoveRecentFile("/not there");
    // Removing /f9 leaves seven entries in their order; removing a path that is not in the list
    // changes nothing.
    EXPECT_EQ(Paths(settings.m_recentFiles),
              (std::vector<std::string>{"/f5", "/f10", "/f8", "/f7", "/f6", "/f4", "/f3"}));
}

// A table chosen in an HDF5 file is kept beside its file, apart from the
// path: entries of one file with different tables are different entries, a
// name that itself ends in " (...)" stays a name, and the file's removal takes
// every table of it.
TEST_F(SettingsTest, RecentFilesKeepTheTableChosenApart)
{
    using Entry = CSettings::RecentFile;
    CSettings first;
    first.AddRecentFile("/d/run.h5", "/a");
    first.AddRecentFile("/d/run.h5", "/b/c d");
    first.AddRecentFile("/d/copy (2).txt");
    first.AddRecentFile("/d/run.h5", "/a"); // again: to the front, once
    first.AddRecentFile("/d/odd.h5", "/x\"y\\z,;=\n");
    // Five calls give four entries, because the second "/a" of run.h5 replaces the first. A plain
    // file has an empty table name.
    const std::vector<Entry> expected = {{"/d/odd.h5", "/x\"y\\z,;=\n"},
                                         {"/d/run.h5", "/a"},
                                         {"/d/copy (2).txt", ""},
                                         {"/d/run.h5", "/b/c d"}};
    EXPECT_EQ(first.m_recentFiles, expected);
    // The caption adds the table in brackets only when there is one, so "copy (2).txt" below shows
    // its bare path. The two kinds can look alike as text, which is why entries are compared by
    // their fields.
    EXPECT_EQ(first.m_recentFiles[1].Caption(), "/d/run.h5 (/a)");
    EXPECT_EQ(first.m_recentFiles[2].Caption(), "/d/copy (2).txt");
    ASSERT_TRUE(first.Save());

    CSettings second;
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.m_recentFiles, expected);
    EXPECT_TRUE(second.HasRecentFile("/d/run.h5"));
    second.RemoveRecentFile("/d/run.h5");
    // One call with the path alone takes out both run.h5 entries, at positions 1 and 3, and leaves
    // the others in order.
    EXPECT_EQ(second.m_recentFiles, (std::vector<Entry>{expected[0], expected[2]}));
    EXPECT_FALSE(second.HasRecentFile("/d/run.h5"));

    // A table out of form is dropped, its file kept; an entry that repeats
    // another after that counts once.
    m_dir.Write("config.conf", "[RecentFiles]\nsize=4\n1\\path=/f.h5\n1\\dataset=relative\n"
                               "2\\path=/f.h5\n3\\path=/g.h5\n3\\dataset=/t\n4\\path=/h.h5\n4\\dataset=\n");
    CSettings odd((m_dir.Path() / "config.conf").string());
    odd.Load();
    // Entry 1 loses its table "relative", which has no leading slash, and so becomes equal to
    // entry 2, which is then left out. Entry 4 has an empty table, the same as none. Four entries
    // in the file give three.
    EXPECT_EQ(odd.m_recentFiles, (std::vector<Entry>{{"/f.h5", ""}, {"/g.h5", "/t"}, {"/h.h5", ""}}));
}

TEST_F(SettingsTest, ACorruptFileGivesTheDefaults)
{
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = char(random());
    struct Row {
        const char* name;
        std::string bytes;
    };
    // Several rows hold a well-formed showColumnNames=true that must still not count: after 70000
    // filler bytes the whole file is refused, and below an unclosed "[View" the key belongs to no
    // valid group. The huge size has no entries behind it and must give an empty list.
    const Row rows[] = {
        {"random bytes", noise},
        {"random bytes after a group", "[View]\n" + noise},
        {"values out of form",
         "[Window]\nx=ten\ny=1\nwidth=-5\nheight=100000\n[View]\nshowColumnNames=maybe\nshowColourLegend=1\n"
         "[LastFolder]\nload=relative/folder\nbad%20key=/x\n[RecentFiles]\nsize=1\n1\\path=\n"},
        {"a huge array size", "[RecentFiles]\nsize=2000000000\n"},
        {"a file too large to be settings", "[View]\nshowColumnNames=true\n" + std::string(70000, '#')},
        {"an unterminated group", "[View\nshowColumnNames=true\n"},
        {"no line end, a lone quote", "[View]\nshowColumnNames=\"tr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dir.Write("config.conf", row.bytes);
        CSettings settings((m_dir.Path() / "config.conf").string());
        // The result is not checked, as only the values matter here: whatever Load returns, they
        // must be the defaults.
        settings.Load();
        ExpectDefaults(settings);
    }
}

TEST_F(SettingsTest, PartlyCorruptFilesKeepTheGoodValues)
{
    m_dir.Write("config.conf", "[View]\nshowColumnNames=true\nshowColourLegend=yes please\n"
                               "[RecentFiles]\nsize=3\n1\\path=/ok\n2\\path=/ok\n3\\path=\x01zz\n");
    CSettings settings((m_dir.Path() / "config.conf").string());
    settings.Load();
    EXPECT_TRUE(settings.m_showColumnNames);
    EXPECT_FALSE(settings.m_showColourLegend);
    // Of the three entries the second repeats the first, and the third does not begin with a
    // slash. One bad entry does not cost the good one.
    EXPECT_EQ(Paths(settings.m_recentFiles), std::vector<std::string>{"/ok"});
}

TEST_F(SettingsTest, UnreadableOrUnwritablePlaces)
{
    // A folder where the file should be: nothing read, nothing written.
    std::filesystem::create_directories(ConfigFile());
    CSettings settings;
    settings.m_showColumnNames = true;
    EXPECT_FALSE(settings.Load());
    // The flag set to true before the load is false again: a failed Load resets the object instead
    // of keeping what it held.
    ExpectDefaults(settings);
    settings.m_showColumnNames = true;
    EXPECT_FALSE(settings.Save());

    // A file where the folder should be.
    const std::string file = m_dir.Write("plain", "x");
    // The path runs through a regular file, so its parent folders can neither be created nor
    // opened.
    CSettings below(file + "/Kordane/Kordane.conf");
    EXPECT_FALSE(below.Save());
    EXPECT_FALSE(below.Load());
}

TEST_F(SettingsTest, AnyPathOrFolderReadsBackAsWritten)
{
    // Exactly eight paths, as many as the list keeps. A ninth would push out the first, and the
    // comparison below would still pass without testing it. The split literals keep "a", "F" and
    // "e" from being read as hex digits of the escape before them. The "@" matters because
    // QSettings marks its encoded variants with it.
    const std::string odd[] = {
        "/a/plain",
        "/a/with, comma; semicolon = equals",
        "/ leading and trailing blanks ",
        "/quote \" and backslash \\ and slash/",
        "/control \x01"
        "a\x1f"
        "F\t\n\r end",
        "/Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC",
        "/@not a variant",
        "/[group] and #hash",
    };
    CSettings first;
    for (const std::string& path : odd)
        first.AddRecentFile(path);
    first.m_lastFolders["load"] = "/x\\y\"z,";
    ASSERT_TRUE(first.Save());
    CSettings second;
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.m_recentFiles, first.m_recentFiles);
    EXPECT_EQ(second.m_lastFolders, first.m_lastFolders);
}

// Files written by earlier versions (through QSettings) still load.
TEST_F(SettingsTest, TheEarlierFormatStillLoads)
{
    // The stream below creates the file but not its folders.
    std::filesystem::create_directories(std::filesystem::path(ConfigFile()).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load. In this format "size" follows the entries it counts, and only the path with special
    // characters is quoted.
    std::ofstream(ConfigFile(), std::ios::binary)
        << "[LastFolder]\nload=/home/user/data\nsaveTable=/tmp/out put\n\n"
           "[RecentFiles]\n1\\path=\"/a/two, \\\"quoted\\\" = [x].txt\"\n2\\path=/a/one.txt\nsize=2\n\n"
           "[View]\nshowColourLegend=false\nshowColumnNames=true\n\n"
           "[Window]\nheight=700\nwidth=900\nx=-20\ny=35\n";
    CSettings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.m_windowGeometry, QRect(-20, 35, 900, 700));
    EXPECT_EQ(settings.m_lastFolders.size(), 2u);
    EXPECT_EQ(Paths(settings.m_recentFiles),
              (std::vector<std::string>{"/a/two, \"quoted\" = [x].txt", "/a/one.txt"}));
    EXPECT_TRUE(settings.m_showColumnNames);
    // Saved anew and loaded again, nothing changes.
    ASSERT_TRUE(settings.Save());
    CSettings again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.m_windowGeometry, settings.m_windowGeometry);
    EXPECT_EQ(again.m_lastFolders, settings.m_lastFolders);
    EXPECT_EQ(again.m_recentFiles, settings.m_recentFiles);
    // The ini text takes in the values not compared one by one above, such as showColourLegend.
    EXPECT_EQ(again.IniText(), settings.IniText());
}

// What stands in the settings file's place: a FIFO is left alone at once (it
// would wait for a reader), garbage of any size is replaced by a whole new
// file without being read, a link is written through.
TEST_F(SettingsTest, SavingNeverWaitsNorReadsWhatIsInThePlace)
{
    const std::filesystem::path folder = std::filesystem::path(ConfigFile()).parent_path();
    std::filesystem::create_directories(folder);
    // Opening a FIFO for writing normally blocks until some process opens it for reading, and
    // nothing reads this one.
    ASSERT_EQ(::mkfifo(ConfigFile().c_str(), 0600), 0);
    // Should the save wait on the FIFO after all, the test fails instead of hanging.
    FifoRescuer rescuer(ConfigFile());
    CSettings settings;
    settings.m_showColumnNames = true;
    // Kept in a variable so that the rescuer can be stopped before the result is judged.
    const bool saved = settings.Save();
    EXPECT_FALSE(rescuer.Stop()) << "the save waited on the FIFO";
    EXPECT_FALSE(saved);
    EXPECT_TRUE(std::filesystem::is_fifo(ConfigFile()));
    // Must go first: the garbage stream below would otherwise open the FIFO and block.
    std::filesystem::remove(ConfigFile());

    // Garbage, larger than the load reads: replaced whole.
    {
        // The inner scope closes the stream, so all 64 blocks of 65536 bytes, 4 MiB, are written
        // before the save.
        std::ofstream garbage(ConfigFile(), std::ios::binary);
        const std::string block(1 << 16, '\x01');
        for (int i = 0; i < 64; ++i)
            garbage << block;
    }
    ASSERT_TRUE(settings.Save());
    // An equal size shows that no tail of the garbage is left behind the new text.
    EXPECT_EQ(std::filesystem::file_size(ConfigFile()), settings.IniText().size());
    CSettings back;
    ASSERT_TRUE(back.Load());
    EXPECT_TRUE(back.m_showColumnNames);

    // A link (a dotfile manager's) is written through and stays a link.
    std::filesystem::rename(ConfigFile(), folder / "real.conf");
    // The relative target is resolved from the link's own folder, where the renamed file now lies.
    std::filesystem::create_symlink("real.conf", ConfigFile());
    settings.m_showColourLegend = true;
    ASSERT_TRUE(settings.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(ConfigFile()));
    // Loaded by the target's own name, with a flag changed just before the save, to show that the
    // new text landed in the target.
    CSettings linked((folder / "real.conf").string());
    ASSERT_TRUE(linked.Load());
    EXPECT_TRUE(linked.m_showColourLegend);
}

// The rule the rows check: a saved size that fits is kept and only moved inside the area; one that
// is too large in either direction gives way to the start-up size, cut to the area and centred in
// it.
TEST(SettingsWindowPlaceTest, ASavedPlaceIsFittedToTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    const QRect second(1280, 0, 1920, 1080); // a screen right of the first
    const QSize start(640, 480);
    struct Row {
        const char* name;
        QRect saved;
        QRect available;
        QRect expected;
    };
    // Moved in: 1280 - 700 = 580 and 1024 - 500 = 524. Centred: (1280 - 640) / 2 = 320 and (1024 -
    // 480) / 2 = 272; on the second screen the area's own origin is added, 1280 + (1920 - 640) / 2
    // = 1920. The rows with 1281 and 1025 exceed the area by one pixel, while the whole area
    // itself still fits.
    const Row rows[] = {
        {"inside: as saved", QRect(37, 41, 700, 500), screen, QRect(37, 41, 700, 500)},
        {"the whole area", screen, screen, screen},
        {"on the second screen", QRect(1400, 100, 800, 600), second, QRect(1400, 100, 800, 600)},
        {"hanging over the right and bottom: moved in", QRect(1000, 900, 700, 500), screen,
         QRect(580, 524, 700, 500)},
        {"above and left of the area: moved in", QRect(-300, -40, 700, 500), screen, QRect(0, 0, 700, 500)},
        {"wider than the area: start-up size, centred", QRect(0, 0, 1281, 500), screen,
         QRect(320, 272, 640, 480)},
        {"taller than the area", QRect(10, 10, 500, 1025), screen, QRect(320, 272, 640, 480)},
        {"the largest size the file holds", QRect(0, 0, 32767, 32767), screen, QRect(320, 272, 640, 480)},
        {"far away and too large", QRect(-32767, 32000, 25000, 25000), second, QRect(1920, 300, 640, 480)},
        {"a start-up size larger than the area", QRect(0, 0, 900, 900), QRect(0, 0, 600, 400),
         QRect(0, 0, 600, 400)},
        {"no screen known: as saved", QRect(5, 5, 300, 200), QRect(), QRect(5, 5, 300, 200)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CSettings::FitWindowPlace(row.saved, row.available, start), row.expected);
    }
}
