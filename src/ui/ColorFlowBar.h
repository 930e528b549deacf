#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "ui/ColorFlow.h"

// A thin strip filled with a rainbow that scrolls sideways without end, stepped by its own
// 200 ms timer while it is on screen. Purely decorative: no input, no settings.
class TColorFlowBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int TIMER_INTERVAL_MS = 200;
    static constexpr int DEFAULT_HEIGHT = 3;

    // Three pixels high, speed 20, left to right, animated whenever it is shown.
    explicit TColorFlowBar(QWidget* Parent = nullptr);

    // Speed in rainbow pixels per step, clamped to 1..20.
    void SetSpeed(int Value) { FFlow.SetSpeed(Value); }
    int Speed() const noexcept { return FFlow.Speed(); }

    // Direction of travel; a change redraws the picture, the same value does nothing.
    void SetDirection(TFlowDirection Value);
    TFlowDirection Direction() const noexcept { return FFlow.Direction(); }

    // Lets the bar animate while shown / stops it for good; a hidden bar (the window in the
    // tray) never wakes the program.
    void Start();
    void Stop();
    bool Running() const noexcept { return FTimer.isActive(); }

    // One animation step: advance, redraw the picture, schedule a repaint.
    void DoTimer();

    // The current picture, one pixel per control pixel (null before the first resize).
    const QImage& Buffer() const noexcept { return FBuffer; }
    // The animation state.
    const TColorFlow& Flow() const noexcept { return FFlow; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void UpdateBuffer();

    QTimer FTimer;
    bool FAnimate = true;
    TColorFlow FFlow;
    QImage FBuffer;
};
