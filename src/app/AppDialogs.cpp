/*
 * Builds the main window's setup dialogs and hands them this platform's helpers. The binding
 * wizard gets makers for an HTTP-based WLED information reader and an Avahi controller finder,
 * which make a new object on each call. The settings dialog is told to say so when no global
 * shortcuts are offered. The update progress maker comes from the form's own factory.
 */
#include "app/AppDialogs.h"

#include "dialogs/FrmBindDevice.h"
#include "dialogs/FrmConfig.h"
#include "dialogs/UpdateProgressForm.h"
#include "platform/linux/AvahiControllerFinder.h"
#include "platform/linux/WledInfoHttp.h"

std::unique_ptr<QDialog> MakeBindDeviceDialog(QWidget* Parent, TAmbientConfig& Config,
                                              IFirewallRepair& Firewall)
{
    auto Wizard = std::make_unique<TfrmBindDevice>(Config, Firewall, Parent);
    Wizard->MakeWledInfo = [] { return std::make_unique<TWledInfoHttp>(); };
    Wizard->MakeControllerFinder = [] { return std::make_unique<TAvahiControllerFinder>(); };
    return Wizard;
}

std::unique_ptr<QDialog> MakeConfigDialog(QWidget* Parent, TAmbientConfig& Config,
                                          IAutoStart& AutoRun, bool ShortcutsOffered)
{
    auto Dialog = std::make_unique<TfrmConfig>(Config, AutoRun, Parent);
    if (!ShortcutsOffered)
        Dialog->ShowNoGlobalShortcuts();
    return Dialog;
}

TUpdateProgressViewFactory MakeUpdateProgressViews()
{
    return UpdateProgressFormFactory();
}
