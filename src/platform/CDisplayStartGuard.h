#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// Watches over the making of the application object. Qt ends the process with
// abort() and a page of platform-plugin text when it cannot reach the display;
// while a guard lives, a fatal Qt message becomes the program's own one line
// and exit code 1 instead. What happens to Qt's other notes depends on the
// mode. Only one guard may live at a time.
class CDisplayStartGuard {
public:
    enum class Mode {
        // The viewer: Qt's platform (qt.qpa) notes are held back and passed on
        // only if the start succeeds; other notes pass on at once.
        Viewer,
        // A batch run (--snapshot, --movie): its standard error holds only its
        // own lines, and Qt's notes about the environment (a missing
        // XDG_RUNTIME_DIR, the plugins it tried) change nothing in a picture,
        // so every note is dropped.
        Batch,
    };

    explicit CDisplayStartGuard(Mode mode);
    ~CDisplayStartGuard();
    CDisplayStartGuard(const CDisplayStartGuard&) = delete;
    CDisplayStartGuard& operator=(const CDisplayStartGuard&) = delete;

    // True when none of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM names a
    // display or platform, so that there is nothing to try.
    static bool NoDisplayNamed();
    // The one line (with newline) for a viewer that found no display; names the
    // display it tried when there was one.
    static std::string NoDisplayMessage();
    // The one line (with newline) for a batch run whose named display could
    // not be opened.
    static std::string BatchDisplayMessage();

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    // "DISPLAY=:1": the first of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // that is set, with its value.
    static std::string TriedDisplay();

    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };
    static CDisplayStartGuard* s_active;
    Mode m_mode;
    QtMessageHandler m_previous = nullptr;
    std::vector<Held> m_held;
};
