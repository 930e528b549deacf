#include "app/AppDialogs.h"

#include "dialogs/FrmBindDevice.h"
#include "dialogs/FrmConfig.h"
#include "dialogs/UpdateProgressForm.h"

std::unique_ptr<QDialog> MakeBindDeviceDialog(QWidget* Parent, TAmbientConfig& Config,
                                              IFirewallRepair& Firewall)
{
    return std::make_unique<TfrmBindDevice>(Config, Firewall, Parent);
}

std::unique_ptr<QDialog> MakeConfigDialog(QWidget* Parent, TAmbientConfig& Config,
                                          IAutoRunManager& AutoRun)
{
    return std::make_unique<TfrmConfig>(Config, AutoRun, Parent);
}

TUpdateProgressViewFactory MakeUpdateProgressViews()
{
    return UpdateProgressFormFactory();
}
