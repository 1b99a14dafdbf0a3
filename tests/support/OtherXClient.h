#pragma once

#include <cstdint>

struct xcb_connection_t;

// Another program on the same X server, as far as the server can tell: a
// connection of its own with one small window. Taking the input focus to it
// makes the test's windows inactive the way a click into another application
// does. Needs DISPLAY; Usable() is false without a server.
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool Usable() const { return m_window != 0; }
    // Maps the window (once) and gives it the input focus; waits until the
    // server has done both.
    void TakeFocus();
    // Gives the input focus to a window of the test (its winId()), as a
    // person clicking back into it would.
    void GiveFocusTo(std::uint32_t window);
    // How many top-level windows on the screen are shown (viewable) with this
    // title, whichever program made them.
    int CountShownWindows(const char* title);

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    bool m_mapped = false;
};
