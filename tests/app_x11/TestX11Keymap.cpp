// The X11 road of the keyboard layout: the server's core keyboard read through xkbcommon-x11.
// Xvfb starts with the US layout, so the names are those of the US keymap.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "app/inputs/KeyNames.h"
#include "app/inputs/RunKeymap.h"

namespace cobaltine {
namespace {

TEST(X11Keymap, TheServersDefaultKeymapGivesTheUSNames) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "no X server (run under xvfb-run)";
    const auto us = Keymap::compile(KeymapNames{"pc105", "us", "", ""});
    ASSERT_TRUE(us.has_value());
    const LayoutNames expected = RunKeymap::namesOf(&*us);
    EXPECT_EQ(expected.at(0x04), "A");

    const auto keymap = Keymap::fromX11(connection);
    ASSERT_TRUE(keymap.has_value());
    EXPECT_EQ(RunKeymap::namesOf(&*keymap), expected);
    // The system's source prefers the server over the keyboard settings file.
    const RunKeymap run(RunKeymap::systemSource(connection, "/nonexistent/keyboard"));
    EXPECT_EQ(run.layoutNames(), expected);
    xcb_disconnect(connection);
}

}  // namespace
}  // namespace cobaltine
