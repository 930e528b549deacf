#include "ui/MainForm.h"

#include <exception>

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "ui/MainFormDialogs.h"
#include "ui/PaintBox.h"
#include "ui/QtColor.h"
#include "ui/StyledButton.h"
#include "ui/ToolkitMonitors.h"
#include "ui/TranslateForm.h"
#include "ui/Visualizer.h"

TfrmMain::TfrmMain(TMainFormServices Services, QWidget* Parent)
    : QWidget(Parent), FConfig(Services.Config), FDialogs(WithDefaultDialogs(Services.Dialogs)),
      FMonitors(Services.Monitors ? std::move(Services.Monitors) : CachedToolkitMonitors(this)),
      FReportAudioFailure(std::move(Services.ReportAudioFailure)),
      FShowNotice(std::move(Services.ShowNotice)), FHotKey(std::move(Services.HotKey)),
      FSession(std::move(Services.Session)), FSetup(std::move(Services.Setup))
{
    BuildWindow();
    BuildTrayIcon();

    // The window's creation: language, the session, frame timer, status.
    ApplyLanguage(LanguageFromOrdinal(FConfig.Language), FConfig);
    TranslateForm(this);
    CheckLanguageItem(FConfig.Language);
    StartSession();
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
        FSession->Stop();
    } catch (const std::exception&) {
        // Nothing more can be done while the window goes away.
    }
}

void TfrmMain::StartSession()
{
    FVisualizer = std::make_unique<TVisualizer>();

    TFrameLoopEvents Events;
    // Called on the receive thread: only queue the inbox's processing to this thread.
    Events.Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { FSession->ProcessInbox(); }, Qt::QueuedConnection);
    };
    Events.StatusChanged = [this](const TDeviceStatusView& View) { ApplyDeviceStatus(View); };
    Events.IndicatorFlash = [this] { imgIndicator->show(); };
    Events.AddressReceived = [this](const std::string& Address) {
        lblIP->setText(QString::fromStdString(Address));
    };
    Events.SpectrumUpdated = [this](const TAudioSpectrum&) { PaintBox1->update(); };
    Events.IntervalChanged = [this](std::uint32_t Ms) { SetTimerInterval(Ms); };
    Events.MonitorChoice = [this] { return CurrentMonitorChoice(); };
    const TLightSessionStart Started = FSession->Start(std::move(Events));
    // No endpoint: the window still comes up; frames are computed but not sent.
    if (!Started.EndpointError.empty() && FDialogs.ShowMessage)
        FDialogs.ShowMessage(this, QString::fromStdString(Started.EndpointError));
    if (!Started.AudioStarted && FReportAudioFailure)
        FReportAudioFailure(QString::fromStdString(GetText(
            "Msg.AudioInitFailed", "初始化音频设备失败，请确认系统有启用扬声器或播放声音。")));

    FTimer1.setObjectName(QStringLiteral("Timer1"));
    FTimer1.setTimerType(Qt::PreciseTimer);
    FTimer1.setInterval(static_cast<int>(FSession->Loop().Interval()));
    connect(&FTimer1, &QTimer::timeout, this, [this] { FSession->Tick(); });
    FTimer1.start();

    lblSn->setText(QString::fromStdString(FConfig.DeviceID));
    FSession->Loop().ShowDeviceStatus();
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
