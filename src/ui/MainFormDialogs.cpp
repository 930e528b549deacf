/*
 * Supplies toolkit-backed defaults for any dialog hooks left empty, and runs the bind and settings
 * dialogs modally while the main window is hidden. WithDefaultDialogs fills only the empty
 * members, so hooks injected by tests win. ConnectSetupDialogs likewise gives null firewall and
 * autorun ports inert replacements and routes the icon signals to the actions. Both setup flows
 * hide the window under a guard that keeps the application running, report any std::exception
 * through ShowMessage and show the window again before refreshing status or the hot key.
 */
#include "ui/MainFormDialogs.h"

#include <exception>
#include <string>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/FrameLoop.h"
#include "ui/QtColor.h"

namespace {

// The name of the session-start entry the settings dialog switches.
constexpr const char* AUTORUN_ENTRY_NAME = "Halavane";
// While the window is hidden behind a modal dialog, closing that dialog must not count as
// closing the program's last window: the window comes back right after.
class TKeepRunningWhileHidden {
public:
    // Saves the current quit-on-last-window setting and turns it off. The destructor puts the
    // saved value back, so nested guards unwind in reverse order.
    TKeepRunningWhileHidden() : FOld(QApplication::quitOnLastWindowClosed())
    {
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~TKeepRunningWhileHidden() { QApplication::setQuitOnLastWindowClosed(FOld); }
    TKeepRunningWhileHidden(const TKeepRunningWhileHidden&) = delete;
    TKeepRunningWhileHidden& operator=(const TKeepRunningWhileHidden&) = delete;

private:
    bool FOld;
};

} // namespace

TMainFormDialogs WithDefaultDialogs(TMainFormDialogs Dialogs)
{
    if (!Dialogs.PickImageFile)
        Dialogs.PickImageFile = [](QWidget* Parent, const QString& Filter) {
            return QFileDialog::getOpenFileName(Parent, QString(), QString(), Filter);
        };
    if (!Dialogs.PickColor)
        Dialogs.PickColor = [](QWidget* Parent, TColor Initial) -> std::optional<TColor> {
            const QColor Chosen = QColorDialog::getColor(ToQColor(Initial), Parent);
            // An invalid colour is what the picker returns on cancel, and it maps to no result.
            if (!Chosen.isValid())
                return std::nullopt;
            return FromQColor(Chosen);
        };
    if (!Dialogs.ShowMessage)
        Dialogs.ShowMessage = [](QWidget* Parent, const QString& Text) {
            QMessageBox Box(QMessageBox::Information, QStringLiteral("Halovane"), Text,
                            QMessageBox::Ok, Parent);
            // Plain text makes exception texts with markup-like characters appear literally.
            Box.setTextFormat(Qt::PlainText); // system error texts, shown as they are
            Box.exec();
        };
    if (!Dialogs.OpenUrl)
        Dialogs.OpenUrl = [](const QString& Url) { QDesktopServices::openUrl(QUrl(Url)); };
    return Dialogs;
}

void TfrmMain::ConnectSetupDialogs()
{
    // Filled here so that later code can dereference Firewall and call AutoRun without checking
    // for null.
    if (!FSetup.Firewall)
        FSetup.Firewall = std::make_unique<TNullFirewallRepair>();
    if (!FSetup.AutoRun)
        FSetup.AutoRun = [](const std::string&) { return std::make_unique<TNullAutoStart>(); };
    connect(this, &TfrmMain::BindDeviceRequested, this, [this] { actBindDeviceExecute(); });
    connect(this, &TfrmMain::ConfigRequested, this, [this] { actConfigExecute(); });
}

void TfrmMain::actBindDeviceExecute()
{
    ShowBindingFrom();
}

void TfrmMain::ShowBindingFrom()
{
    if (!FSetup.MakeBindDevice)
        return;
    bool Bound = false;
    {
        // The guard lives only in this block, so the quit setting is restored right after show()
        // and before the status refresh.
        const TKeepRunningWhileHidden KeepRunning;
        hide();
        try {
            const std::unique_ptr<QDialog> Wizard =
                FSetup.MakeBindDevice(this, FConfig, *FSetup.Firewall);
            // A null wizard counts as not bound, and only an accepted dialog sets Bound. If the
            // maker or the dialog throws, the message is shown and the window still comes back.
            Bound = Wizard && Wizard->exec() == QDialog::Accepted;
        } catch (const std::exception& E) {
            FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
        }
        show();
    }
    // The heartbeat now looks for the newly bound controller by its ID until it answers.
    if (Bound) {
        RebuildOutput();
        FLoop->DeviceBound();
    }
    FLoop->ShowDeviceStatus();
}

void TfrmMain::actConfigExecute()
{
    ShowConfigFrom();
}

void TfrmMain::ShowConfigFrom()
{
    if (!FSetup.MakeConfig)
        return;
    {
        const TKeepRunningWhileHidden KeepRunning;
        hide();
        try {
            const std::unique_ptr<IAutoStart> AutoRun = FSetup.AutoRun(AUTORUN_ENTRY_NAME);
            // Used when the factory yields null, so the dialog always receives a port reference.
            TNullAutoStart NoAutoRun;
            const std::unique_ptr<QDialog> Dialog =
                FSetup.MakeConfig(this, FConfig, AutoRun ? *AutoRun : NoAutoRun);
            if (Dialog)
                Dialog->exec();
        } catch (const std::exception& E) {
            FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
        }
        show();
    }
    // A changed hot key takes effect at once, and so do a changed delay and indicator.
    if (OnHotkeyChanged)
        OnHotkeyChanged();
    else
        RegisterHotkeyFromConfig();
    if (FComm && FLoop->DeviceStatus() != TDeviceStatus::dsOffline)
        FLoop->SendSetConfigPacket();
}
