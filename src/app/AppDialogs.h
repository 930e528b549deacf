#pragma once

#include <memory>

#include "ui/UpdateProgressView.h"

class IAutoStart;
class IFirewallRepair;
class QDialog;
class QWidget;
class TAmbientConfig;

// The setup dialogs and the update progress dialog, made for the main window. Kept apart from
// the window's services, so only this file includes the dialogs.

// The binding wizard over Config with Firewall for its repair button.
std::unique_ptr<QDialog> MakeBindDeviceDialog(QWidget* Parent, TAmbientConfig& Config,
                                              IFirewallRepair& Firewall);
// The settings dialog over Config with AutoRun for its start-with-the-session box; without
// ShortcutsOffered it says that this desktop offers no global shortcuts.
std::unique_ptr<QDialog> MakeConfigDialog(QWidget* Parent, TAmbientConfig& Config,
                                          IAutoStart& AutoRun, bool ShortcutsOffered);
// The maker of the update progress dialog.
TUpdateProgressViewFactory MakeUpdateProgressViews();
