/*
 * Opens a separate xcb connection with one small window, moves the input focus between windows and
 * counts the titled windows on screen. The window id doubles as the sign of success: it stays 0
 * when connecting fails, and the public calls then return without sending anything. Requests that
 * must have taken effect are followed by a query whose reply is awaited, since xcb otherwise only
 * queues them.
 */
#include "support/OtherXClient.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

OtherXClient::OtherXClient()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for
    // rather than tested as null.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (screen == nullptr)
        return;
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 900, 700, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
}

OtherXClient::~OtherXClient()
{
    if (m_window != 0)
        xcb_destroy_window(m_connection, m_window);
    // Runs for a failed connection too, as xcb requires to release it.
    xcb_disconnect(m_connection);
}

void OtherXClient::TakeFocus()
{
    if (!Usable())
        return;
    if (!m_mapped) {
        xcb_map_window(m_connection, m_window);
        m_mapped = true;
        // Focus may only go to a window the server shows: wait for the map.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    GiveFocusTo(m_window);
}

void OtherXClient::GiveFocusTo(std::uint32_t window)
{
    if (!Usable())
        return;
    // The server's own time: a focus change stamped earlier than the last one
    // would be ignored.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // The server handles one connection's requests in order, so this reply arrives only after the
    // focus request was processed. The reply's content is not used, just freed.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

int OtherXClient::CountShownWindows(const char* title)
{
    if (!Usable())
        return 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
    if (tree == nullptr)
        return 0;
    int count = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
        // A window can vanish between the tree query and this one; the reply is then null and the
        // window counts as not shown.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            continue;
        xcb_get_property_reply_t* name =
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        // The property value carries no terminating zero, so the lengths are compared before the
        // bytes. The request reads at most 256 four-byte units, which is 1024 bytes, so a longer
        // title never matches.
        if (name && std::size_t(xcb_get_property_value_length(name)) == std::strlen(title) &&
            std::memcmp(xcb_get_property_value(name), title, std::strlen(title)) == 0)
            ++count;
        std::free(name);
    }
    std::free(tree);
    return count;
}
