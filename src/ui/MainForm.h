#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "audio/AudioSpectrum.h"
#include "devicelink/Protocol.h"
#include "ports/AudioBackend.h"
#include "ports/AutoRun.h"
#include "ports/FirewallRepair.h"
#include "ports/HotKey.h"
#include "ports/LedOutput.h"
#include "ports/PictureLoader.h"
#include "ports/ScreenGrabber.h"
#include "ports/WledInfo.h"
#include "session/DeviceStatus.h"
#include "session/LightSession.h"
#include "settings/Color.h"
#include "ui/SlideAnimation.h"
#include "ui/UpdateProgressView.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPainter;
class QSocketNotifier;
class QSystemTrayIcon;
class TAmbientConfig;
class TAmbientLight;
class TAudioAnalyzer;
class TColorFlowBar;
class TCommUDP;
class TFrameLoop;
class TPaintBox;
class TShape;
class TStyledButton;
class TVisualizer;
class TSwitchableOutput;
class TWledStatusWatcher;
class TUpdateWorkflow;
struct TMonitorChoice;

// Layout constants of the main window, in design units.
inline constexpr int FORM_WIDTH = 905;
inline constexpr int FORM_HEIGHT = 537;
inline constexpr int PANEL_WIDTH = 650; // one section column
inline constexpr int PANEL_LEFT = 260;  // Left of the body that shows section 1
inline constexpr int BODY_TOP = 55;     // top of the body
inline constexpr int BODY_HEIGHT = 455; // height of the body
inline constexpr int EFFECT_COUNT = 8;
inline constexpr int MUSIC_MODE_COUNT = 8;
inline constexpr int COLOR_COMBO_COUNT = 24;
inline constexpr int FIXED_COLOR_BUTTONS = 21;
inline constexpr int USER_COLOR_BUTTONS = 5;

// What the window asks the user through modal dialogs; tests replace them.
struct TMainFormDialogs {
    // The picture for the image scheme; empty when cancelled.
    std::function<QString(QWidget* Parent, const QString& Filter)> PickImageFile;
    // A new user colour starting from Initial; nothing when cancelled.
    std::function<std::optional<TColor>(QWidget* Parent, TColor Initial)> PickColor;
    // A short notice to the user.
    std::function<void(QWidget* Parent, const QString& Text)> ShowMessage;
    // Opens a web address in the desktop's browser.
    std::function<void(const QString& Url)> OpenUrl;
};

// --- setup dialogs and software update: what the program hands in ---

// Makers of the modal setup dialogs. The dialogs live in a library above this one, so the
// program passes these in; each gets the parent, the settings and the port it needs.
using TBindDeviceDialogMaker = std::function<std::unique_ptr<QDialog>(
    QWidget* Parent, TAmbientConfig& Config, IFirewallRepair& Firewall)>;
using TConfigDialogMaker = std::function<std::unique_ptr<QDialog>(
    QWidget* Parent, TAmbientConfig& Config, IAutoRunManager& AutoRun)>;

// The setup dialogs with their ports, and the update progress dialog.
struct TMainFormSetup {
    TBindDeviceDialogMaker MakeBindDevice;     // empty: the bind action does nothing
    TConfigDialogMaker MakeConfig;             // empty: the settings action does nothing
    TAutoRunFactory AutoRun;                   // empty: starting with the session stays off
    std::unique_ptr<IFirewallRepair> Firewall; // null: the repair says it is unavailable
    TUpdateProgressViewFactory CreateUpdateProgressView; // empty: no progress dialog
};

// --- end of setup dialogs and software update ---

// What the window needs from outside: the settings object, the light session it shows and
// the platform's adapters.
struct TMainFormServices {
    // Everything else starts empty: the defaults named beside each member.
    TMainFormServices(TAmbientConfig& AConfig, std::unique_ptr<TLightSession> ASession)
        : Config(AConfig), Session(std::move(ASession))
    {
    }

