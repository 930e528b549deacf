#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "devicelink/ProtocolPacket.h"
#include "engine/AmbientLight.h"
#include "ports/ScreenGrabber.h"
#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "settings/Color.h"
#include "ui/MainWindow.h"
#include "ui/StyledButton.h"

// The strip model's buffer after Fill; sending a frame corrects a copy and leaves it so.
template <typename TFill> std::vector<TColor> SentBuffer(const TAmbientConfig& Config, TFill Fill)
{
    TAmbientLight Expected(Config.LEDCountLeft, Config.LEDCountTop, Config.LEDCountRight,
                           Config.LEDCountBottom, Config);
    Fill(Expected);
    return Expected.Colors();
}

// A UDP socket on 127.0.0.1 that owns a free port, so the window's frames go nowhere else;
// it plays the controller's side and can read what the window sent.
class TLoopbackPort {
public:
    TLoopbackPort();
    ~TLoopbackPort();
    TLoopbackPort(const TLoopbackPort&) = delete;
    TLoopbackPort& operator=(const TLoopbackPort&) = delete;
    std::uint16_t Port() const noexcept { return FPort; }
    // Every valid frame that arrives until the line has been quiet for 200 ms.
    std::vector<TProtocolPacket> Receive();

private:
    int FSocket = -1;
    std::uint16_t FPort = 0;
};

// One main window over a fresh settings folder. Dialogs are scripted: the picture and colour
// to hand back, and every message and web address are recorded.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes config.ini (IP 127.0.0.1 plus IniLines, "[Section]\nKey=Value" lines), loads it
    // and shows the window (unless Show is false, as a silent start leaves it).
    void Open(const std::string& IniLines = {}, bool Show = true);
    // The settings as stored on disk now.
    TAmbientConfig Saved() const;
    // A styled button of the window by name (fails the test when missing).
    TStyledButton* Button(const QString& Name) const;
    // Waits until the body's slide is over (at most two seconds).
    void FinishSlide() const;
    // Sends the mouse entering / leaving a control.
    static void Enter(QWidget* Widget);
    static void Leave(QWidget* Widget);

    QTemporaryDir FAppData;
    TLoopbackPort FDevice;
    std::unique_ptr<TAmbientConfig> FConfig;
    std::unique_ptr<TMainWindow> FForm;
    std::vector<TMonitorRect> FMonitors{{0, 0, 1920, 1080}};

    QString FNextPicture;
    std::optional<TColor> FNextColor;
    int FColorAsks = 0;
    std::vector<QString> FMessages;
    std::vector<QString> FUrls;
    bool FBrowserOpens = true; // what opening a web address answers
    // Called on the session's ports and on the window's services just before they are used.
    std::function<void(TLightSessionPorts&)> FCustomizePorts;
    std::function<void(TMainWindowServices&)> FCustomize;

private:
    QByteArray FOldAppData;
};
