/*
 * Installs a Qt message handler for as long as the guard lives and puts the previous one back at
 * the end. The static Handler reaches the guard through s_active, then ends the process on a fatal
 * message, or drops a note, holds it in m_held or passes it on. The destructor delivers the held
 * notes, so they appear only after a start that did not fail.
 */
#include "platform/CDisplayStartGuard.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CDisplayStartGuard* CDisplayStartGuard::s_active = nullptr;

CDisplayStartGuard::CDisplayStartGuard(Mode mode) : m_mode(mode)
{
    // Set before the handler goes in, since Handler drops whatever arrives while s_active is null.
    s_active = this;
    m_previous = qInstallMessageHandler(&CDisplayStartGuard::Handler);
}

CDisplayStartGuard::~CDisplayStartGuard()
{
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
    // The start went through: what the platform had to say may matter now.
    for (const Held& held : m_held) {
        // The context only borrows the category pointer, which is why Held keeps the category as a
        // string of its own.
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

std::string CDisplayStartGuard::TriedDisplay()
{
    const char* name = !qEnvironmentVariableIsEmpty("DISPLAY")           ? "DISPLAY"
                       : !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY"
                                                                         : "QT_QPA_PLATFORM";
    return std::string(name) + "=" + qEnvironmentVariable(name).toLocal8Bit().toStdString();
}

std::string CDisplayStartGuard::NoDisplayMessage()
{
    if (NoDisplayNamed())
        return "kordane: the viewer needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    return "kordane: the viewer needs a display, and cannot open " + TriedDisplay() + "\n";
}

std::string CDisplayStartGuard::BatchDisplayMessage()
{
    return "kordane: cannot open " + TriedDisplay() + " (without it no display is needed)\n";
}

void CDisplayStartGuard::Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    CDisplayStartGuard* guard = s_active;
    if (guard == nullptr)
        return;
    if (type == QtFatalMsg) {
        // Qt would abort right after this; the platform's failure to start is
        // the only fatal message while the application is being made.
        const std::string line = guard->m_mode == Mode::Batch ? BatchDisplayMessage() : NoDisplayMessage();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // _Exit runs no destructors, so the held notes are not replayed; it need not flush streams
        // either, hence the fflush before it.
        std::_Exit(1);
    }
    if (guard->m_mode == Mode::Batch)
        return;
    const char* category = context.category ? context.category : "default";
    // Only the first six characters are compared, so "qt.qpa.plugin" is held as well as "qt.qpa".
    if (std::strncmp(category, "qt.qpa", 6) == 0) {
        guard->m_held.push_back({type, category, text});
        return;
    }
    if (guard->m_previous)
        guard->m_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
