// The desktop's colour scheme for the tray icon: the portal's "color-scheme" when it states one,
// else the desktop palette; asked without waiting, on a private bus, and asked again when the
// portal says the setting changed.
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <optional>

#include <gtest/gtest.h>

#include "app/shell/DesktopColorScheme.h"
#include "tests/app/shell/PrivateBus.h"

namespace cobaltine {
namespace {

using testing::PrivateBus;
using testing::processEventsUntil;

// Shared by serve, handleMessage and announce, so the object that answers calls and the signals it
// sends carry the same path and interface.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

// A stand-in for the desktop portal's settings: answers Read of the colour scheme as the portal
// does (the value in a variant in the reply's variant), or never answers.
class FakePortal final : public QDBusVirtualObject {
  public:
    // Keeps the connection for announce, so serve has to run before a signal can be sent. The
    // object is registered only if the service name was obtained, and false from either step fails
    // the caller's ASSERT.
    bool serve(QDBusConnection connection) {
        connection_ = connection;
        return connection.registerService("org.freedesktop.portal.Desktop") &&
               connection.registerVirtualObject(portalPath, this);
    }

    QString introspect(const QString&) const override { return {}; }

    // Returning false leaves a message to Qt D-Bus as not handled; returning true claims it,
    // whether or not a reply was sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != settings || message.member() != "Read") return false;
        // Counted before the arguments are looked at, so refused and unanswered reads count too.
        // The tests use this to see that a question arrived.
        ++reads;
        const auto arguments = message.arguments();
        if (arguments.size() != 2 || arguments[0] != "org.freedesktop.appearance" ||
            arguments[1] != "color-scheme") {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                                     "Requested setting not found"));
            return true;
        }
        // Claims the call without replying, so Qt sends no error in its place and the caller is
        // left waiting until its own time limit.
        if (isSilent) return true;
        // With value 1 the reply is a variant that holds a variant that holds the unsigned 1.
        // Compare announce, which wraps the value only once.
        const QDBusVariant inner(QVariant::fromValue(value));
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

    // Says that a setting changed, as the portal does.
    void announce(const QString& nameSpace, const QString& key) {
        // Sends the current value under whatever key is given, so set value before calling this.
        auto signal = QDBusMessage::createSignal(portalPath, settings, "SettingChanged");
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        connection_.send(signal);
    }

    uint value = 0;
    bool isSilent = false;
    int reads = 0;

  private:
    // QDBusConnection has no default constructor, so the member needs some initial connection
    // until serve replaces it.
    QDBusConnection connection_{QString()};
};

// Sets window and text far apart in brightness, 35 against 230 for dark and 239 against 20 for
// light, so the palette is clearly one or the other.
QPalette paletteOf(ColorScheme scheme) {
    QPalette palette;
    const bool isDark = scheme == ColorScheme::dark;
    palette.setColor(QPalette::Window, isDark ? QColor(35, 35, 35) : QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, isDark ? QColor(230, 230, 230) : QColor(20, 20, 20));
    return palette;
}

