#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "devicelink/LocalAddresses.h"
#include "devicelink/ProtocolPacket.h"
#include "dialogs/DeviceReplyInbox.h"
#include "dialogs/DeviceSearch.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/FrmAddController.h"
#include "dialogs/StreamBinding.h"
#include "settings/Color.h"
#include "ui/SlideAnimation.h"

class IFirewallRepair;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TAmbientConfig;
class TCommUDP;
class TStyledButton;

// The binding wizard's layout constants, apart from the main window's own.
namespace BindWizardLayout {

// Width of one wizard page; the body panel holds three side by side.
inline constexpr int PANEL_WIDTH = 800;

// Step circle and label colours: 0 not reached, 1 current, 2 done, 3 label not reached.
inline constexpr std::array<TColor, 4> BtnColorArray{0x3E2A2A, 0xFF6363, 0x50AF4C, 0xC1BBBC};

} // namespace BindWizardLayout

// The three-step binding wizard: preparation hints, the search for controllers on the LAN
// with one button per controller, and the confirmation of the bound one. Binding writes the
// controller's ID and address into the settings and saves them. Show it with exec(): the
// result is Accepted only through the finish button.
class TfrmBindDevice : public QDialog {
    Q_OBJECT

public:
    // Opens the wizard's own endpoint on a random port 10082..11081 (a failure leaves the
    // wizard without one); Scope says where discovery goes.
    TfrmBindDevice(TAmbientConfig& Config, IFirewallRepair& Firewall, QWidget* Parent = nullptr,
                   TBroadcastScope Scope = {});
    // Stops the endpoint (ending its receive thread) before the list goes.
    ~TfrmBindDevice() override;

    // The message boxes; replaceable (tests record instead of showing).
    TDialogMessages Messages = DefaultDialogMessages();
    // Reads a WLED controller's information page for the add-controller dialog (empty: no
    // LED count is proposed).
    TWledInfoMaker MakeWledInfo;
    // Looks for WLED controllers on the network for the add-controller dialog (empty: none
    // are listed).
    TControllerFinderMaker MakeControllerFinder;
    // Opens a web address in the desktop's browser; false when no browser took it. Tests
    // replace it.
    std::function<bool(const QString& Url)> OpenUrl;
    // Asks for a streaming controller; empty: the add-controller dialog. Tests replace it.
    std::function<std::optional<TStreamBinding>(QWidget* Parent)> AskOtherController;

    // Step 1 -> 3 for a controller of another protocol: asks for it, stores it, and shows it.
    void btnOtherControllerClick();

    // Step 1 -> 2: slides to the search page and starts the 500 ms search timer.
    void btnStartSearchClick();
    // One search tick: discovery broadcast, buttons for new controllers, error panel timing.
    void SearchTimerTick();
    // Endpoint handler, on the receive thread: parses a device answer and hands it to the UI
    // thread through the bounded inbox; nothing else is touched here.
    void OnPacket(const TProtocolPacket& Packet, const std::string& FromIP);
    // On the UI thread: carries out every answer waiting in the inbox.
    void TakeReplies();
    // On the UI thread: adds or refreshes a controller; a new one hides the error panel.
    void UpdateDeviceList(const TFoundDevice& Device);
    // Makes the button of list entry Index ("btnDevice" + Index) in rows of three.
    void CreateDeviceBtn(std::size_t Index);
    // Picks the controller of a device button and shows its serial number and address.
    void btnDeviceClick(TStyledButton* Sender);
    // Step 2 -> 3 when the bind succeeds; the search stops.
    void btnBindClick();
    // Binds the picked (or lone) controller; shows why not and returns false otherwise.
    bool DoBind();
    // Closes the wizard with the Accepted result.
    void btnFinishClick();
    // Colours the step circles and labels for the current step.
    void SetStyle();
    // Starts sliding the page panel to Target (design pixels).
    void StartMoveAnimation(int Target);
    // One tick of the slide.
    void tmrMoveAnimationTimer();
    // Shows the error panel with the PC's own addresses.
    void ShowSearchError();
    // Hides the error panel.
    void HideSearchError();
    // Runs the firewall repair and reports its outcome.
    void btnFixFirewallClick();
    // Opens the tutorial video page in the browser (when a web host is configured); tells
    // the user the address when no browser opens it.
    void TutorialVideoClick();

    // The search state (list, pick, time-out); for the main window and tests.
    const TDeviceSearch& Search() const noexcept { return FSearch; }
    // Current step 1..3.
    int CurStep() const noexcept { return FCurStep; }
    // Whether the wizard's endpoint is open, and its port (0 without one).
    bool HasEndpoint() const noexcept { return FComm != nullptr; }
    std::uint16_t EndpointPort() const noexcept;
    // The page panel's left edge.
    int BodyLeft() const;
    // Whether the error panel is shown (within the window).
    bool ErrorPanelShown() const;

protected:
    // Kept inside the screen's free area (on a small screen its contents scroll).
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void CreateUdp();
    void BuildWindow();
    void BuildStep1(QWidget* Body);
    void BuildStep2(QWidget* Body);
    void BuildStep3(QWidget* Body);
    QString Text(const char* Key, const char* Default) const;
    // The search line and the bind button for what the search has found so far.
    void ShowSearchState();
    // Only the controls of the current step take the focus: the others are off-screen.
    void FocusCurrentStep();

    TAmbientConfig& FConfig;
    IFirewallRepair& FFirewall;
    TBroadcastScope FScope;

    TSlideAnimation FSlide;
    int FCurStep = 1;
    TDeviceReplyInbox FReplies; // filled by the receive thread, so declared before FComm
    std::unique_ptr<TCommUDP> FComm;
    TDeviceSearch FSearch;

    QWidget* pnlBody = nullptr;
    std::array<TStyledButton*, 3> btnSteps{};
    std::array<QLabel*, 3> lblSteps{};
    QFrame* pnlError = nullptr;
    QLabel* lblErrorLocalIP1 = nullptr;
    QLabel* lblErrorLocalIP = nullptr;
    QPushButton* btnFixFirewall = nullptr;
    TStyledButton* btnStartSearch = nullptr;
    TStyledButton* btnOtherController = nullptr;
    TStyledButton* btnBind = nullptr;
    TStyledButton* btnFinish = nullptr;
    TStyledButton* btnTutorialVideo = nullptr;
    QLabel* lblSn = nullptr;
    QLabel* lblIP = nullptr;
    QLabel* lblSearching = nullptr;
    std::array<std::vector<QWidget*>, 3> FStepControls; // the focusable controls of each step
    QTimer* FSearchTimer = nullptr;
    QTimer* tmrMoveAnimation = nullptr;
};
