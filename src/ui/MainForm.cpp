#include "ui/MainForm.h"

#include <exception>
#include <random>

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include "audio/AudioAnalyzer.h"
#include "devicelink/CommUDP.h"
#include "engine/AmbientLight.h"
#include "i18n/Language.h"
#include "output/LedOutputFactory.h"
#include "output/SwitchableOutput.h"
#include "output/WledStatusWatcher.h"
#include "ports/PictureLoader.h"
#include "settings/AmbientConfig.h"
#include "ui/FrameLoop.h"
#include "ui/MainFormDialogs.h"
#include "ui/PaintBox.h"
#include "ui/PortFallback.h"
#include "ui/QtColor.h"
#include "ui/QtPictureLoader.h"
#include "ui/StreamStatus.h"
#include "ui/StyledButton.h"
#include "ui/ToolkitMonitors.h"
#include "ui/TranslateForm.h"
#include "ui/Visualizer.h"

namespace {

// Grabs nothing: for a window made without a screen grabber.
class TNoScreenGrabber final : public IScreenGrabber {
public:
    bool Grab(const TMonitorRect&, TReducedImage&) override { return false; }
    bool Available() const override { return false; }
};

} // namespace

TfrmMain::TfrmMain(TMainFormServices Services, QWidget* Parent)
    : QWidget(Parent), FConfig(Services.Config), FDialogs(WithDefaultDialogs(Services.Dialogs)),
      FMonitors(Services.Monitors ? std::move(Services.Monitors) : CachedToolkitMonitors(this)),
      FCommPort(Services.CommPort), FDevicePort(Services.DevicePort),
      FAudioBackend(std::move(Services.AudioBackend)),
      FReportAudioFailure(std::move(Services.ReportAudioFailure)),
      FShowNotice(std::move(Services.ShowNotice)), FHotKey(std::move(Services.HotKey)),
      FGrabber(std::move(Services.Grabber)), FPictureLoader(std::move(Services.PictureLoader)),
      FMakeOutput(std::move(Services.MakeOutput)), FMakeWledInfo(std::move(Services.MakeWledInfo)),
      FSetup(std::move(Services.Setup))
{
    if (!FPictureLoader)
        FPictureLoader = std::make_unique<TQtPictureLoader>();
    if (!FGrabber)
        FGrabber = std::make_unique<TNoScreenGrabber>();

    BuildWindow();
    BuildTrayIcon();

    // The window's creation: language, endpoint, engine objects, frame timer, status.
    ApplyLanguage(LanguageFromOrdinal(FConfig.Language), FConfig);
    TranslateForm(this);
    CheckLanguageItem(FConfig.Language);
    CreateEngine();
    UpdateLanguageUI();
    // The window itself is shown by its owner once it exists, unless the program starts
    // silent; the tray icon is there either way. The owner then starts the update check and
    // registers the hot key (StartupUpdateCheck, RegisterHotkeyFromConfig).
    TrayIcon1->show();
    LoadScreens();
    // Setup dialogs and software update (the start-up check is the program's call).
    ConnectSetupDialogs();
    CreateUpdateWorkflow();
}

TfrmMain::~TfrmMain()
{
    // The global key goes back first, so no press arrives while the rest is freed.
    if (FHotKey)
        FHotKey->Unregister();
    FHotKeyNotifier.reset();
    FTimer1.stop();
    FMoveTimer.stop();
    // The receive thread goes first, so no frame is handled while the rest is freed.
    try {
        if (FComm)
            FComm->Stop();
        FComm.reset();
        FLoop.reset();
        FOutput.reset();
        FAmb.reset();
        FAnalyzer.reset();
        FVisualizer.reset();
    } catch (const std::exception&) {
        // Nothing more can be done while the window goes away.
    }
}

void TfrmMain::CreateEngine()
{
    try {
        CreateUdp();
    } catch (const std::exception& E) {
        // No endpoint: the window still comes up; frames are computed but not sent.
        FComm.reset();
        if (FDialogs.ShowMessage)
            FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
    }
    FAmb = std::make_unique<TAmbientLight>(FConfig.LEDCountLeft, FConfig.LEDCountTop,
                                           FConfig.LEDCountRight, FConfig.LEDCountBottom, FConfig);
    FAnalyzer = std::make_unique<TAudioAnalyzer>(std::move(FAudioBackend));
    FVisualizer = std::make_unique<TVisualizer>();

    TFrameLoopEvents Events;
    // Called on the receive thread: only queue the inbox's processing to this thread.
    Events.Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { FLoop->ProcessInbox(); }, Qt::QueuedConnection);
    };
    Events.StatusChanged = [this](const TDeviceStatusView& View) {
        ApplyDeviceStatus(OutputStatusView(View));
    };
    Events.IndicatorFlash = [this] { imgIndicator->show(); };
    Events.AddressReceived = [this](const std::string& Address) {
        lblIP->setText(QString::fromStdString(Address));
    };
    Events.SpectrumUpdated = [this](const TAudioSpectrum&) { PaintBox1->update(); };
    Events.IntervalChanged = [this](std::uint32_t Ms) { SetTimerInterval(Ms); };
    Events.MonitorChoice = [this] { return CurrentMonitorChoice(); };
    TFrameLoopOptions Options;
    Options.DevicePort = FDevicePort;
    if (FMakeOutput)
        FOutput = std::make_unique<TSwitchableOutput>(FMakeOutput(FComm.get(), FDevicePort));
    Options.Output = FOutput.get();
    StartWledWatcher();
    FLoop = std::make_unique<TFrameLoop>(FConfig, *FAmb, FComm.get(), FAnalyzer.get(), *FGrabber,
                                         std::move(Events), Options);
    if (FComm) {
        FComm->OnPacketReceived = [Loop = FLoop.get()](const TProtocolPacket& Packet,
                                                       const std::string& FromIP) {
            Loop->OnPacket(Packet, FromIP);
        };
        FComm->Start();
    }

    if (!FAnalyzer->Initialize() && FReportAudioFailure)
        FReportAudioFailure(QString::fromStdString(GetText(
            "Msg.AudioInitFailed", "初始化音频设备失败，请确认系统有启用扬声器或播放声音。")));

    FTimer1.setObjectName(QStringLiteral("Timer1"));
    FTimer1.setTimerType(Qt::PreciseTimer);
    FTimer1.setInterval(static_cast<int>(FLoop->Interval()));
    connect(&FTimer1, &QTimer::timeout, this, [this] { FLoop->Timer1Timer(); });
    FTimer1.start();

    lblSn->setText(QString::fromStdString(FConfig.DeviceID));
    FLoop->ShowDeviceStatus();
}