    TAmbientConfig& Config;
    std::unique_ptr<TLightSession> Session; // made from the same settings object
    TMainFormDialogs Dialogs;               // empty members: the toolkit's dialogs
    // The monitors in the order of the monitor list, in device pixels; empty function: the
    // toolkit's screen list.
    std::function<std::vector<TMonitorRect>()> Monitors;
    // Told once when the audio capture could not be started (empty: nothing is shown).
    std::function<void(const QString& Text)> ReportAudioFailure;
    // The global hot key (null: no hot key at all, nothing is registered or reported).
    std::unique_ptr<IHotKeyBackend> HotKey;
    // A plain notice centred on the screen that does not block (the tray tip's fallback);
    // empty: a non-modal message box.
    std::function<void(const QString& Text)> ShowNotice;
    // The setup dialogs, their ports and the update progress dialog.
    TMainFormSetup Setup;
};

// The main window: a fixed dark window with the section buttons on the left and a wide body
// that slides between the five sections. It owns the endpoint, the strip model, the analyser,
// the visualiser and the frame loop, drives the loop from its frame timer and shows what the
// loop reports. UI thread only.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // Builds every control, applies the stored language and starts the endpoint, the audio
    // capture and the frame timer (the window's creation). The settings object must outlive
    // the window.
    explicit TfrmMain(TMainFormServices Services, QWidget* Parent = nullptr);
    // Gives the hot key back, stops the endpoint, then frees the strip model, the analyser
    // and the visualiser.
    ~TfrmMain() override;

    // --- tray, hot key and activation ---

    // A message from a second start of the program; "HALO_ACTIVATE" shows the window, brings
    // it to the front and makes it active. True when the message was handled.
    bool AppMessage(const QString& Message);
    // Shows the window again in its normal state, in front and active (tray icon, N1).
    void RestoreFromTray();
    // (Re-)registers the stored global hot key; a refused key gives the "Msg.HotkeyRegFailed"
    // tray tip. Called at creation and after the settings dialog closes.
    void RegisterHotkeyFromConfig();
    // A press of global hot key Id: HOTKEY_ID_TOGGLE switches the light off or on.
    void WMHotKey(int Id);
    // A 3000 ms balloon from the tray icon; the plain notice when there is no tray.
    void ShowTrayTip(const QString& ATitle, const QString& AText);
    void TrayIcon1Click();
    void N1Click();
    // Ends the program without a close request: the message loop stops, the window is freed.
    void N2Click();
    QSystemTrayIcon* TrayIcon() const noexcept { return TrayIcon1; }
    QMenu* TrayMenu() const noexcept { return pmTrayIcon; }

    // --- sections ---

    // First activation only: colour buttons, scheme buttons, the saved section and choices.
    void FormActivate();
    // Slides to section Index, sets its title and the section buttons' colours, stores it.
    void ShowPanel(int Index);
    // Starts sliding the body towards TargetLeft (design units).
    void StartMoveAnimation(int TargetLeft);
    // One step of the slide.
    void tmrMoveAnimationTimer();
    // Restores the current section's controls, choice and frame interval.
    void DoSubSection_BtnSet();
    // Music section: 100 ms frames, the chosen mode's button shown down.
    void SetSection2_Btn();
    // Effects section: 100 ms frames, the playing effect's colours; stores the effect.
    void ShowEffect(int Index);
    // Makes the 24 scheme buttons of section 4.
    void CreateColorComboButtons();
    // Section 4's title with the chosen (or hovered, 1..24) scheme's name.
    void UpdateColorComboCaption(int AHoverIndex);
    // Paints the image scheme button with the stored image scheme's average colour.
    void SetbtnColorComboCustColor();
    // Paints the 21 fixed and five user colour buttons.
    void SetbtnCustColor();
    // Fills the monitor list (hidden with a single monitor).
    void LoadScreens();

    // --- language ---

    // Switches the language, saves it, retranslates the window and checks the menu item.
    void DoChangeLanguage(int ALang);
    // Refreshes the texts that the translation walk does not reach.
    void UpdateLanguageUI();

    // --- handlers (public so tests and the tray can reach them) ---

    void btnSection2Click(QObject* Sender);
    void btnSection2MouseEnter(QObject* Sender);
    void btnSection2MouseLeave(QObject* Sender);
    void btnSyncMode1Click(QObject* Sender);
    void cbbScreensChange();
    void btnPreviousModeClick();
    void btnNextModeClick();
    void btnMusicEffect1Click(QObject* Sender);
    void btnEffect1Click(QObject* Sender);
    void btnColorComboClick(QObject* Sender);
    void btnColorComboCustClick();
    void btnOpenImageClick();
    void btnCustColor1Click(QObject* Sender);
    void btnCustColorEx1MouseDown(QObject* Sender, Qt::MouseButton Button);
    void actLanguageExecute();
    void StyledSpeedButton1Click();
    void N4Click();
    void PaintBox1Paint(QPainter& Canvas, const QRect& ClientRect);

    // Loads Path as the image scheme and applies it; on failure the stored scheme stays and
    // the user is told. True when the picture was read.
    bool LoadImageScheme(const QString& Path);

    // --- what the window owns ---

    TAmbientConfig& Config() const noexcept { return FConfig; }
    TLightSession& Session() const noexcept { return *FSession; }
    TFrameLoop* FrameLoop() const noexcept { return &FSession->Loop(); }
    TAmbientLight* Amb() const noexcept { return &FSession->Strip(); }
    TCommUDP* Comm() const noexcept { return FSession->Endpoint(); }
    TVisualizer* Visualizer() const noexcept { return FVisualizer.get(); }
    QTimer& Timer1() noexcept { return FTimer1; }
    const TSlideAnimation& Slide() const noexcept { return FSlide; }
    bool SlideRunning() const { return FMoveTimer.isActive(); }
    QWidget* Body() const noexcept { return pnlBody; }
    QMenu* LanguageMenu() const noexcept { return pmLanguage; }
    // Help page address for the current language.
    QString HelpUrl() const;
    // Contact page address for the current language.
    QString ContactUrl() const;

    // A child control by object name and kind (nullptr when there is none).
    template <typename T> T* Control(const QString& Name) const { return findChild<T*>(Name); }

    // --- setup dialogs and software update (MainFormDialogs.cpp, MainFormUpdate.cpp) ---

    // Set by the program: registers the toggle hot key anew after the settings dialog.
    // Empty: RegisterHotkeyFromConfig.
    std::function<void()> OnHotkeyChanged;
    // Set by the program: the update workflow's tray tips. Empty: ShowTrayTip.
    std::function<void(const QString& Title, const QString& Text)> OnShowTrayTip;
    // Set by the program: ends it at once with exit code 0 once the updater has taken over.
    // Empty: the message loop is left with code 0.
    std::function<void()> OnQuitRequested;

    // The bind action (icon button and tray item): ShowBindingFrom.
    void actBindDeviceExecute();
    // Hides the window, runs the binding wizard modally, marks the controller offline when it
    // closed with OK (it is then looked for by its new ID), shows the window and status again.
    void ShowBindingFrom();
    // The settings action: ShowConfigFrom.
    void actConfigExecute();
    // Hides the window, runs the settings dialog modally and shows the window again; then
    // re-registers the hot key and sends the set-config frame unless the controller is offline.
    void ShowConfigFrom();
    // The creation's update steps: clear the update state, show it, start a silent check.
    void StartupUpdateCheck();
    // A click on the version label, the upgrade action or its tray item.
    void actUpgradeExecute();
    // Shows the update state in the version label and the upgrade action's caption.
    void UpdateUpgradeUiState();
    // The update workflow, owned by the window.
    TUpdateWorkflow* UpdateWorkflow() const noexcept { return FUpdate; }
    // The upgrade action, whose caption follows the update state (for the tray menu).
    QAction* UpgradeAction() const noexcept { return actUpgrade; }

    // --- end of setup dialogs and software update ---