TEST(DesktopColorScheme, ThePortalsPreferenceElseTheDesktopPalette) {
    struct Case {
        const char* name;
        // When this is empty the portal object is not served, so the application's question finds
        // no service on the bus.
        std::optional<uint> portal;  // none: no portal on the bus
        ColorScheme palette;
        ColorScheme expected;
    };
    const Case cases[] = {
        {"portal prefers dark", 1, ColorScheme::light, ColorScheme::dark},
        {"portal prefers light", 2, ColorScheme::dark, ColorScheme::light},
        {"no preference: the palette", 0, ColorScheme::dark, ColorScheme::dark},
        {"an unknown value: the palette", 7, ColorScheme::light, ColorScheme::light},
        {"no portal: the palette", std::nullopt, ColorScheme::dark, ColorScheme::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        FakePortal portal;
        if (c.portal) {
            portal.value = *c.portal;
            ASSERT_TRUE(portal.serve(bus.connect("portal")));
        }
        DesktopColorScheme scheme(bus.connect("application"), paletteOf(c.palette));
        // Asked without waiting: the palette decides until the answer comes.
        EXPECT_EQ(scheme.scheme(), c.palette);
        if (c.portal) {
            EXPECT_TRUE(processEventsUntil([&] { return portal.reads == 1; }));
        }
        // The result is ignored on purpose. In the three cases where the palette stays, the
        // condition never becomes true and the wait runs to its limit, which gives a wrong change
        // time to appear before the check below.
        processEventsUntil([&] { return scheme.scheme() != c.palette; }, 150);
        EXPECT_EQ(scheme.scheme(), c.expected);
    }
}

TEST(DesktopColorScheme, AChangeTheDesktopAnnouncesIsHeard) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal;
    // The portal says light while the palette is dark, so reaching light shows that the first
    // answer has arrived and that reads is 1.
    portal.value = 2;
    ASSERT_TRUE(portal.serve(bus.connect("portal")));
    DesktopColorScheme scheme(bus.connect("application"), paletteOf(ColorScheme::dark));
    ASSERT_TRUE(processEventsUntil([&] { return scheme.scheme() == ColorScheme::light; }));

    bool heard = false;
    // The first function reads the scheme so that it is tracked; the second notes that it changed.
    Tracking tracking = track([&] { (void)scheme.scheme(); }, [&] { heard = true; });
    // Another setting changing asks nothing.
    portal.value = 1;
    // This signal carries the value 1, which would mean dark, under another key. The scheme must
    // not ask the portal again because of it.
    portal.announce("org.freedesktop.appearance", "accent-color");
    processEventsUntil([&] { return portal.reads > 1; }, 150);
    EXPECT_EQ(portal.reads, 1);
    portal.announce("org.freedesktop.appearance", "color-scheme");
    EXPECT_TRUE(processEventsUntil([&] { return scheme.scheme() == ColorScheme::dark; }));
    EXPECT_TRUE(heard);

    // Back to no preference: the palette again.
    portal.value = 0;
    portal.announce("org.freedesktop.appearance", "color-scheme");
    // Third read: one at the start, one for the change to dark, one for this change. The count
    // rises before the reply has travelled back, so events are processed a little longer before
    // the scheme is checked.
    ASSERT_TRUE(processEventsUntil([&] { return portal.reads == 3; }));
    processEventsUntil([&] { return false; }, 100);
    EXPECT_EQ(scheme.scheme(), ColorScheme::dark);
}

TEST(DesktopColorScheme, APortalThatNeverAnswersLeavesThePalette) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal;
    portal.isSilent = true;
    ASSERT_TRUE(portal.serve(bus.connect("portal")));
    {
        // The inner scope destroys the scheme while its read is still open; the bus and the portal
        // live on outside it.
        DesktopColorScheme scheme(bus.connect("application"), paletteOf(ColorScheme::light));
        ASSERT_TRUE(processEventsUntil([&] { return portal.reads == 1; }));
        EXPECT_EQ(scheme.scheme(), ColorScheme::light);
    }
    // Gone with its read unanswered: nothing reaches it when the read runs out.
    processEventsUntil([&] { return false; }, DesktopColorScheme::readTimeout + 200);
}

TEST(DesktopColorScheme, PortalValues) {
    // Wraps a value in the given number of variants: depth 2 matches the reply to Read, depth 1
    // the signal, and 0 is the bare value.
    const auto wrapped = [](const QVariant& value, int depth) {
        QVariant result = value;
        for (int i = 0; i < depth; ++i)
            result = QVariant::fromValue(QDBusVariant(result));
        return result;
    };
    EXPECT_EQ(DesktopColorScheme::portalScheme(wrapped(QVariant::fromValue(1u), 2)),
              ColorScheme::dark);
    EXPECT_EQ(DesktopColorScheme::portalScheme(wrapped(QVariant::fromValue(2u), 1)),
              ColorScheme::light);
    EXPECT_EQ(DesktopColorScheme::portalScheme(QVariant::fromValue(2u)), ColorScheme::light);
    EXPECT_EQ(DesktopColorScheme::portalScheme(wrapped(QVariant::fromValue(0u), 2)), std::nullopt);
    // Text is not accepted in place of the number, even when it names a scheme. Like 0 and an
    // invalid QVariant, it yields no scheme, which leaves the decision to the palette.
    EXPECT_EQ(DesktopColorScheme::portalScheme(wrapped(QVariant("dark"), 2)), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::portalScheme(QVariant()), std::nullopt);
}

}  // namespace
}  // namespace cobaltine