void TfrmMain::CreateUdp()
{
    // Port taken: random fallback ports, silently; the last failure reaches the caller.
    std::mt19937 Random(std::random_device{}());
    FComm = OpenWithPortFallback(
        FCommPort, [](std::uint16_t Port) { return std::make_unique<TCommUDP>(Port); }, Random);
}

void TfrmMain::showEvent(QShowEvent* Event)
{
    // Centred on its screen the first time it appears.
    if (FTag == 0 && !parentWidget())
        if (const QScreen* Screen = screen())
            move(Screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(Event);
    FormActivate();
}

void TfrmMain::SaveConfig()
{
    try {
        FConfig.Save();
    } catch (const std::exception& E) {
        // The choice stays in effect for this run; the user learns that it was not stored.
        if (FDialogs.ShowMessage)
            FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
    }
}

void TfrmMain::SetTimerInterval(std::uint32_t Milliseconds)
{
    if (FTimer1.interval() != static_cast<int>(Milliseconds))
        FTimer1.setInterval(static_cast<int>(Milliseconds));
}

void TfrmMain::StartWledWatcher()
{
    FWledWatcher.reset();
    if (FOutput && !FOutput->IsNative() &&
        OutputProtocolByName(FConfig.OutputProtocol) == TOutputProtocol::opWled)
        FWledWatcher =
            std::make_unique<TWledStatusWatcher>(FMakeWledInfo ? FMakeWledInfo() : nullptr);
}

void TfrmMain::RebuildOutput()
{
    if (!FOutput || !FMakeOutput)
        return;
    FOutput->Set(FMakeOutput(FComm.get(), FDevicePort));
    StartWledWatcher();
    if (!FOutput->IsNative()) // no device answer brings the layout: the wizard's counts hold
        FAmb->SetLayout(FConfig.LEDCountLeft, FConfig.LEDCountTop, FConfig.LEDCountRight,
                        FConfig.LEDCountBottom);
}

TDeviceStatusView TfrmMain::OutputStatusView(const TDeviceStatusView& View)
{
    if (!FOutput || FOutput->IsNative() || !FLoop)
        return View;
    const std::string Host = OutputHostOf(FConfig);
    std::optional<TWledInfo> Info;
    if (FWledWatcher) {
        FWledWatcher->SetHost(Host);
        Info = FWledWatcher->Latest();
    }
    const auto Protocol = OutputProtocolByName(FConfig.OutputProtocol);
    TDeviceStatusView Shown = MakeStreamStatusView(Protocol.value_or(TOutputProtocol::opNative),
                                                   Host, Info, FLoop->ShutdownFlag(), FConfig);
    Shown.HideIndicator = View.HideIndicator;
    return Shown;
}

void TfrmMain::ApplyDeviceStatus(const TDeviceStatusView& View)
{
    if (View.HideIndicator)
        imgIndicator->hide();
    // The loop reports every tick; only a change touches the widgets (no needless repaints).
    TDeviceStatusView Shown = View;
    Shown.HideIndicator = false;
    if (FShownStatus && *FShownStatus == Shown)
        return;
    FShownStatus = Shown;
    if (btnDeviceState->font().pixelSize() != View.StateButtonFontSize) {
        QFont Font = btnDeviceState->font();
        Font.setPixelSize(View.StateButtonFontSize);
        btnDeviceState->setFont(Font);
    }
    if (!View.UpdateArea)
        return;
    for (QLabel* Label : {lblSn, lblIP}) {
        QPalette P = Label->palette();
        P.setColor(QPalette::WindowText, ToQColor(View.LabelColor));
        Label->setPalette(P);
    }
    lblSn->setText(QString::fromStdString(View.SnText));
    lblIP->setText(QString::fromStdString(View.IPText));
    btnDeviceState->setVisible(View.ShowStateButton);
    if (View.ShowStateButton)
        btnDeviceState->setText(QString::fromStdString(View.StateButtonCaption));
    imgOffline->setVisible(View.ShowOffline);
    imgOnline->setVisible(!View.ShowOffline);
    if (!View.ShowOffline)
        imgOnline->update();
}

std::vector<TMonitorRect> TfrmMain::MonitorRects() const
{
    return FMonitors();
}

TMonitorChoice TfrmMain::CurrentMonitorChoice() const
{
    TMonitorChoice Choice;
    Choice.Monitors = MonitorRects();
    Choice.ListVisible = cbbScreens->isVisibleTo(this);
    Choice.Selected = cbbScreens->currentIndex();
    return Choice;
}

TStyledButton* TfrmMain::StyledSender(QObject* Sender) const
{
    return qobject_cast<TStyledButton*>(Sender);
}
