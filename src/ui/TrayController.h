#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "ports/HotKey.h"

class QAction;
class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
class QWidget;
class TAmbientConfig;

// What the tray's menu items and the hot key do; every member must be set.
struct TTrayCommands {
    std::function<void()> ShowWindow;  // the icon's click and "show window"
    std::function<void()> Contact;     // "contact us"
    std::function<void()> ToggleLight; // a press of the toggle hot key
    QAction* BindAction = nullptr;     // "bind device" runs it and carries its caption
    QAction* ConfigAction = nullptr;   // "settings" runs it
    QAction* UpgradeAction = nullptr;  // "check for updates" the same
};

// The window's life in the notification area: the tray icon and its menu, the tray tips (a
// plain notice where there is no tray) and the global hot key that switches the light.
class TTrayController final : public QObject {
    Q_OBJECT

public:
    // The menu belongs to Window, whose title is the icon's tooltip; the window owns the
    // controller and frees it first. HotKey may be null (no hot key at all); ShowNotice
    // empty: a non-modal message box.
    TTrayController(QWidget& Window, const TAmbientConfig& Config, TTrayCommands Commands,
                    std::unique_ptr<IHotKeyBackend> HotKey,
                    std::function<void(const QString& Text)> ShowNotice);
    // Gives the hot key back.
    ~TTrayController() override;

    // Shows the icon in the tray.
    void ShowIcon();
    // A 3000 ms balloon from the tray icon; the plain notice when there is no tray.
    void ShowTip(const QString& Title, const QString& Text);
    // (Re-)registers the stored toggle hot key; a refused key gives the "Msg.HotkeyRegFailed"
    // tip, one the desktop or keyboard cannot give the "Msg.HotkeyUnsupported" tip.
    void RegisterHotKey();
    // A press of global hot key Id: HOTKEY_ID_TOGGLE switches the light off or on.
    void HotKeyPressed(int Id);
    // The menu's captions in the current language, and the icon's tooltip.
    void Retranslate();

    QSystemTrayIcon* Icon() const noexcept { return FIcon; }
    QMenu* Menu() const noexcept { return FMenu; }

private:
    void MirrorActionCaptions();
    void HotKeyEventsReady();
    // Ends the program without a close request: the message loop stops, the window is freed.
    static void QuitClick();

    QWidget& FWindow;
    const TAmbientConfig& FConfig;
    TTrayCommands FCommands;
    std::unique_ptr<IHotKeyBackend> FHotKey;
    std::unique_ptr<QSocketNotifier> FHotKeyNotifier; // goes before the backend
    std::function<void(const QString&)> FShowNotice;
    QMenu* FMenu = nullptr;
    QAction* FBindItem = nullptr;
    QAction* FUpgradeItem = nullptr;
    QSystemTrayIcon* FIcon = nullptr;
};
