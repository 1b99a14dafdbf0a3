#include "KordaneDlgFixture.h"

#include "app/CAutomationServer.h"
#include "app/CKordaneApp.h"
#include "app/CKordaneDlgAutoProxy.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QSignalSpy>

#include <cstdlib>

namespace {

using D = CKordaneDlg;

// The viewer serving "Kordane.Application" on the session bus, with a client
// on a connection of its own (so it has its own bus name, as another program
// would). Needs a session bus; the test runs are wrapped in dbus-run-session.
class AutomationTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus (run under dbus-run-session)";
        Open();
        CKordaneApp::SetMainDialog(m_dlg.get());
        m_server = std::make_unique<CAutomationServer>(QDBusConnection::sessionBus());
        QString error;
        bool started = false;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            WaitForFreeServiceName(CAutomationServer::kServiceName);
            started = m_server->Start(&error);
        }
        ASSERT_TRUE(started) << error.toStdString();
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kordane-test-client"));
        ASSERT_TRUE(m_client->isConnected());
    }

    void TearDown() override
    {
        if (m_client)
            QDBusConnection::disconnectFromBus("kordane-test-client");
        m_client.reset();
        m_server.reset();
        CKordaneApp::SetMainDialog(nullptr);
        KordaneDlgFixture::TearDown();
    }

    // Calls a method of the service from the client and waits for the reply
    // while the viewer's side runs in this thread's event loop.
    bool Call(const char* method)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(CAutomationServer::kServiceName, CAutomationServer::kObjectPath,
                                           CAutomationServer::kServiceName, method);
        QDBusPendingCall pending = m_client->asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000))
            return false;
        return !pending.isError();
    }

    std::unique_ptr<CAutomationServer> m_server;
    std::unique_ptr<QDBusConnection> m_client;
};

TEST_F(AutomationTest, HoldingMakesCloseHideAndReleaseEndsTheProgram)
{
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    ASSERT_TRUE(Call("Hold"));
    EXPECT_EQ(m_server->HoldCount(), 1);
    ASSERT_NE(m_dlg->m_autoProxy, nullptr);
    EXPECT_EQ(m_dlg->m_autoProxy->m_dialog, m_dlg.get());
    EXPECT_EQ(CKordaneApp::LockCount(), 1);

    m_dlg->SendCommand(IDOK);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(m_dlg->m_data.Points().size(), 4u); // hidden with its data

    ASSERT_TRUE(Call("Release"));
    EXPECT_EQ(m_server->HoldCount(), 0);
    EXPECT_EQ(m_dlg->m_autoProxy, nullptr);
    EXPECT_EQ(CKordaneApp::LockCount(), 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(m_dlg->m_data.Points().empty());
}

TEST_F(AutomationTest, AHolderLeavingTheBusLetsTheProgramEnd)
{
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    ASSERT_TRUE(Call("Hold"));
    ASSERT_TRUE(Call("Hold"));
    EXPECT_EQ(m_server->HoldCount(), 2);
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(finished.count(), 0);

    QDBusConnection::disconnectFromBus("kordane-test-client");
    m_client.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(m_server->HoldCount(), 0);
}

TEST_F(AutomationTest, ReleasedBeforeCloseTheDialogClosesAsUsual)
{
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    ASSERT_TRUE(Call("Hold"));
    ASSERT_TRUE(Call("Release"));
    ASSERT_TRUE(Call("Release")); // a release without a hold is ignored
    EXPECT_EQ(m_server->HoldCount(), 0);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(finished.count(), 0);
    m_dlg->SendCommand(IDOK);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AutomationTest, TheServiceNameIsTakenOnlyOnce)
{
    QString error;
    // Our own connection owns the name; a second program is refused.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kordane-second");
    CAutomationServer rival(other);
    EXPECT_FALSE(rival.Start(&error));
    // The message says why, and who holds the name: this test's own process.
    const std::string expected = "the name is already owned by another connection (" +
                                 QDBusConnection::sessionBus().baseService().toStdString() + ", process " +
                                 std::to_string(getpid());
    EXPECT_EQ(error.toStdString().substr(0, expected.size()), expected) << error.toStdString();
    EXPECT_EQ(error.toStdString().back(), ')');
    QDBusConnection::disconnectFromBus("kordane-second");
}

} // namespace
