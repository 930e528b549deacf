#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "session/DeviceStatus.h"

class QLabel;
class TStyledButton;

// The status area at the top and bottom of the left column: the controller's picture online
// or offline, the indicator lit when a frame arrived, the status button and the controller's
// ID and address. It shows what the light session reports; a click on the status button is
// passed on. Covers the whole column; the section buttons lie above it.
class TDeviceStatusPanel final : public QWidget {
    Q_OBJECT

public:
    explicit TDeviceStatusPanel(QWidget* Column);

    // Shows View; only a change touches the widgets (the session reports every tick).
    void Show(const TDeviceStatusView& View);
    // Lights the indicator (a later view puts it out).
    void FlashIndicator();
    // The controller's ID and address lines.
    void ShowDeviceId(const std::string& Id);
    void ShowAddress(const std::string& Address);
    // Sets the texts in the current language.
    void Retranslate();
    // The status button, for the window's Tab order (hidden while it offers nothing).
    TStyledButton* StateButton() const noexcept { return btnDeviceState; }

signals:
    // The status button was clicked while it offers to switch the light on.
    void StateButtonClicked();
    // The status button was clicked while no controller is bound.
    void BindClicked();

private:
    QLabel* imgOnline = nullptr;
    QLabel* imgOffline = nullptr;
    QLabel* imgIndicator = nullptr;
    TStyledButton* btnDeviceState = nullptr;
    QLabel* lblSn = nullptr;
    QLabel* lblIP = nullptr;
    std::optional<TDeviceStatusView> FShown; // what the area shows now
};
