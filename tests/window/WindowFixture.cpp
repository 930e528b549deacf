/*
 * Gives the window tests a fake controller and a window built over a scratch settings folder.
 * TLoopbackPort binds a UDP socket on loopback and turns what arrives into parsed packets.
 * WindowTest points APPDATA at a temporary folder in SetUp, and Open writes config.ini, builds the
 * session with its device port aimed at that socket and its dialogs scripted, then creates the
 * window. TearDown drops the window, resets the process-wide language and restores the old
 * APPDATA. The FCustomize hooks must be set before Open to take effect.
 */
#include "WindowFixture.h"

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "devicelink/Protocol.h"
#include "i18n/Language.h"
#include "settings/ConfigPaths.h"
#include "ui/QtPictureLoader.h"

TLoopbackPort::TLoopbackPort()
{
    // The address's port stays 0 from value-initialisation, so bind lets the system pick a free
    // port; getsockname then reads which port it picked.
    FSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The short-circuit means bind is never tried on a failed socket.
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0)
        throw std::runtime_error("cannot bind a loopback UDP port");
    socklen_t Len = sizeof A;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &Len);
    FPort = ntohs(A.sin_port);
    // The 200 ms receive timeout makes recv return -1 once the line has been quiet that long,
    // which ends Receive.
    timeval Wait{0, 200000};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
}

std::vector<TProtocolPacket> TLoopbackPort::Receive()
{
    std::vector<TProtocolPacket> Result;
    std::uint8_t Buffer[2048];
    for (;;) {
        const ssize_t N = ::recv(FSocket, Buffer, sizeof Buffer, 0);
        if (N <= 0)
            return Result;
        TProtocolPacket P;
        // Datagrams that do not parse as protocol packets are skipped without ending the loop.
        if (TProtocol::ParsePacket({Buffer, static_cast<std::size_t>(N)}, P))
            Result.push_back(P);
    }
}

TLoopbackPort::~TLoopbackPort()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

void WindowTest::SetUp()
{
    ASSERT_TRUE(FAppData.isValid());
    // The old value is kept so TearDown can tell "unset" (a null array) from "set to empty" and
    // restore exactly that.
    FOldAppData = qgetenv("APPDATA");
    qputenv("APPDATA", FAppData.path().toLocal8Bit());
}

void WindowTest::TearDown()
{
    FForm.reset();
    // The language is process-wide: the next test starts in Chinese again.
    TAmbientConfig Scratch;
    ApplyLanguage(TLanguageType::ltZH, Scratch);
    if (FOldAppData.isNull())
        qunsetenv("APPDATA");
    else
        qputenv("APPDATA", FOldAppData);
}

void WindowTest::Open(const std::string& IniLines, bool Show)
{
    ASSERT_TRUE(EnsureConfigDirectory());
    {
        std::ofstream Ini(GetConfigPath("config.ini"));
        Ini << "[Network]\nIP=127.0.0.1\n" << IniLines << "\n";
    }
    FConfig = std::make_unique<TAmbientConfig>();
    FConfig->Load();
    // This guards that the file just written is the one that was loaded.
    ASSERT_EQ(FConfig->ESP32IP, "127.0.0.1");

    TLightSessionPorts Ports;
    Ports.PictureLoader = std::make_unique<TQtPictureLoader>();
    Ports.CommPort = 0;
    // Frames for the device go to the loopback socket, where FDevice.Receive can read them.
    Ports.DevicePort = FDevice.Port();
    // Discovery goes to loopback only.
    Ports.Broadcast.LocalIPs = [] { return std::vector<std::string>{}; };
    Ports.Broadcast.LimitedBroadcastIP = "127.0.0.1";
    // The hook runs after the defaults, so a test can override any of them.
    if (FCustomizePorts)
        FCustomizePorts(Ports);
    TMainWindowServices S(*FConfig, std::make_unique<TLightSession>(*FConfig, std::move(Ports)));
    // FMonitors is read at each call, so a test can change the monitors after Open.
    S.Monitors = [this] { return FMonitors; };
    S.Dialogs.PickImageFile = [this](QWidget*, const QString&) { return FNextPicture; };
    S.Dialogs.PickColor = [this](QWidget*, TColor) {
        ++FColorAsks;
        return FNextColor;
    };
    S.Dialogs.ShowMessage = [this](QWidget*, const QString& Text) { FMessages.push_back(Text); };
    S.Dialogs.OpenUrl = [this](const QString& Url) {
        FUrls.push_back(Url);
        return FBrowserOpens;
    };
    if (FCustomize)
        FCustomize(S);
    FForm = std::make_unique<TMainWindow>(std::move(S));
    if (Show)
        FForm->show();
}

// Loads a separate config from disk, independent of FConfig, so it shows only what was actually
// saved.
TAmbientConfig WindowTest::Saved() const
{
    TAmbientConfig C;
    C.Load();
    return C;
}

TStyledButton* WindowTest::Button(const QString& Name) const
{
    auto* B = FForm->findChild<TStyledButton*>(Name);
    // EXPECT_NE is non-fatal, so a missing button still returns nullptr to the caller.
    EXPECT_NE(B, nullptr) << Name.toStdString();
    return B;
}

void WindowTest::FinishSlide() const
{
    // 100 waits of 20 ms give the two-second limit; qWait keeps processing events so the slide can
    // advance.
    for (int i = 0; i < 100 && FForm->SlideRunning(); ++i)
        QTest::qWait(20);
}

void WindowTest::Enter(QWidget* Widget)
{
    // The local, scene and global points are all (5, 5); sendEvent delivers the event at once, not
    // through the queue.
    QEnterEvent Event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(Widget, &Event);
}

void WindowTest::Leave(QWidget* Widget)
{
    QEvent Event(QEvent::Leave);
    QApplication::sendEvent(Widget, &Event);
}
