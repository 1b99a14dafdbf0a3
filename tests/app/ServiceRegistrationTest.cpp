#include "app/ServiceRegistration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServiceRegistrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kordane-xdg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
    }
    void TearDown() override { fs::remove_all(m_home); }

    fs::path m_home;
};

TEST_F(ServiceRegistrationTest, RegisterWritesBothFilesAndUnregisterRemovesThem)
{
    ServiceRegistration reg(m_home, "/opt/kordane/bin/kordane");
    std::string error;
    ASSERT_TRUE(reg.Register(&error)) << error;

    const std::string service = ReadAll(m_home / "dbus-1/services/Kordane.Application.service");
    EXPECT_EQ(service,
              "[D-BUS Service]\nName=Kordane.Application\nExec=/opt/kordane/bin/kordane --automation\n");
    const std::string desktop = ReadAll(m_home / "applications/kordane.desktop");
    EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=/opt/kordane/bin/kordane -- %f\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_home / "applications/kordane.desktop.new"));

    ASSERT_TRUE(reg.Unregister(&error)) << error;
    EXPECT_FALSE(fs::exists(reg.ServiceFile()));
    EXPECT_FALSE(fs::exists(reg.DesktopFile()));
    // Unregistering twice is no failure.
    EXPECT_TRUE(reg.Unregister(&error)) << error;
}

TEST_F(ServiceRegistrationTest, ProgramPathWithBlanksIsQuoted)
{
    ServiceRegistration reg(m_home, "/opt/my apps/kordane");
    EXPECT_NE(reg.ServiceFileText().find("Exec=\"/opt/my apps/kordane\" --automation\n"), std::string::npos);
    EXPECT_NE(reg.DesktopFileText().find("Exec=\"/opt/my apps/kordane\" -- %f\n"), std::string::npos);
}

TEST_F(ServiceRegistrationTest, FailsWithoutAbsoluteDataHome)
{
    ServiceRegistration reg("", "/usr/bin/kordane");
    std::string error;
    EXPECT_FALSE(reg.Register(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ServiceRegistrationTest, FailsWhenFolderCannotBeMade)
{
    // A plain file where the folder should go.
    std::ofstream(m_home / "dbus-1") << "x";
    ServiceRegistration reg(m_home, "/usr/bin/kordane");
    std::string error;
    EXPECT_FALSE(reg.Register(&error));
    EXPECT_NE(error.find("dbus-1"), std::string::npos);
}

TEST_F(ServiceRegistrationTest, ViewerRegistersAndUnregistersWithoutADisplay)
{
    const char* binary = std::getenv("KORDANE_BINARY");
#ifdef KORDANE_BINARY_PATH
    if (!binary)
        binary = KORDANE_BINARY_PATH;
#endif
    if (!binary)
        GTEST_SKIP() << "KORDANE_BINARY not set";
    const std::string env =
        "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + m_home.string() + "' '" + binary + "'";
    ASSERT_EQ(std::system((env + " --register").c_str()), 0);
    const fs::path service = m_home / "dbus-1/services/Kordane.Application.service";
    const fs::path desktop = m_home / "applications/kordane.desktop";
    ASSERT_TRUE(fs::exists(service));
    ASSERT_TRUE(fs::exists(desktop));
    const std::string text = ReadAll(service);
    EXPECT_NE(text.find("Name=Kordane.Application\n"), std::string::npos);
    // The service starts the very program that registered it.
    const std::string exec = "Exec=" + fs::canonical(binary).string() + " --automation\n";
    EXPECT_NE(text.find(exec), std::string::npos) << text;

    ASSERT_EQ(std::system((env + " --unregister").c_str()), 0);
    EXPECT_FALSE(fs::exists(service));
    EXPECT_FALSE(fs::exists(desktop));
}

TEST(ServiceRegistrationDataHome, FollowsXdgThenHome)
{
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(ServiceRegistration::DataHome(), fs::path("/x/data"));
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/u", 1);
    EXPECT_EQ(ServiceRegistration::DataHome(), fs::path(std::getenv("HOME")) / ".local/share");
    if (hadXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
