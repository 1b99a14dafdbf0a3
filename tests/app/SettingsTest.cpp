#include "app/CSettings.h"

#include "data/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Runs a test with XDG_CONFIG_HOME and HOME pointing into a fresh folder.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        SaveVariable("XDG_CONFIG_HOME", m_oldXdg, m_hadXdg);
        SaveVariable("HOME", m_oldHome, m_hadHome);
        ::setenv("XDG_CONFIG_HOME", (m_dir.Path() / "config").c_str(), 1);
        ::setenv("HOME", (m_dir.Path() / "home").c_str(), 1);
    }
    void TearDown() override
    {
        RestoreVariable("XDG_CONFIG_HOME", m_oldXdg, m_hadXdg);
        RestoreVariable("HOME", m_oldHome, m_hadHome);
    }
    static void SaveVariable(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = had ? v : "";
    }
    static void RestoreVariable(const char* name, const std::string& value, bool had)
    {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::string ConfigFile() const { return (m_dir.Path() / "config/Kordane/Kordane.conf").string(); }

    TempDir m_dir;
    std::string m_oldXdg, m_oldHome;
    bool m_hadXdg = false, m_hadHome = false;
};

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
    EXPECT_EQ(CSettings::DefaultPath(), (m_dir.Path() / "home/.config/Kordane/Kordane.conf").string());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CSettings::DefaultPath(), (m_dir.Path() / "home/.config/Kordane/Kordane.conf").string());
}

TEST_F(SettingsTest, AnEmptyConfigurationGivesTheDefaults)
{
    CSettings settings;
    EXPECT_FALSE(settings.Load());
    ExpectDefaults(settings);
    EXPECT_FALSE(std::filesystem::exists(ConfigFile())); // reading creates nothing
}

TEST_F(SettingsTest, WhatOneRunSavesTheNextReads)
{
    CSettings first;
    first.Load();
    first.m_windowGeometry = QRect(-20, 35, 900, 700);
    first.m_lastFolders["load"] = "/home/user/data";
    first.m_lastFolders["saveTable"] = "/tmp/out put";
    first.AddRecentFile("/a/one.txt");
    first.AddRecentFile("/a/two, \"quoted\" = [x].txt");
    first.AddRecentFile("/a/Gr\xC3\xB6\xC3\x9F"
                        "e.csv");
    first.m_showColumnNames = true;
    ASSERT_TRUE(first.Save());
    ASSERT_TRUE(std::filesystem::exists(ConfigFile()));

    CSettings second;
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.m_windowGeometry, QRect(-20, 35, 900, 700));
    EXPECT_EQ(second.m_lastFolders, first.m_lastFolders);
    EXPECT_EQ(second.m_recentFiles, (std::vector<std::string>{"/a/Gr\xC3\xB6\xC3\x9F"
                                                              "e.csv",
                                                              "/a/two, \"quoted\" = [x].txt", "/a/one.txt"}));
    EXPECT_TRUE(second.m_showColumnNames);
    EXPECT_FALSE(second.m_showColourLegend);

    // Saving again replaces, it does not merge: a removed file stays removed.
    second.RemoveRecentFile("/a/one.txt");
    second.m_lastFolders.erase("load");
    second.m_showColourLegend = true;
    ASSERT_TRUE(second.Save());
    CSettings third;
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(third.m_recentFiles.size(), 2u);
    EXPECT_EQ(third.m_lastFolders.count("load"), 0u);
    EXPECT_TRUE(third.m_showColourLegend);
}

TEST_F(SettingsTest, RecentFiles)
{
    CSettings settings;
    for (int i = 1; i <= 10; ++i)
        settings.AddRecentFile("/f" + std::to_string(i));
    EXPECT_EQ(settings.m_recentFiles,
              (std::vector<std::string>{"/f10", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3"}));
    settings.AddRecentFile("/f5"); // again: moves to the front, no duplicate
    EXPECT_EQ(settings.m_recentFiles,
              (std::vector<std::string>{"/f5", "/f10", "/f9", "/f8", "/f7", "/f6", "/f4", "/f3"}));
    settings.RemoveRecentFile("/f9");
    settings.RemoveRecentFile("/not there");
    EXPECT_EQ(settings.m_recentFiles,
              (std::vector<std::string>{"/f5", "/f10", "/f8", "/f7", "/f6", "/f4", "/f3"}));
}

TEST_F(SettingsTest, ACorruptFileGivesTheDefaults)
{
    std::mt19937 random(3);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = char(random());
    struct Row {
        const char* name;
        std::string bytes;
    };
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
    EXPECT_EQ(settings.m_recentFiles, std::vector<std::string>{"/ok"});
}

TEST_F(SettingsTest, UnreadableOrUnwritablePlaces)
{
    // A folder where the file should be: nothing read, nothing written.
    std::filesystem::create_directories(ConfigFile());
    CSettings settings;
    settings.m_showColumnNames = true;
    EXPECT_FALSE(settings.Load());
    ExpectDefaults(settings);
    settings.m_showColumnNames = true;
    EXPECT_FALSE(settings.Save());

    // A file where the folder should be.
    const std::string file = m_dir.Write("plain", "x");
    CSettings below(file + "/Kordane/Kordane.conf");
    EXPECT_FALSE(below.Save());
    EXPECT_FALSE(below.Load());
}
