#include "app/CKordaneApp.h"
#include "app/ViewerProgram.h"

#include "app/CAutomationServer.h"
#include "app/CHelpWindow.h"
#include "app/CKordaneArt.h"
#include "app/CKordaneDlg.h"
#include "app/CommandLineHelp.h"
#include "app/CommandLineInfo.h"
#include "app/ServiceRegistration.h"
#include "platform/CDisplayStartGuard.h"
#include "platform/CPlatform.h"
#include "platform/CQtPlatform.h"
#include "view/COpenGLWnd.h"

#include <QApplication>
#include <QDBusConnection>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

int CKordaneApp::s_lockCount = 0;
CKordaneDlg* CKordaneApp::s_mainDialog = nullptr;

namespace {

std::filesystem::path ExecutablePath(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return ViewerProgram::Command(self);
    return std::filesystem::absolute(argv0 ? argv0 : "kordane", ec);
}

ServiceRegistration MakeRegistration(const char* argv0)
{
    return ServiceRegistration(ServiceRegistration::DataHome(), ExecutablePath(argv0),
                               ServiceRegistration::DataDirs());
}

// Prints one of the command line's answers; a write that fails (a full
// device, a closed pipe) is one line with the system's reason and exit 1.
int PrintAnswer(const std::string& text)
{
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "kordane: standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write failed");
    return 1;
}

} // namespace

int CKordaneApp::Run(int argc, char** argv)
{
    const CommandLineInfo info = CommandLineInfo::Parse(argc, argv);
    // The command line's own answers come before any window-system set-up, so
    // that they work the same with or without a display.
    if (info.showHelp)
        return PrintAnswer(CommandLineHelp::UsageText());
    if (!info.unknownOption.empty()) {
        std::fputs(CommandLineHelp::UnknownOptionText(info.unknownOption).c_str(), stderr);
        return CommandLineHelp::kExitBadUsage;
    }
    if (!info.optionError.empty()) {
        std::fprintf(stderr, "%s\n", info.optionError.c_str());
        return CommandLineHelp::kExitBadUsage;
    }
    if (info.showVersion)
        return PrintAnswer(CommandLineHelp::VersionText());

    const bool served = info.runEmbedded || info.runAutomated;
    if (!served && (info.shellCommand == CommandLineInfo::ShellCommand::AppRegister ||
                    info.shellCommand == CommandLineInfo::ShellCommand::AppUnregister)) {
        // Registration needs no window, so it works without a display.
        const ServiceRegistration registration = MakeRegistration(argc > 0 ? argv[0] : nullptr);
        std::string error;
        const bool ok = info.shellCommand == CommandLineInfo::ShellCommand::AppRegister
                            ? registration.Register(&error)
                            : registration.Unregister(&error);
        if (!ok)
            std::fprintf(stderr, "kordane: %s\n", error.c_str());
        return ok ? 0 : 1;
    }

    if (CDisplayStartGuard::NoDisplayNamed()) {
        std::fputs(CDisplayStartGuard::NoDisplayMessage().c_str(), stderr);
        return 1;
    }
    COpenGLWnd::SetDefaultSurfaceFormat();
    std::optional<CDisplayStartGuard> guard(std::in_place, CDisplayStartGuard::Mode::Viewer);
    QApplication app(argc, argv);
    guard.reset();
    QApplication::setApplicationName("Kordane");
    QApplication::setWindowIcon(CKordaneArt::AppIcon());
    CQtPlatform platform;
    CPlatform::Install(&platform);
    CKordaneApp kordane;
    const int code = kordane.InitInstance(argc, argv);
    CPlatform::Install(nullptr);
    return code;
}

int CKordaneApp::InitInstance(int argc, char** argv)
{
    const CommandLineInfo info = CommandLineInfo::Parse(argc, argv);

    std::unique_ptr<CAutomationServer> server;
    if (info.runEmbedded || info.runAutomated) {
        server = std::make_unique<CAutomationServer>(QDBusConnection::sessionBus());
        QString error;
        if (!server->Start(&error)) {
            CPlatform::Get().MessageBox("Kordane could not offer Kordane.Application on the session bus: " +
                                            error.toStdString(),
                                        MessageIcon::Error);
            return 1;
        }
    } else {
        // Every ordinary start renews the registration (only the service file
        // when the program is installed with its own desktop entry); a failure
        // only means that clients cannot start us, which the viewer itself does
        // not need.
        MakeRegistration(argc > 0 ? argv[0] : nullptr).Register();
    }

    // A hidden dialog must not end the program: only the dialog's own end does.
    QApplication::setQuitOnLastWindowClosed(false);
    CKordaneDlg dialog;
    dialog.m_startFile = info.fileName;
    dialog.m_startDataset = info.dataset;
    SetMainDialog(&dialog);
    QObject::connect(&dialog, &QDialog::finished, qApp, [] { QCoreApplication::quit(); });
    if (dialog.Create()) {
        dialog.show();
        if (dialog.result() == 0 || dialog.isVisible())
            QApplication::exec();
    }
    SetMainDialog(nullptr);
    server.reset();
    return 0;
}

void CKordaneApp::OnHelp(QWidget* parent)
{
    CHelpWindow help(parent);
    help.exec();
}

void CKordaneApp::LockApp()
{
    ++s_lockCount;
}

void CKordaneApp::UnlockApp()
{
    if (s_lockCount > 0 && --s_lockCount == 0 && s_mainDialog)
        s_mainDialog->OnLastHoldReleased();
}

int CKordaneApp::LockCount()
{
    return s_lockCount;
}

CKordaneDlg* CKordaneApp::MainDialog()
{
    return s_mainDialog;
}

void CKordaneApp::SetMainDialog(CKordaneDlg* dialog)
{
    s_mainDialog = dialog;
}
