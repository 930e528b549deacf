/*
 * Wires the window's setup actions to the modal dialogs and to the update workflow. The
 * constructor fills missing services with null ports. It creates the three actions as children of
 * the window, the clickable version label, and a TUpdateWorkflow whose UpgradeUiStateChanged
 * signal rewrites the label and the upgrade caption. Each dialog runs through RunHidden, which
 * hides the window, keeps the application from quitting while no window is visible, and shows the
 * window again even if the dialog throws. The session is told after the dialog closes.
 */
#include "ui/SetupActions.h"

#include <exception>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "ui/ControlFactory.h"
#include "ui/QtColor.h"
#include "ui/UiColors.h"
#include "ui/UpdateWorkflow.h"
#include "ui/WindowDialogs.h"
#include "ui/WindowTexts.h"
#include "update/UpdateClientOptions.h"

#ifndef HALOVANE_VERSION
// A build without a version define shows v0.0.0 on the label.
#define HALOVANE_VERSION "0.0.0"
#endif

namespace {

// The name of the session-start entry the settings dialog switches.
constexpr const char* AUTORUN_ENTRY_NAME = "Halavane";
// The version label's text colour and place (room on the left for the longer translations).
constexpr TColor VERSION_LABEL_COLOR = RGB(0xFF, 0xFF, 0x00);
// The label is right-aligned in CreateVersionLabel, so its text ends at x 889 and longer texts
// grow to the left.
constexpr QRect VERSION_LABEL_GEOMETRY(590, 511, 300, 20);

// Runs a function on a left-button click of the watched widget.
class TClickFilter final : public QObject {
public:
    TClickFilter(QObject* Parent, std::function<void()> OnClick)
        : QObject(Parent), FOnClick(std::move(OnClick))
    {
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Acts on the release, as a button does; the press itself passes on to the label.
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            FOnClick();
            // Returning true consumes the release, so the label gets no other handling of it.
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FOnClick;
};

// While the window is hidden behind a modal dialog, closing that dialog must not count as
// closing the program's last window: the window comes back right after.
class TKeepRunningWhileHidden {
public:
    // Remembers the application's setting so that the destructor restores whatever was there, not
    // simply true.
    TKeepRunningWhileHidden() : FOld(QApplication::quitOnLastWindowClosed())
    {
        // Qt quits when the last visible window closes. With the main window hidden, closing the
        // modal dialog could otherwise end the program.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~TKeepRunningWhileHidden() { QApplication::setQuitOnLastWindowClosed(FOld); }
    TKeepRunningWhileHidden(const TKeepRunningWhileHidden&) = delete;
    TKeepRunningWhileHidden& operator=(const TKeepRunningWhileHidden&) = delete;

private:
    bool FOld;
};

} // namespace

TSetupActions::TSetupActions(QWidget& Window, TAmbientConfig& Config, TLightSession& Session,
                             const TWindowDialogs& Dialogs, TSetupServices Services,
                             TSetupHooks Hooks)
    : QObject(&Window), FWindow(Window), FConfig(Config), FSession(Session), FDialogs(Dialogs),
      FServices(std::move(Services)), FHooks(std::move(Hooks))
{
    // These defaults let later code dereference Firewall and call AutoRun without checking them.
    if (!FServices.Firewall)
        FServices.Firewall = std::make_unique<TNullFirewallRepair>();
    if (!FServices.AutoRun)
        FServices.AutoRun = [](const std::string&) { return std::make_unique<TNullAutoStart>(); };

    // The actions carry the captions that the text table keeps current.
    const auto MakeAction = [&Window](const char* Name, const char* Caption) {
        // Parented to Window, so TranslateWindowPart and the window's object tree find and own
        // them.
        auto* Action = new QAction(QString::fromUtf8(Caption), &Window);
        Action->setObjectName(QString::fromLatin1(Name));
        return Action;
    };
    actBindDevice = MakeAction("actBindDevice", "绑定设备");
    actConfig = MakeAction("actConfig", "软件设置");
    actUpgrade = MakeAction("actUpgrade", "检查更新");
    connect(actBindDevice, &QAction::triggered, this, [this] { ShowBindingForm(); });
    connect(actConfig, &QAction::triggered, this, [this] { ShowConfigForm(); });
    // FUpdate is assigned further down; the lambda dereferences it only when the action fires,
    // after construction has finished.
    connect(actUpgrade, &QAction::triggered, this, [this] { FUpdate->actUpgradeExecute(); });

    CreateVersionLabel();

    TUpdateWorkflowHooks UpdateHooks;
    UpdateHooks.ShowTrayTip = FHooks.ShowTrayTip;
    UpdateHooks.CreateProgressView = FServices.CreateUpdateProgressView;
    // The workflow's Finish step ends the program through the window's Quit hook.
    UpdateHooks.Finish = FHooks.Quit;
    FUpdate = new TUpdateWorkflow(FConfig, TUpdateClientOptions::FromBuildSettings(),
                                  std::move(UpdateHooks), this);
    connect(FUpdate, &TUpdateWorkflow::UpgradeUiStateChanged, this,
            [this](const QString& VersionLabel, const QString& ActionCaption) {
                lblVer->setText(VersionLabel);
                actUpgrade->setText(ActionCaption);
            });
    // Sets the label and the caption once; later changes arrive through the signal above.
    FUpdate->UpdateUpgradeUiState();
}

void TSetupActions::CreateVersionLabel()
{
    lblVer = MakeLabel(&FWindow, QStringLiteral("lblVer"), QStringLiteral("v" HALOVANE_VERSION),
                       VERSION_LABEL_GEOMETRY, 12, STATUS_GREY);
    lblVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette P = lblVer->palette();
    P.setColor(QPalette::WindowText, ToQColor(VERSION_LABEL_COLOR));
    lblVer->setPalette(P);
    lblVer->setCursor(Qt::PointingHandCursor);
    // The filter is a child of lblVer, so it lives and dies with the label.
    lblVer->installEventFilter(new TClickFilter(lblVer, [this] { FUpdate->actUpgradeExecute(); }));
}

void TSetupActions::Retranslate()
{
    for (QAction* Action : {actBindDevice, actConfig, actUpgrade})
        TranslateWindowPart(Action);
    // The state's caption wins over the upgrade action's own table caption.
    FUpdate->UpdateUpgradeUiState();
}

bool TSetupActions::RunHidden(const std::function<bool()>& Dialog)
{
    bool Result = false;
    // Constructed before the hide and destroyed at return, after the show, so the quit rule comes
    // back only once the window is visible again.
    const TKeepRunningWhileHidden KeepRunning;
    FWindow.hide();
    try {
        // Only std::exception is caught. In that case Result stays false and the window still
        // comes back.
        Result = Dialog();
    } catch (const std::exception& E) {
        FDialogs.ShowMessage(&FWindow, QString::fromUtf8(E.what()));
    }
    FWindow.show();
    return Result;
}

void TSetupActions::ShowBindingForm()
{
    if (!FServices.MakeBindDevice)
        return;
    // Bound is false for a null wizard, a rejected wizard, or an exception.
    const bool Bound = RunHidden([this] {
        const std::unique_ptr<QDialog> Wizard =
            FServices.MakeBindDevice(&FWindow, FConfig, *FServices.Firewall);
        return Wizard && Wizard->exec() == QDialog::Accepted;
    });
    // The session is told on every close, bound or not.
    FSession.BindingClosed(Bound);
}

void TSetupActions::ShowConfigForm()
{
    if (!FServices.MakeConfig)
        return;
    RunHidden([this] {
        const std::unique_ptr<IAutoStart> AutoRun = FServices.AutoRun(AUTORUN_ENTRY_NAME);
        // Declared before Dialog, so it outlives the dialog that may be given a reference to it
        // when the factory returns null.
        TNullAutoStart NoAutoRun;
        const std::unique_ptr<QDialog> Dialog =
            FServices.MakeConfig(&FWindow, FConfig, AutoRun ? *AutoRun : NoAutoRun);
        if (Dialog)
            Dialog->exec();
        // The settings dialog's result is ignored; RunHidden reports true unless it throws.
        return true;
    });
    // A changed hot key takes effect at once, and so do a changed delay and indicator.
    FHooks.HotKeyChanged();
    // Both hooks run after every close, whether accepted, cancelled or ended by a caught
    // exception.
    FSession.SettingsChanged();
}

void TSetupActions::StartupUpdateCheck()
{
    FUpdate->StartupCheck();
}
