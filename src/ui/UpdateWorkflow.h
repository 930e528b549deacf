#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QObject>
#include <QString>

#include "ui/UpdateProgressView.h"
#include "update/UpdateClient.h"
#include "update/UpdateInfo.h"
#include "update/UpdateTexts.h"
#include "update/WorkerSet.h"

class TAmbientConfig;
class TPackageLock;
class QWidget;

// What the window and the program hand to the update workflow. Every call happens on the UI
// thread.
struct TUpdateWorkflowHooks {
    // A 3000 ms balloon from the tray icon, or the message-box fallback (ShowTrayTip).
    std::function<void(const QString& Title, const QString& Text)> ShowTrayTip;
    // Asks whether to install now; true for Yes. Empty = ShowUpdateConfirmDialogCn.
    std::function<bool(const QString& Prompt)> Confirm;
    // Makes and shows the progress dialog of a bare-program installation. Empty = no dialog.
    TUpdateProgressViewFactory CreateProgressView;
    // An information message with an OK button. Empty = a QMessageBox.
    std::function<void(const QString& Title, const QString& Text)> ShowMessage;
    // The last step after the updater started: stop the frame timer and end the program at
    // once with exit code 0, without the window's close query.
    std::function<void()> Finish;
};

// Where packages go and what the updater is told about the running program.
struct TUpdateWorkflowPaths {
    std::string UpdatesFolder; // the package folder
    std::string ProgramFolder; // the running program's folder, no trailing separator
    std::string MainExeName;   // the program's file name inside ProgramFolder

    // The values of the running program: $XDG_CACHE_HOME/Prismatek/updates (or
    // ~/.cache/Prismatek/updates), the program's own folder and file name.
    static TUpdateWorkflowPaths ForThisProgram();
};

// An error of the update layer in the user's language: its row of the text table with its
// values; a system, transfer or service text (ueOther) as it is.
QString UpdateErrorText(const TUpdateFailure& Error);

// The main window's side of software updates: a silent check at start and checks on demand,
// the version label and action caption, the confirmation, and the installation (download,
// verification, hand-over to the updater and the end of the program). Network work runs on
// worker threads owned by this object (cancelled and joined when it goes) that reach it only
// through queued calls; everything else happens on the UI thread. A program folder this user
// cannot write is left to the system's package manager; a version whose installation failed
// is never installed again without asking.
class TUpdateWorkflow : public QObject {
    Q_OBJECT

public:
    // Config gives the device id (read on the UI thread) and, through its file name, the
    // [Update] ServiceUrl that overrides Options' service address.
    TUpdateWorkflow(TAmbientConfig& Config, TUpdateClientOptions Options,
                    TUpdateWorkflowHooks Hooks, QObject* Parent = nullptr,
                    TUpdateWorkflowPaths Paths = TUpdateWorkflowPaths::ForThisProgram());
    // Cancels the running workers and waits for them (bounded: every transfer aborts at once).
    ~TUpdateWorkflow() override;
    TUpdateWorkflow(const TUpdateWorkflow&) = delete;
    TUpdateWorkflow& operator=(const TUpdateWorkflow&) = delete;

    // The window's creation steps: clear the update state, show it, start a silent check.
    void StartupCheck();
    // Recomputes the version label and action caption (also after a language switch) and
    // reports them through UpgradeUiStateChanged.
    void UpdateUpgradeUiState();
    // A click on the version label, the upgrade action or its tray item.
    void actUpgradeExecute();
    // Starts a check on a worker unless one runs; Interactive shows its outcome.
    void RunUpdateCheck(bool Interactive);
    // Asks the user with ShowUpdateConfirmDialogCn (or the Confirm hook); true for Yes.
    bool ConfirmUpdate(const QString& Prompt);
    // Downloads, verifies and hands Info's package to the updater on a worker: a bare
    // program ("exe", any case) with the progress dialog, an installer without a window. In a
    // program folder this user cannot write, only says to use the package manager.
    void StartUpdateInstall(const TUpdateInfo& Info);
    // Cancels every running check and installation and joins their workers; true when they
    // ended within Timeout.
    bool StopWorkers(std::chrono::milliseconds Timeout);

    // The confirmation text: new and current version, the notes when any, the question.
    static QString BuildUpdatePromptText(const TUpdateInfo& Info);
    // The modal Yes/No question with the translated title and button captions.
    static QMessageBox::StandardButton ShowUpdateConfirmDialogCn(QWidget* Parent,
                                                                 const QString& Prompt);

    // A check is running.
    bool IsChecking() const noexcept { return FUpdateChecking; }
    // The last successful check found a newer version.
    bool HasPendingUpdate() const noexcept { return FHasPendingUpdate; }
    // That check's result.
    const TUpdateInfo& PendingUpdateInfo() const noexcept { return FPendingUpdateInfo; }
    // The version label's text.
    const QString& VersionLabelText() const noexcept { return FVersionLabelText; }
    // The upgrade action's caption.
    const QString& UpgradeCaption() const noexcept { return FUpgradeCaption; }
    // Check and installation workers that have not ended yet.
    int RunningWorkers() const noexcept;
    // The client the workers use (after the settings file's override).
    const TUpdateClient& Client() const noexcept { return FClient; }

signals:
    // The version label and the upgrade action (and its tray item) show these texts now.
    void UpgradeUiStateChanged(const QString& VersionLabel, const QString& ActionCaption);

private:
    struct TShared;
    struct TInstallJob;

    std::string DeviceIdForService() const;
    void ShowTip(const QString& Title, const QString& Text) const;
    void ShowMessage(const QString& Title, const QString& Text) const;
    bool ProgramFolderWritable() const;
    void SayUseThePackageManager(const TUpdateInfo& Info, bool AsMessage) const;
    void CheckSucceeded(bool Interactive, const TUpdateInfo& Info);
    void CheckFailed(bool Interactive, const TUpdateFailure& Error);
    void InstallEnded(const std::shared_ptr<TInstallJob>& Job, int Code,
                      const TUpdateFailure& Error);

    TAmbientConfig& FConfig;
    TUpdateClient FClient;
    TUpdateWorkflowHooks FHooks;
    TUpdateWorkflowPaths FPaths;
    std::shared_ptr<TShared> FShared;

    bool FUpdateChecking = false;
    bool FHasPendingUpdate = false;
    TUpdateInfo FPendingUpdateInfo;
    QString FVersionLabelText;
    QString FUpgradeCaption;
    // Every progress dialog made so far; they live until the program ends.
    std::vector<std::unique_ptr<IUpdateProgressView>> FProgressViews;
    // The cancel flags of every installation started, raised when this object goes.
    std::vector<std::shared_ptr<std::atomic<bool>>> FCancelFlags;
    // Packages handed over to the updater, held until the program ends.
    std::vector<std::shared_ptr<TPackageLock>> FHeldPackages;
    // The check and installation workers; declared last, so they are joined first.
    TWorkerSet FWorkers;
};
