/*
 * Holds the one scripted platform and the path of the temporary configuration folder for the whole
 * test process. Creating the folder also registers a listener that empties it as each test starts;
 * until then the path is empty and the clearing and removing calls do nothing.
 */
#include "support/GuiTestEnvironment.h"

#include "view/COpenGLWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

CScriptedPlatform g_platform;
std::string g_configHome;

class EmptyConfigurationPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { GuiTestEnvironment::ClearConfiguration(); }
};

} // namespace

void GuiTestEnvironment::SetUpSurfaceFormat()
{
    COpenGLWnd::SetDefaultSurfaceFormat();
}

void GuiTestEnvironment::InstallPlatform()
{
    CPlatform::Install(&g_platform);
}

CScriptedPlatform& GuiTestEnvironment::Platform()
{
    return g_platform;
}

bool GuiTestEnvironment::UseEmptyConfiguration()
{
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/kordane-config-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    g_configHome = pattern;
    ::setenv("XDG_CONFIG_HOME", pattern, 1);
    // The listener list takes ownership, so googletest deletes the object.
    testing::UnitTest::GetInstance()->listeners().Append(new EmptyConfigurationPerTest);
    return true;
}

const std::string& GuiTestEnvironment::ConfigHome()
{
    return g_configHome;
}

void GuiTestEnvironment::ClearConfiguration()
{
    if (g_configHome.empty())
        return;
    std::error_code ec;
    // Deletes the contents but keeps the folder itself, so XDG_CONFIG_HOME goes on naming an
    // existing directory.
    for (const auto& entry : std::filesystem::directory_iterator(g_configHome, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void GuiTestEnvironment::RemoveConfiguration()
{
    if (g_configHome.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_configHome, ec);
}
