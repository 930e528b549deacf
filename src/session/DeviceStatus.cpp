/*
 * Turns the controller's status and the switched-off flag into the view the status area applies.
 * The switched-off state wins over every status, and each case fills only the fields it needs, so
 * the rest keep the struct's defaults.
 */
#include "session/DeviceStatus.h"

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"

TDeviceStatusView MakeDeviceStatusView(TDeviceStatus Status, bool ShutdownFlag,
                                       const TAmbientConfig& Config)
{
    TDeviceStatusView V;
    V.Status = Status;
    if (ShutdownFlag) {
        V.UpdateArea = true;
        V.SnText = Config.DeviceID;
        V.IPText = Config.ESP32IP;
        // Switched off still shows the stored ID and address, with the smaller font for the longer
        // caption, so the user sees which controller is off.
        V.LabelColor = STATUS_GREY;
        V.StateButtonFontSize = STATUS_BUTTON_FONT_OFF;
        V.ShowStateButton = true;
        V.StateButtonCaption = GetText("Msg.DeviceOffClickOpen", "设备关闭，点击打开");
        V.ShowOffline = true;
        return V;
    }
    V.StateButtonFontSize = STATUS_BUTTON_FONT;
    switch (Status) {
    case TDeviceStatus::dsUnbound:
        V.UpdateArea = true;
        V.SnText = V.IPText = GetText("Msg.DeviceUnbound", "(未绑定设备)");
        V.LabelColor = STATUS_GREY;
        V.ShowStateButton = true;
        // The button repeats the unbound text and, unlike the offline case, a click on it opens
        // the binding wizard.
        V.StateButtonCaption = V.SnText;
        V.StateButtonBinds = true; // the way to a first controller
        V.ShowOffline = true;
        break;
    case TDeviceStatus::dsOnline:
        V.UpdateArea = true;
        V.SnText = Config.DeviceID;
        V.IPText = Config.ESP32IP;
        V.LabelColor = STATUS_LIGHT_GREY;
        break;
    case TDeviceStatus::dsOffline:
        V.UpdateArea = true;
        V.SnText = Config.DeviceID;
        V.IPText = Config.ESP32IP;
        V.LabelColor = STATUS_GREY;
        V.ShowStateButton = true;
        V.StateButtonCaption = GetText("Msg.DeviceOffline", "设备离线");
        V.ShowOffline = true;
        break;
    // UpdateArea stays false here, so the window changes only the indicator and the button's font
    // size.
    case TDeviceStatus::dsNone:
        break;
    }
    return V;
}
