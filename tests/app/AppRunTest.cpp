#include "KordaneDlgFixture.h"
#include "support/OtherXClient.h"

#include <QProcess>
#include <QProcessEnvironment>

#include "app/CAutomationServer.h"
#include "app/CKordaneApp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <cstdlib>

namespace {

// Runs the application's InitInstance in this process: a timer looks at the
// running dialog, then closes it as the user would.
class AppRunTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_hadXdg = xdg != nullptr;
        m_savedXdg = xdg ? xdg : "";
        setenv("XDG_DATA_HOME", (m_dir / "xdg").c_str(), 1);
        // No installed desktop entry of the machine's takes part unless a test puts one.
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        m_hadDirs = dirs != nullptr;
        m_savedDirs = dirs ? dirs : "";
        setenv("XDG_DATA_DIRS", (m_dir / "system").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadXdg)
            setenv("XDG_DATA_HOME", m_savedXdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (m_hadDirs)
            setenv("XDG_DATA_DIRS", m_savedDirs.c_str(), 1);
        else
            unsetenv("XDG_DATA_DIRS");
        KordaneDlgFixture::TearDown();
    }

    // InitInstance with the given arguments; look runs while the dialog is up.
    int RunApp(std::vector<std::string> args, const std::function<void(CKordaneDlg&)>& look)
    {
        args.insert(args.begin(), "kordane");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        bool looked = false;
        QTimer::singleShot(300, [&] {
            CKordaneDlg* dialog = CKordaneApp::MainDialog();
            if (!dialog)
                return;
            looked = true;
            look(*dialog);
            dialog->SendCommand(IDOK);
        });
        CKordaneApp app;
        const int code = app.InitInstance(int(args.size()), argv.data());
        EXPECT_TRUE(looked);
        EXPECT_EQ(CKordaneApp::MainDialog(), nullptr);
        return code;
    }

    bool m_hadXdg = false;
    std::string m_savedXdg;
    bool m_hadDirs = false;
    std::string m_savedDirs;
};

TEST_F(AppRunTest, OrdinaryStartLoadsTheNamedFileAndRenewsTheRegistration)
{
    const std::string file = WriteFile("points.txt", "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    int points = 0, dims = 0;
    bool visible = false;
    const int code = RunApp({file}, [&](CKordaneDlg& dialog) {
        points = dialog.m_data.Table().pointCount;
        dims = dialog.m_data.Table().dimCount;
        visible = dialog.isVisible();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(dims, 4);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "xdg/dbus-1/services/Kordane.Application.service"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "xdg/applications/kordane.desktop"));
}

TEST_F(AppRunTest, BesideAnInstalledDesktopEntryAStartRenewsOnlyTheServiceFile)
{
    std::filesystem::create_directories(m_dir / "system/applications");
    std::filesystem::create_directories(m_dir / "xdg/applications");
    WriteFile("system/applications/kordane.desktop", "[Desktop Entry]\nType=Application\nName=Kordane\n");
    WriteFile("xdg/applications/kordane.desktop",
              "[Desktop Entry]\nType=Application\nName=Kordane\nExec=/old/kordane -- "
              "%f\nX-Kordane-Registration=per-user\n");
    const int code = RunApp({}, [](CKordaneDlg&) {});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "xdg/dbus-1/services/Kordane.Application.service"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "xdg/applications/kordane.desktop"));
}

TEST_F(AppRunTest, AnAbsolutePathThatLooksLikeASwitchIsAFile)
{
    // "/register" is no switch: the program starts and reports the missing file.
    int points = 0;
    const int code =
        RunApp({"/register"}, [&](CKordaneDlg& dialog) { points = dialog.m_data.Table().pointCount; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(points, 4);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"Couldn't open file"});
}

TEST_F(AppRunTest, WithoutOpenGLTheDialogRunsWithoutAPictureAndSaysSo)
{
    // A platform that offers no OpenGL at all: the viewer must not go down
    // when its window is first shown, but show its dialog and the message.
    OtherXClient display;
    ASSERT_TRUE(display.Usable());
    const int before = display.CountShownWindows("Kordane");
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(KORDANE_BINARY_PATH), {});
    ASSERT_TRUE(viewer.waitForStarted());
    // The message comes while the dialog initialises, before the dialog
    // itself is shown: a window titled "Kordane" that waits for its OK.
    const bool shown = QTest::qWaitFor([&] { return display.CountShownWindows("Kordane") > before; }, 10000);
    QTest::qWait(500); // a crash would come with the first flush of the window
    EXPECT_TRUE(shown);
    EXPECT_EQ(viewer.state(), QProcess::Running) << viewer.readAllStandardError().toStdString();
    viewer.kill();
    viewer.waitForFinished();
}

TEST_F(AppRunTest, AutomationStartServesTheNameWhileTheDialogRuns)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no D-Bus session bus (run under dbus-run-session)";
    ASSERT_TRUE(WaitForFreeServiceName(CAutomationServer::kServiceName));
    bool served = false;
    const int code = RunApp({"--automation"}, [&](CKordaneDlg&) {
        served =
            QDBusConnection::sessionBus().interface()->isServiceRegistered(CAutomationServer::kServiceName);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(served);
    // Gone again with the program's end; and no registration was written.
    EXPECT_FALSE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(CAutomationServer::kServiceName));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "xdg/dbus-1"));
}

} // namespace