signals:
    // The bind-device icon was clicked.
    void BindDeviceRequested();
    // The settings icon was clicked.
    void ConfigRequested();

protected:
    void showEvent(QShowEvent* Event) override;
    // Every close request hides the window in the tray instead (FormCloseQuery).
    void closeEvent(QCloseEvent* Event) override;

private:
    // Construction, one file per job.
    void BuildWindow();
    void BuildLeftColumn();
    void BuildTopButtons();
    void BuildHintPanel();
    void BuildSection1();
    void BuildSection2();
    void BuildSection3();
    void BuildSection4();
    void BuildSection5();
    void BuildLanguageMenu();
    void StartSession();
    void BuildTrayIcon();
    void RefreshTrayCaptions();
    void HotKeyEventsReady();

    void SaveConfig();
    void SetTimerInterval(std::uint32_t Milliseconds);
    void ApplyDeviceStatus(const TDeviceStatusView& View);
    TMonitorChoice CurrentMonitorChoice() const;
    std::vector<TMonitorRect> MonitorRects() const;
    void RefreshSyncModeLabel();
    void RefreshIconHints();
    void FitSectionCaptions();
    void FocusChoice(const QString& Prefix, int Count, int Index);
    void StyleColorButton(TStyledButton& Button, TColor Color);
    void CheckLanguageItem(int ALang);
    TStyledButton* StyledSender(QObject* Sender) const;
    // Setup dialogs and software update: connects the actions, makes the workflow.
    void ConnectSetupDialogs();
    void CreateUpdateWorkflow();

    TAmbientConfig& FConfig;
    TMainFormDialogs FDialogs;
    std::function<std::vector<TMonitorRect>()> FMonitors;
    std::function<void(const QString&)> FReportAudioFailure;
    std::function<void(const QString&)> FShowNotice;
    std::unique_ptr<IHotKeyBackend> FHotKey;
    std::unique_ptr<QSocketNotifier> FHotKeyNotifier; // goes before the backend

    std::unique_ptr<TLightSession> FSession; // stopped first when the window goes
    std::unique_ptr<TVisualizer> FVisualizer;

    QTimer FTimer1;
    QTimer FMoveTimer;
    TSlideAnimation FSlide;
    int FTag = 0;                                  // once-flag of FormActivate
    std::optional<TDeviceStatusView> FShownStatus; // what the status area shows now

    // Controls reached often; every other one is found by name.
    TColorFlowBar* ColorFlowBar1 = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pnlLeft = nullptr;
    QWidget* pnlBody = nullptr;
    QLabel* lblSesionCaption = nullptr;
    QWidget* pnlHint = nullptr;
    TShape* shp1 = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* imgOnline = nullptr;
    QLabel* imgOffline = nullptr;
    QLabel* imgIndicator = nullptr;
    TStyledButton* btnDeviceState = nullptr;
    QLabel* lblSn = nullptr;
    QLabel* lblIP = nullptr;
    QLabel* lblScreens = nullptr;
    QComboBox* cbbScreens = nullptr;
    QLabel* lblSyncMode = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TStyledButton* btnColorComboCust = nullptr;
    TStyledButton* styldspdbtnLanguage = nullptr;
    QMenu* pmLanguage = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* pmTrayIcon = nullptr;
    std::array<QAction*, 9> FLanguageItems{};

    // Setup dialogs and software update.
    TMainFormSetup FSetup;
    TUpdateWorkflow* FUpdate = nullptr; // a child of the window
    QAction* actUpgrade = nullptr;
    QLabel* lblVer = nullptr;
};
