#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include <gtest/gtest.h>

#include "platform/wayland/MockShortcuts.h"
#include "platform/wayland/PortalHotKey.h"
#include "platform/wayland/TestRig.h"

namespace {

// Stored codes: key in bits 0-12, Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
TEST(PortalTrigger, NamesModifiersAndKeySymbol)
{
    const struct {
        std::uint16_t Code;
        const char* Trigger;
    } cases[] = {
        {0x4000 | 0x8000 | 0x4C, "CTRL+ALT+l"}, // letters by their unshifted symbol
        {0x2000 | 0x7B, "SHIFT+F12"},
        {0x4000 | 0x2000 | 0x8000 | 0x35, "CTRL+ALT+SHIFT+5"},
        {0x8000 | 0x2E, "ALT+Delete"},
        {0x4000 | 0x61, "CTRL+KP_1"},
        {0x4000 | 0x14, ""}, // Caps Lock cannot be a shortcut
        {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalTrigger(c.Code), c.Trigger) << std::hex << c.Code;
}

bool Readable(int Fd)
{
    pollfd p{Fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

class PortalHotKeyTest : public ::testing::Test {
protected:
    PortalHotKeyTest() { EnsureQtApplication(); }
    TRigFolder Folder;
    TPrivateBus Bus{Folder.Path()};
    std::vector<THotKeyResult> Results;

    TPortalHotKeyOptions Options()
    {
        TPortalHotKeyOptions options;
        options.BusAddress = Bus.Address();
        options.Description = "Licht an und aus";
        options.BindResult = [this](THotKeyResult R) { Results.push_back(R); };
        return options;
    }
};

} // namespace

// A desktop without the portal: unsupported, with a reason for the settings dialog.
TEST_F(PortalHotKeyTest, DesktopWithoutThePortalIsUnsupported)
{
    TPortalHotKey hotKey(Options());
    EXPECT_EQ(hotKey.Register(0x4000 | 0x4C), THotKeyResult::hkrUnsupported);
    EXPECT_FALSE(hotKey.Offered());
    EXPECT_NE(hotKey.UnsupportedReason().find("no global shortcuts"), std::string::npos);
    EXPECT_EQ(hotKey.DispatchEvents(), 0);
}

// The shortcut is bound with its trigger and description; presses of it (and only of it) wake
// the handle and are counted once.
TEST_F(PortalHotKeyTest, BindsTheShortcutAndCountsItsPresses)
{
    TMockShortcutsThread portal(QString::fromStdString(Bus.Address()));
    TPortalHotKey hotKey(Options());
    ASSERT_EQ(hotKey.Register(0x4000 | 0x8000 | 0x4C), THotKeyResult::hkrOk)
        << hotKey.UnsupportedReason();
    ASSERT_TRUE(WaitFor([&] { return !Results.empty(); }, 5000));
    EXPECT_EQ(Results, std::vector<THotKeyResult>{THotKeyResult::hkrOk});
    EXPECT_EQ(portal->LastTrigger(), QStringLiteral("CTRL+ALT+l"));
    EXPECT_EQ(portal->LastDescription(), QStringLiteral("Licht an und aus"));

    portal->Press(QStringLiteral("toggle-light"));
    portal->Press(QStringLiteral("something-else"));
    portal->Press(QStringLiteral("toggle-light"));
    ASSERT_TRUE(WaitFor([&] { return Readable(hotKey.EventHandle()); }, 5000));
    WaitFor([] { return false; }, 100); // let every signal in
    EXPECT_EQ(hotKey.DispatchEvents(), 2);
    EXPECT_EQ(hotKey.DispatchEvents(), 0);
    EXPECT_FALSE(Readable(hotKey.EventHandle()));

    // Unregister closes the session: later presses of the old session count for nothing.
    hotKey.Unregister();
    ASSERT_TRUE(WaitFor([&] { return portal->ClosedSessions == 1; }, 5000));
    portal->Press(QStringLiteral("toggle-light"));
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(hotKey.DispatchEvents(), 0);
}

// The user declining (or the desktop failing) to bind is reported, and the session closed.
TEST_F(PortalHotKeyTest, RefusedBindingIsReported)
{
    TMockShortcutsThread portal(QString::fromStdString(Bus.Address()));
    for (const uint response : {1u, 2u}) {
        SCOPED_TRACE(response);
        portal->BindResponse = response;
        Results.clear();
        const int closed = portal->ClosedSessions;
        TPortalHotKey hotKey(Options());
        ASSERT_EQ(hotKey.Register(0x2000 | 0x7B), THotKeyResult::hkrOk);
        ASSERT_TRUE(WaitFor([&] { return !Results.empty(); }, 5000));
        EXPECT_EQ(Results, std::vector<THotKeyResult>{THotKeyResult::hkrRefused});
        EXPECT_TRUE(WaitFor([&] { return portal->ClosedSessions == closed + 1; }, 5000));
    }
}
