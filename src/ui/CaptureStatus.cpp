/*
 * Turns the grabber's state into the screen section's notice and decides which monitors the
 * section lists and captures; TCaptureWatch keeps the last state so each tick reports only
 * changes.
 */
#include "ui/CaptureStatus.h"

TCaptureNotice CaptureNotice(TGrabState State)
{
    switch (State) {
    case TGrabState::gsReady:
    case TGrabState::gsIdle:
        return {};
    case TGrabState::gsAsking:
        return {"Msg.ScreenShareAsking", "请在桌面弹出的对话框中选择要共享的屏幕。"};
    case TGrabState::gsStarting:
        return {"Msg.ScreenShareStarting", "正在开始屏幕共享…"};
    case TGrabState::gsCancelled:
        return {"Msg.ScreenShareCancelled",
                "屏幕共享已取消，灯带保持当前颜色。再次进入本页面可重新选择屏幕。"};
    case TGrabState::gsFailed:
        return {"Msg.ScreenShareFailed", "桌面拒绝了屏幕共享。再次进入本页面可重试。"};
    case TGrabState::gsUnavailable:
        return {"Msg.ScreenShareUnavailable", "此桌面不提供屏幕捕获。"};
    }
    return {};
}

std::vector<TMonitorRect> ListedMonitors(std::vector<TMonitorRect> FromGrabber,
                                         const std::function<std::vector<TMonitorRect>()>& Toolkit)
{
    // A non-empty grabber list wins; with no toolkit callback the empty grabber list is returned
    // without calling anything.
    if (!FromGrabber.empty() || !Toolkit)
        return FromGrabber;
    return Toolkit();
}

int ClampedMonitor(int Selected, std::size_t Count)
{
    // Selected 3 with Count 2 gives 0, as does any negative Selected or a Count of 0.
    return Selected >= 0 && static_cast<std::size_t>(Selected) < Count ? Selected : 0;
}

TCaptureWatch::TChange TCaptureWatch::Follow(TGrabState State)
{
    TChange Change;
    Change.Notice = !FLast || *FLast != State;
    // A first call on gsReady reports the notice but not the monitors, since FLast is still empty.
    Change.Monitors = Change.Notice && FLast && State == TGrabState::gsReady;
    FLast = State;
    return Change;
}
