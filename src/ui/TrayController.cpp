/*
 * Builds the tray icon and its menu, wires each item either to a command function or to an action
 * the window owns, and turns readiness on the hot key backend's event handle into toggle commands.
 * Tips go to the tray balloon while the icon is shown and a tray exists, otherwise to the notice
 * callback. RegisterHotKey reads the config through a reference, so it picks up the values current
 * at each call.
 */
#include "ui/TrayController.h"

#include <cstdio>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QWidget>

#include "settings/AmbientConfig.h"
#include "ui/Icons.h"
#include "ui/Notice.h"
#include "ui/WindowTexts.h"

namespace {

// How long a tray balloon stays, in milliseconds.
constexpr int TRAY_TIP_MS = 3000;

} // namespace

TTrayController::TTrayController(QWidget& Window, const TAmbientConfig& Config,
                                 TTrayCommands Commands, std::unique_ptr<IHotKeyBackend> HotKey,
                                 std::function<void(const QString& Text)> ShowNotice)
    : FWindow(Window), FConfig(Config), FCommands(std::move(Commands)), FHotKey(std::move(HotKey)),
      FShowNotice(std::move(ShowNotice))
{
    // With this default in place, ShowTip can call FShowNotice without checking it.
    if (!FShowNotice)
        FShowNotice = [](const QString& Text) {
            ShowNonModalNotice(QStringLiteral("Halovane"), Text);
        };

    // The items keep the names under which the text table has their captions.
    FMenu = new QMenu(&Window);
    FMenu->setObjectName(QStringLiteral("pmTrayIcon"));
    // Items are parented to FMenu and are freed with it; the menu itself is a child of Window.
    const auto AddItem = [this](const char* Name, const char* Caption) {
        auto* Item = new QAction(QString::fromUtf8(Caption), FMenu);
        Item->setObjectName(QString::fromLatin1(Name));
        FMenu->addAction(Item);
        return Item;
    };
    const auto AddSeparator = [this](const char* Name) {
        FMenu->addSeparator()->setObjectName(QString::fromLatin1(Name));
    };
    // The object names are the text table keys; these literal captions stand only until the menu
    // is translated.
    QAction* ShowItem = AddItem("N1", "打开窗口");
    FBindItem = AddItem("N6", "绑定设备");
    QAction* ConfigItem = AddItem("N5", "软件设置");
    AddSeparator("N7");
    QAction* ContactItem = AddItem("N4", "合作联系");
    FUpgradeItem = AddItem("N8", "检查更新");
    AddSeparator("N3");
    QAction* QuitItem = AddItem("N2", "退出程序");

    connect(ShowItem, &QAction::triggered, this, [this] { FCommands.ShowWindow(); });
    connect(ContactItem, &QAction::triggered, this, [this] { FCommands.Contact(); });
    connect(QuitItem, &QAction::triggered, this, &TTrayController::QuitClick);
    // These items call trigger on the window's actions, so the actions' own handlers run; all
    // three actions must already exist when the controller is built.
    connect(FBindItem, &QAction::triggered, FCommands.BindAction, &QAction::trigger);
    connect(ConfigItem, &QAction::triggered, FCommands.ConfigAction, &QAction::trigger);
    connect(FUpgradeItem, &QAction::triggered, FCommands.UpgradeAction, &QAction::trigger);
    // The bind and upgrade captions and the tooltip are copied again just before each display,
    // because the actions and the window title can change their text at any time.
    connect(FMenu, &QMenu::aboutToShow, this, [this] { MirrorActionCaptions(); });

    FIcon = new QSystemTrayIcon(LoadIcon(ICON_PROGRAM), this);
    FIcon->setObjectName(QStringLiteral("trayIcon"));
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason Reason) {
                // Only a click or a double click opens the window; a context request shows the
                // menu set above.
                if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
                    FCommands.ShowWindow();
            });

    // A negative handle gives no notifier; presses are then read only right after a successful
    // registration.
    if (FHotKey && FHotKey->EventHandle() >= 0) {
        FHotKeyNotifier =
            std::make_unique<QSocketNotifier>(FHotKey->EventHandle(), QSocketNotifier::Read);
        connect(FHotKeyNotifier.get(), &QSocketNotifier::activated, this,
                [this] { HotKeyEventsReady(); });
    }
}

TTrayController::~TTrayController()
{
    // The global key goes back first, so no press arrives while the rest is freed.
    if (FHotKey)
        FHotKey->Unregister();
    // The notifier is freed here, after Unregister, and before the members are destroyed.
    FHotKeyNotifier.reset();
}

void TTrayController::ShowIcon()
{
    FIcon->show();
}

void TTrayController::Retranslate()
{
    TranslateWindowPart(FMenu);
    MirrorActionCaptions();
}

void TTrayController::MirrorActionCaptions()
{
    FBindItem->setText(FCommands.BindAction->text());
    FUpgradeItem->setText(FCommands.UpgradeAction->text());
    // The tooltip follows the window's title.
    FIcon->setToolTip(FWindow.windowTitle());
}

void TTrayController::QuitClick()
{
    // exit, not quit: quit would first ask every window to close, and the window refuses.
    QCoreApplication::exit(0);
}

void TTrayController::ShowTip(const QString& Title, const QString& Text)
{
    // Every tip is written to standard error first, whether or not it is shown.
    std::fprintf(stderr, "halovane: tray tip: %s: %s\n", Title.toUtf8().constData(),
                 Text.toUtf8().constData());
    if (FIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        FIcon->showMessage(Title, Text, QSystemTrayIcon::NoIcon, TRAY_TIP_MS);
    else
        FShowNotice(Title + u'\n' + Text);
}

void TTrayController::RegisterHotKey()
{
    if (!FHotKey)
        return;
    // Unregistering first means that a disabled or zero key in the config leaves no key held from
    // an earlier call.
    FHotKey->Unregister();
    if (!FConfig.HotkeyToggleEnabled || FConfig.HotkeyToggle == 0)
        return;
    const THotKeyResult Result = FHotKey->Register(FConfig.HotkeyToggle);
    if (Result == THotKeyResult::hkrOk) {
        // Presses read while the grabs were made wait in memory, out of the notifier's sight.
        HotKeyEventsReady();
        return;
    }
    // No other program is to blame when the desktop or the keyboard cannot give the key.
    ShowTip(TableText("Msg.Hotkey", "热键"),
            Result == THotKeyResult::hkrUnsupported
                ? TableText("Msg.HotkeyUnsupported", "此桌面无法使用该热键。")
                : TableText("Msg.HotkeyRegFailed", "热键注册失败，可能已被其他程序占用。"));
}

void TTrayController::HotKeyEventsReady()
{
    // DispatchEvents returns the number of presses read; each press becomes one toggle, so two
    // presses switch the light and then switch it back.
    for (int Presses = FHotKey->DispatchEvents(); Presses > 0; --Presses)
        HotKeyPressed(HOTKEY_ID_TOGGLE);
}

void TTrayController::HotKeyPressed(int Id)
{
    // Any other Id is ignored.
    if (Id == HOTKEY_ID_TOGGLE)
        FCommands.ToggleLight();
}
