#pragma once

#include <array>
#include <functional>
#include <vector>

#include "ports/ScreenGrabber.h"
#include "session/FrameLoop.h"
#include "ui/SectionPage.h"

class QComboBox;
class QLabel;

// The screen section: which monitor's edges the light follows and how fast.
class TScreenSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int SPEED_COUNT = 4;

    // Monitors lists the monitors in the order of the list, in device pixels.
    TScreenSection(TSectionContext Context, std::function<std::vector<TMonitorRect>()> Monitors,
                   QWidget* Body);

    // The chosen speed and its frame interval; the monitor list filled again.
    void ShowChoice() override;
    void Retranslate() override;
    // Fills the monitor list with the stored choice selected; hidden with a single monitor.
    void LoadScreens();
    // The monitors and the list's selection, as the frame loop asks for them every tick.
    TMonitorChoice MonitorChoice() const;

private:
    void SpeedClick(int Speed);
    void MonitorChosen();
    // The speed label shows the chosen speed's caption.
    void ShowSpeedCaption();

    std::function<std::vector<TMonitorRect>()> FMonitors;
    QLabel* lblScreens = nullptr;
    QComboBox* cbbScreens = nullptr;
    QLabel* lblSyncMode = nullptr;
    std::array<TStyledButton*, SPEED_COUNT> FSpeedButtons{};
};
