#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "ports/AutoStart.h"
#include "ports/FirewallRepair.h"
#include "ui/UpdateProgressView.h"

class QAction;
class QDialog;
class QLabel;
class QWidget;
class TAmbientConfig;
class TLightSession;
class TUpdateWorkflow;
struct TWindowDialogs;

// Makers of the modal setup dialogs. The dialogs live in a library above this one, so the
// program passes these in; each gets the parent, the settings and the port it needs.
using TBindDeviceDialogMaker = std::function<std::unique_ptr<QDialog>(
    QWidget* Parent, TAmbientConfig& Config, IFirewallRepair& Firewall)>;
using TConfigDialogMaker = std::function<std::unique_ptr<QDialog>(
    QWidget* Parent, TAmbientConfig& Config, IAutoStart& AutoRun)>;

// The setup dialogs with their ports, and the update progress dialog.
struct TSetupServices {
    TBindDeviceDialogMaker MakeBindDevice;     // empty: the bind action does nothing
    TConfigDialogMaker MakeConfig;             // empty: the settings action does nothing
    TAutoStartFactory AutoRun;                 // empty: starting with the session stays off
    std::unique_ptr<IFirewallRepair> Firewall; // null: the repair says it is unavailable
    TUpdateProgressViewFactory CreateUpdateProgressView; // empty: no progress dialog
};

// What the setup actions ask of the window around them; every member must be set.
struct TSetupHooks {
    // The settings dialog has closed: the hot key is registered anew.
    std::function<void()> HotKeyChanged;
    // A tray tip of the update workflow.
    std::function<void(const QString& Title, const QString& Text)> ShowTrayTip;
    // The updater has taken over: the program ends at once.
    std::function<void()> Quit;
};

// The window's setup actions: binding a controller, the settings dialog and the software
// update with its version label. The window hides behind each modal dialog and comes back.
class TSetupActions final : public QObject {
    Q_OBJECT

public:
    // Makes the actions (children of Window, where the translation finds them), the version
    // label at the window's bottom right and the update workflow.
    TSetupActions(QWidget& Window, TAmbientConfig& Config, TLightSession& Session,
                  const TWindowDialogs& Dialogs, TSetupServices Services, TSetupHooks Hooks);

    // Hides the window, runs the binding wizard modally, tells the session whether it bound a
    // controller (then looked for by its new ID), and shows the window again.
    void ShowBindingForm();
    // Hides the window, runs the settings dialog modally and shows the window again; then the
    // hot key is registered anew and the session sends the new settings to the controller.
    void ShowConfigForm();
    // The creation's update step: a silent check.
    void StartupUpdateCheck();
    // The actions' captions and the update state in the current language.
    void Retranslate();

    QAction* BindAction() const noexcept { return actBindDevice; }
    QAction* ConfigAction() const noexcept { return actConfig; }
    // The upgrade action, whose caption follows the update state (for the tray menu).
    QAction* UpgradeAction() const noexcept { return actUpgrade; }
    TUpdateWorkflow* UpdateWorkflow() const noexcept { return FUpdate; }

private:
    // Runs Dialog modally while the window is hidden; an exception becomes a message.
    bool RunHidden(const std::function<bool()>& Dialog);
    void CreateVersionLabel();

    QWidget& FWindow;
    TAmbientConfig& FConfig;
    TLightSession& FSession;
    const TWindowDialogs& FDialogs;
    TSetupServices FServices;
    TSetupHooks FHooks;
    QAction* actBindDevice = nullptr;
    QAction* actConfig = nullptr;
    QAction* actUpgrade = nullptr;
    QLabel* lblVer = nullptr;
    TUpdateWorkflow* FUpdate = nullptr; // a child of this object
};
