#pragma once

#include <array>
#include <functional>
#include <vector>

#include "ports/ScreenGrabber.h"
#include "session/FrameLoop.h"
#include "ui/CaptureStatus.h"
#include "ui/SectionPage.h"

class QComboBox;
class QLabel;

// The screen section: which monitor's edges the light follows and how fast, and what the screen
// capture is doing (the desktop may have to be asked for leave first).
class TScreenSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int SPEED_COUNT = 4;

    // Monitors lists the toolkit's monitors in the order of the list, in device pixels; the
    // session's grabber may name its own.
    TScreenSection(TSectionContext Context, std::function<std::vector<TMonitorRect>()> Monitors,
                   QWidget* Body);

    // The chosen speed and its frame interval; the desktop asked again after a cancel or a
    // refusal; the monitor list filled again.
    void ShowChoice() override;
    void Retranslate() override;
    // Fills the monitor list with the stored choice selected; hidden with a single monitor.
    void LoadScreens();
    // The monitors and the list's selection, as the frame loop asks for them every tick.
    TMonitorChoice MonitorChoice() const;
    // After a tick: the capture line follows the grabber's state, and the monitor list is
    // built again once frames flow (the grabber's monitors are known then).
    void FollowCapture();

private:
    void SpeedClick(int Speed);
    void MonitorChosen();
    // The speed label shows the chosen speed's caption.
    void ShowSpeedCaption();
    // The capture line for the grabber's state now, in the current language.
    void ShowCaptureNotice();
    std::vector<TMonitorRect> Monitors() const;

    std::function<std::vector<TMonitorRect>()> FMonitors;
    QLabel* lblScreens = nullptr;
    QComboBox* cbbScreens = nullptr;
    QLabel* lblSyncMode = nullptr;
    QLabel* lblCaptureState = nullptr;
    TCaptureWatch FCaptureWatch;
    std::array<TStyledButton*, SPEED_COUNT> FSpeedButtons{};
};
