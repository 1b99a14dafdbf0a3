#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// Watches over the making of the viewer's QApplication. Qt ends the process with
// abort() and a page of platform-plugin text when it cannot reach the display;
// while a guard lives, a fatal Qt message becomes the program's own one line
// and exit code 1 instead, and Qt's platform (qt.qpa) messages are held back
// and passed on only if the start succeeds. Only one guard may live at a time.
class CDisplayStartGuard {
public:
    CDisplayStartGuard();
    ~CDisplayStartGuard();
    CDisplayStartGuard(const CDisplayStartGuard&) = delete;
    CDisplayStartGuard& operator=(const CDisplayStartGuard&) = delete;

    // True when none of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM names a
    // display or platform, so that there is nothing to try.
    static bool NoDisplayNamed();
    // The one line (with newline) for a viewer that found no display; names the
    // display it tried when there was one.
    static std::string NoDisplayMessage();

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };
    static CDisplayStartGuard* s_active;
    QtMessageHandler m_previous = nullptr;
    std::vector<Held> m_held;
};
