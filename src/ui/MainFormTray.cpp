// The window's life in the notification area: tray icon and menu, hiding on close, coming
// back to the front, the global hot key and the tray tip.
#include <cstdio>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "ui/Icons.h"
#include "ui/MainForm.h"
#include "ui/Notice.h"

namespace {

// The message a second start of the program sends to the running one.
const QString ACTIVATE_MESSAGE = QStringLiteral("HALO_ACTIVATE");
// How long a tray balloon stays, in milliseconds.
constexpr int TRAY_TIP_MS = 3000;

QString Text(const char* Key, const char* Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

} // namespace

void TfrmMain::BuildTrayIcon()
{
    if (!FShowNotice)
        FShowNotice = [](const QString& Text) {
            ShowNonModalNotice(QStringLiteral("Halovane"), Text);
        };

    pmTrayIcon = new QMenu(this);
    pmTrayIcon->setObjectName(QStringLiteral("pmTrayIcon"));
    const auto AddItem = [this](const char* Name, const char* Caption) {
        auto* Item = new QAction(QString::fromUtf8(Caption), pmTrayIcon);
        Item->setObjectName(QString::fromLatin1(Name));
        pmTrayIcon->addAction(Item);
        return Item;
    };
    const auto AddSeparator = [this](const char* Name) {
        QAction* Item = pmTrayIcon->addSeparator();
        Item->setObjectName(QString::fromLatin1(Name));
    };
    QAction* N1 = AddItem("N1", "打开窗口");
    QAction* N6 = AddItem("N6", "绑定设备");
    AddItem("N5", "软件设置"); // no handler: the item does nothing
    AddSeparator("N7");
    QAction* N4 = AddItem("N4", "合作联系");
    QAction* N8 = AddItem("N8", "检查更新");
    AddSeparator("N3");
    QAction* N2 = AddItem("N2", "退出程序");

    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    // N6 and N8 stand for the window's bind and upgrade actions: they carry those actions'
    // captions and run them. Looked up by name when used, so an action made after the tray
    // is served as well.
    const auto RunAction = [this](const char* ActionName) {
        if (auto* Action = findChild<QAction*>(QString::fromLatin1(ActionName)))
            Action->trigger();
    };
    connect(N6, &QAction::triggered, this, [RunAction] { RunAction("actBindDevice"); });
    connect(N8, &QAction::triggered, this, [RunAction] { RunAction("actUpgrade"); });
    connect(pmTrayIcon, &QMenu::aboutToShow, this, [this] { RefreshTrayCaptions(); });

    TrayIcon1 = new QSystemTrayIcon(LoadIcon(ICON_PROGRAM), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setContextMenu(pmTrayIcon);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason Reason) {
                if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
                    TrayIcon1Click();
            });

    if (FHotKey && FHotKey->EventHandle() >= 0) {
        FHotKeyNotifier =
            std::make_unique<QSocketNotifier>(FHotKey->EventHandle(), QSocketNotifier::Read);
        connect(FHotKeyNotifier.get(), &QSocketNotifier::activated, this,
                [this] { HotKeyEventsReady(); });
    }
}

void TfrmMain::RefreshTrayCaptions()
{
    const std::pair<const char*, const char*> Mirrors[] = {{"N6", "actBindDevice"},
                                                           {"N8", "actUpgrade"}};
    for (const auto& [ItemName, ActionName] : Mirrors) {
        auto* Item = pmTrayIcon->findChild<QAction*>(QString::fromLatin1(ItemName));
        auto* Action = findChild<QAction*>(QString::fromLatin1(ActionName));
        if (Item && Action && Action != Item)
            Item->setText(Action->text());
    }
    TrayIcon1->setToolTip(windowTitle());
}

bool TfrmMain::AppMessage(const QString& Message)
{
    if (Message.trimmed() != ACTIVATE_MESSAGE)
        return false;
    RestoreFromTray();
    return true;
}

void TfrmMain::RestoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    update();
}

void TfrmMain::closeEvent(QCloseEvent* Event)
{
    // The close box, Alt+F4 and the system menu only hide the window; the light goes on.
    Event->ignore();
    hide();
    TrayIcon1->show();
}

void TfrmMain::TrayIcon1Click()
{
    RestoreFromTray();
}

void TfrmMain::N1Click()
{
    RestoreFromTray();
}

void TfrmMain::N2Click()
{
    // exit, not quit: quit would first ask every window to close, and this one refuses.
    QCoreApplication::exit(0);
}

void TfrmMain::ShowTrayTip(const QString& ATitle, const QString& AText)
{
    std::fprintf(stderr, "halovane: tray tip: %s: %s\n", ATitle.toUtf8().constData(),
                 AText.toUtf8().constData());
    if (TrayIcon1 && TrayIcon1->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->showMessage(ATitle, AText, QSystemTrayIcon::NoIcon, TRAY_TIP_MS);
    else
        FShowNotice(ATitle + u'\n' + AText);
}

void TfrmMain::RegisterHotkeyFromConfig()
{
    if (!FHotKey)
        return;
    FHotKey->Unregister();
    if (!FConfig.HotkeyToggleEnabled || FConfig.HotkeyToggle == 0)
        return;
    if (FHotKey->Register(FConfig.HotkeyToggle) == THotKeyResult::hkrOk) {
        // Presses read while the grabs were made wait in memory, out of the notifier's sight.
        HotKeyEventsReady();
        return;
    }
    ShowTrayTip(Text("Msg.Hotkey", "热键"),
                Text("Msg.HotkeyRegFailed", "热键注册失败，可能已被其他程序占用。"));
}

void TfrmMain::HotKeyEventsReady()
{
    for (int Presses = FHotKey->DispatchEvents(); Presses > 0; --Presses)
        WMHotKey(HOTKEY_ID_TOGGLE);
}

void TfrmMain::WMHotKey(int Id)
{
    if (Id != HOTKEY_ID_TOGGLE)
        return;
    FSession->ToggleLight();
}
