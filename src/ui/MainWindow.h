#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "ports/HotKey.h"
#include "ports/ScreenGrabber.h"
#include "session/Section.h"
#include "ui/SetupActions.h"
#include "ui/SlideAnimation.h"
#include "ui/WindowDialogs.h"

class QAction;
class QLabel;
class QMenu;
class TAmbientConfig;
class TColorFlowBar;
class TDeviceStatusPanel;
class TLightSession;
class TMusicSection;
class TScreenSection;
class TSectionPage;
class TShape;
class TStyledButton;
class TToolkitTranslation;
class TTrayController;

// What the window needs from outside: the settings object, the light session it shows and the
// platform's adapters.
struct TMainWindowServices {
    // Everything else starts empty: the defaults named beside each member.
    TMainWindowServices(TAmbientConfig& Config, std::unique_ptr<TLightSession> Session);

    TAmbientConfig& Config;
    std::unique_ptr<TLightSession> Session; // made from the same settings object
    TWindowDialogs Dialogs;                 // empty members: the toolkit's dialogs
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
    TSetupServices Setup;
};

// The main window: a fixed dark window with the status and the section buttons on the left, a
// wide body that slides between the five section pages, the icon buttons and the language
// menu along the top. It shows the light session, drives it from its frame timer and forwards
// the user's choices to it. UI thread only.
class TMainWindow : public QWidget {
    Q_OBJECT

public:
    // Builds every part in the stored language, starts the light session and the frame timer.
    // The settings object must outlive the window.
    explicit TMainWindow(TMainWindowServices Services, QWidget* Parent = nullptr);
    // Gives the hot key back and stops the session before the rest goes.
    ~TMainWindow() override;

    // A message from a second start of the program; "HALO_ACTIVATE" shows the window, brings
    // it to the front and makes it active. True when the message was handled.
    bool AppMessage(const QString& Message);
    // Shows the window again in its normal state, in front and active.
    void ShowFromTrayClick();
    // Switches the language, saves it, retranslates the window and checks the menu item.
    void ChangeLanguage(int Language);

    // The parts the window shows and drives, for the program and for tests.
    TLightSession& Session() const noexcept { return *FSession; }
    TTrayController& Tray() const noexcept { return *FTray; }
    TSetupActions& Setup() const noexcept { return *FSetup; }
    QTimer& FrameTimer() noexcept { return FFrameTimer; }
    const TSlideAnimation& Slide() const noexcept { return FSlide; }
    bool SlideRunning() const { return FSlideTimer.isActive(); }
    QWidget* Body() const noexcept { return pnlBody; }
    QMenu* LanguageMenu() const noexcept { return pmLanguage; }

    // Set by the program: registers the toggle hot key anew after the settings dialog.
    // Empty: the tray's own registration.
    std::function<void()> OnHotkeyChanged;
    // Set by the program: the update workflow's tray tips. Empty: the tray's tips.
    std::function<void(const QString& Title, const QString& Text)> OnShowTrayTip;
    // Set by the program: ends it at once with exit code 0 once the updater has taken over.
    // Empty: the message loop is left with code 0.
    std::function<void()> OnQuitRequested;

protected:
    // The first time: centred on its screen, the stored section and its choice shown.
    void showEvent(QShowEvent* Event) override;
    // Every close request hides the window in the tray instead.
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildTopStrip();
    void BuildBody(TWindowDialogs& Dialogs, std::function<std::vector<TMonitorRect>()> Monitors);
    void BuildLeftColumn();
    void BuildTopButtons();
    // Tab goes from the icon row to the left column and on into the section on screen.
    void OrderTabChain();
    void BuildLanguageMenu();
    void BuildHintPanel();
    void BuildTray(std::unique_ptr<IHotKeyBackend> HotKey,
                   std::function<void(const QString& Text)> ShowNotice);
    // What the setup actions ask of the window: the program's hooks, else the tray's own.
    TSetupHooks SetupHooks();
    void StartSession(const std::function<void(const QString&)>& ReportAudioFailure);

    TSectionPage& Page(TSection Section) const;
    // Slides to the section stored as Number (any number: the body slides to its column),
    // sets its title and the section buttons' colours, stores the number.
    void ShowSection(int Number);
    // Restores the shown section's controls, choice and frame interval.
    void ShowSectionChoice();
    void SectionButtonClick(TSection Section);
    void SectionButtonEnter(TSection Section);
    void StartSlide(int TargetLeft);
    void SlideStep();
    // Shows only the page of the stored section (none for a number out of range).
    void HidePagesOutOfView();
    // The help and contact pages in the current language, in the desktop's browser.
    void HelpClick();
    void ContactClick();
    // Opens Url in the desktop's browser; tells the user the address when that fails.
    void OpenWebPage(const QString& Url);
    void LanguageClick();
    void Retranslate();
    void CheckLanguageItem(int Language);
    void RefreshIconHints();
    void SaveConfig();
    void SetFrameInterval(std::uint32_t Milliseconds);

    TAmbientConfig& FConfig;
    std::unique_ptr<TLightSession> FSession; // stopped first when the window goes
    TWindowDialogs FDialogs;

    QTimer FFrameTimer;
    QTimer FSlideTimer;
    TSlideAnimation FSlide;
    bool FActivated = false; // the first showing has restored the stored section

    TColorFlowBar* FColorFlowBar = nullptr;
    QWidget* pnlLeft = nullptr;
    QWidget* pnlBody = nullptr;
    QLabel* lblSectionCaption = nullptr;
    QWidget* pnlHint = nullptr;
    TShape* shpHint = nullptr;
    QLabel* lblHint = nullptr;
    std::array<TStyledButton*, SECTION_COUNT> FSectionButtons{};
    TStyledButton* btnLanguage = nullptr;
    std::vector<TStyledButton*> FIconButtons; // left to right
    // The icon buttons with the actions whose captions they show as hints.
    std::vector<std::pair<TStyledButton*, QAction*>> FIconHints;
    QAction* actShutdown = nullptr;
    QAction* actHelp = nullptr;
    QAction* actLanguage = nullptr;
    QMenu* pmLanguage = nullptr;
    std::vector<QAction*> FLanguageItems;

    std::array<TSectionPage*, SECTION_COUNT> FPages{}; // in section order
    TScreenSection* FScreen = nullptr; // the pages the window talks to beyond the common ones
    TMusicSection* FMusic = nullptr;
    TDeviceStatusPanel* FStatus = nullptr;
    TSetupActions* FSetup = nullptr;        // a child of the window
    std::unique_ptr<TTrayController> FTray; // freed first: the hot key goes back at once
    // The toolkit's own texts (standard buttons, colour and file dialogs) in the language.
    std::unique_ptr<TToolkitTranslation> FToolkitTexts;
};
