// The main window's side of software updates: the version label, the upgrade action and the
// update workflow that checks, asks, installs and ends the program.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <functional>
#include <utility>

#include "settings/AmbientConfig.h"
#include "ui/MainForm.h"
#include "ui/QtColor.h"
#include "ui/UpdateWorkflow.h"
#include "update/UpdateClientOptions.h"

namespace {

// The version label's text colour.
constexpr TColor VERSION_LABEL_COLOR = RGB(0xFF, 0xFF, 0x00);
// Extra room to the left of the version label for the longer translations.
constexpr int VERSION_LABEL_EXTRA_WIDTH = 110;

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
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            FOnClick();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FOnClick;
};

} // namespace

void TfrmMain::CreateUpdateWorkflow()
{
    lblVer = Control<QLabel>(QStringLiteral("lblVer"));
    if (lblVer) {
        QPalette P = lblVer->palette();
        P.setColor(QPalette::WindowText, ToQColor(VERSION_LABEL_COLOR));
        lblVer->setPalette(P);
        lblVer->setCursor(Qt::PointingHandCursor);
        QRect G = lblVer->geometry();
        G.setLeft(G.left() - VERSION_LABEL_EXTRA_WIDTH);
        lblVer->setGeometry(G);
        lblVer->installEventFilter(new TClickFilter(lblVer, [this] { actUpgradeExecute(); }));
    }

    actUpgrade = new QAction(QString::fromUtf8("检查更新"), this);
    actUpgrade->setObjectName(QStringLiteral("actUpgrade"));
    connect(actUpgrade, &QAction::triggered, this, [this] { actUpgradeExecute(); });

    TUpdateWorkflowHooks Hooks;
    // The program's hooks are read when they are needed, so it may set them after creation.
    Hooks.ShowTrayTip = [this](const QString& Title, const QString& Text) {
        if (OnShowTrayTip)
            OnShowTrayTip(Title, Text);
        else
            ShowTrayTip(Title, Text);
    };
    Hooks.CreateProgressView = FSetup.CreateUpdateProgressView;
    Hooks.Finish = [this] {
        FTimer1.stop();
        if (OnQuitRequested)
            OnQuitRequested();
        else
            QCoreApplication::exit(0);
    };
    FUpdate = new TUpdateWorkflow(FConfig, TUpdateClientOptions::FromBuildSettings(),
                                  std::move(Hooks), this);
    connect(FUpdate, &TUpdateWorkflow::UpgradeUiStateChanged, this,
            [this](const QString& VersionLabel, const QString& ActionCaption) {
                if (lblVer)
                    lblVer->setText(VersionLabel);
                actUpgrade->setText(ActionCaption);
            });
    FUpdate->UpdateUpgradeUiState();
}

void TfrmMain::StartupUpdateCheck()
{
    if (FUpdate)
        FUpdate->StartupCheck();
}

void TfrmMain::actUpgradeExecute()
{
    if (FUpdate)
        FUpdate->actUpgradeExecute();
}

void TfrmMain::UpdateUpgradeUiState()
{
    // Also called by the language switch, which may run before the workflow exists.
    if (FUpdate)
        FUpdate->UpdateUpgradeUiState();
}
