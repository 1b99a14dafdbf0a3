/*
 * Puts a static handler in front of Qt's message output for the lifetime of one object. The
 * handler finds that object through a static pointer, queues platform messages in it, ends the
 * process on a fatal one and forwards the rest. The destructor reinstates the earlier handler and
 * replays the queue to it, so queued messages stay unseen until the object ends.
 */
#include "app/CDisplayStartGuard.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CDisplayStartGuard* CDisplayStartGuard::s_active = nullptr;

CDisplayStartGuard::CDisplayStartGuard()
{
    // Set before the handler is installed: Qt hands a handler no user data, and Handler drops a
    // message when no guard is active.
    s_active = this;
    m_previous = qInstallMessageHandler(&CDisplayStartGuard::Handler);
}

CDisplayStartGuard::~CDisplayStartGuard()
{
    // Comes before the pointer is cleared, since a message arriving between the two steps in the
    // other order would be lost.
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
    // The start went through: what the platform had to say may matter now.
    for (const Held& held : m_held) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        if (m_previous)
            m_previous(held.type, context, held.text);
        else
            std::fprintf(stderr, "%s: %s\n", held.category.c_str(), held.text.toLocal8Bit().constData());
    }
}

bool CDisplayStartGuard::NoDisplayNamed()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

std::string CDisplayStartGuard::NoDisplayMessage()
{
    if (NoDisplayNamed())
        return "kordane: the viewer needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    std::string tried;
    // The first non-empty variable wins: with DISPLAY=:9 and WAYLAND_DISPLAY=wayland-0, only
    // DISPLAY=:9 is named.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        tried = "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString();
    else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        tried = "WAYLAND_DISPLAY=" + qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    else
        tried = "QT_QPA_PLATFORM=" + qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    return "kordane: the viewer needs a display, and cannot open " + tried + "\n";
}

void CDisplayStartGuard::Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    CDisplayStartGuard* guard = s_active;
    if (guard == nullptr)
        return;
    if (type == QtFatalMsg) {
        // Qt would abort right after this; the platform's failure to start is
        // the only fatal message while the application is being made.
        const std::string line = NoDisplayMessage();
        std::fputs(line.c_str(), stderr);
        // _Exit runs no destructors, so the queued messages are never replayed, and it need not
        // flush streams.
        std::fflush(stderr);
        std::_Exit(1);
    }
    const char* category = context.category ? context.category : "default";
    // A prefix test, so qt.qpa.xcb is held as well as qt.qpa itself.
    if (std::strncmp(category, "qt.qpa", 6) == 0) {
        guard->m_held.push_back({type, category, text});
        return;
    }
    if (guard->m_previous)
        guard->m_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
