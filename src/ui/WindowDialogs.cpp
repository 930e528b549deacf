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

#include "session/FrameLoop.h"
#include "ui/QtColor.h"

namespace {

// The name of the session-start entry the settings dialog switches.
constexpr const char* AUTORUN_ENTRY_NAME = "Halavane";
// What the repair says when the program was given no firewall backend.
constexpr const char* NO_FIREWALL_REPAIR = "firewall repair is not available";

// Starting with the session when the program supplied no manager: never on, stores nothing.
class TNoAutoRun final : public IAutoRunManager {
public:
    bool IsAutoRunEnabled() override { return false; }
    void SetStartWithWindows(bool) override {}
    void SetParameters(const std::string&) override {}
    void UpdateRegistry() override {}
};

// Firewall repair when the program supplied none: repairs nothing and says so.
class TNoFirewallRepair final : public IFirewallRepair {
public:
    bool RepairFirewallRulesForHalovane(const std::string&, std::string& AError) override
    {
        AError = NO_FIREWALL_REPAIR;
        return false;
    }
    bool OpenFirewallAllowedAppsPage() override { return false; }
};

// While the window is hidden behind a modal dialog, closing that dialog must not count as
// closing the program's last window: the window comes back right after.
class TKeepRunningWhileHidden {
public:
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
            if (!Chosen.isValid())
                return std::nullopt;
            return FromQColor(Chosen);
        };
    if (!Dialogs.ShowMessage)
        Dialogs.ShowMessage = [](QWidget* Parent, const QString& Text) {
            QMessageBox Box(QMessageBox::Information, QStringLiteral("Halovane"), Text,
                            QMessageBox::Ok, Parent);
            Box.setTextFormat(Qt::PlainText); // system error texts, shown as they are
            Box.exec();
        };
    if (!Dialogs.OpenUrl)
        Dialogs.OpenUrl = [](const QString& Url) { QDesktopServices::openUrl(QUrl(Url)); };
    return Dialogs;
}

void TfrmMain::ConnectSetupDialogs()
{
    if (!FSetup.Firewall)
        FSetup.Firewall = std::make_unique<TNoFirewallRepair>();
    if (!FSetup.AutoRun)
        FSetup.AutoRun = [](const std::string&) { return std::make_unique<TNoAutoRun>(); };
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
        const TKeepRunningWhileHidden KeepRunning;
        hide();
        try {
            const std::unique_ptr<QDialog> Wizard =
                FSetup.MakeBindDevice(this, FConfig, *FSetup.Firewall);
            Bound = Wizard && Wizard->exec() == QDialog::Accepted;
        } catch (const std::exception& E) {
            FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
        }
        show();
    }
    // The heartbeat now looks for the newly bound controller by its ID until it answers.
    FSession->BindingClosed(Bound);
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
            const std::unique_ptr<IAutoRunManager> AutoRun = FSetup.AutoRun(AUTORUN_ENTRY_NAME);
            TNoAutoRun NoAutoRun;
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
    FSession->SettingsChanged();
}
