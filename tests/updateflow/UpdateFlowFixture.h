#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include "dialogs/UpdateProgressForm.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"
#include "ui/UpdateWorkflow.h"

// Failure messages show texts as text.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

// A UTF-8 literal as a QString.
inline QString Q(const char* Text)
{
    return QString::fromUtf8(Text);
}

// Runs the UI thread's queued calls until Predicate holds or TimeoutMs pass.
inline bool WaitUntil(const std::function<bool()>& Predicate, int TimeoutMs = 20000)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Predicate()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A workflow in a throw-away folder: program folder, package folder and settings file of its
// own, a fake updater script that writes its arguments to a file, and recorders in place of the
// tray, the confirmation, the progress dialogs and the end of the program.
class TUpdateFlowFixture : public ::testing::Test {
protected:
    using TTip = std::pair<QString, QString>;

    TUpdateFlowFixture()
    {
        std::filesystem::create_directories(AppDir());
        Config.DeviceID.clear();
        WriteText(UpdaterPath(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + UpdaterArgsPath() +
                                     ".tmp\"\nmv \"" + UpdaterArgsPath() + ".tmp\" \"" +
                                     UpdaterArgsPath() + "\"\n");
        std::filesystem::permissions(UpdaterPath(), std::filesystem::perms::owner_all);
    }

    ~TUpdateFlowFixture() override
    {
        // No worker may outlive the test: they post to the workflow and use the server.
        if (Flow) {
            EXPECT_TRUE(WaitUntil([this] { return Flow->RunningWorkers() == 0; }, 60000));
        }
        Flow.reset();
        Forms.clear();
    }

    // Makes the workflow with Options: the fake updater unless Updater names another, the
    // program folder AppDir() unless ProgramFolder names another.
    void MakeFlow(TUpdateClientOptions Options, const std::string& Updater = {},
                  const std::string& ProgramFolder = {})
    {
        Options.UpdaterPath = Updater.empty() ? UpdaterPath() : Updater;
        TUpdateWorkflowHooks Hooks;
        Hooks.ShowTrayTip = [this](const QString& T, const QString& X) { Tips.emplace_back(T, X); };
        Hooks.Confirm = [this](const QString& Prompt) {
            Prompts.push_back(Prompt);
            return ConfirmAnswer;
        };
        Hooks.CreateProgressView = [this](std::function<void()> OnCancel) {
            auto Form = std::make_unique<TfrmUpdateProgress>();
            Form->OnCancel = std::move(OnCancel);
            Form->show();
            Forms.push_back(Form.get());
            return std::unique_ptr<IUpdateProgressView>(std::move(Form));
        };
        Hooks.ShowMessage = [this](const QString&, const QString& Text) {
            Messages.push_back(Text);
        };
        Hooks.Finish = [this] { ++Finished; };
        TUpdateWorkflowPaths Paths{UpdatesDir(), ProgramFolder.empty() ? AppDir() : ProgramFolder,
                                   "halovane"};
        Flow = std::make_unique<TUpdateWorkflow>(Config, std::move(Options), std::move(Hooks),
                                                 nullptr, Paths);
    }

    std::string AppDir() const { return Dir / "app"; }
    std::string UpdatesDir() const { return Dir / "updates"; }
    std::string UpdaterPath() const { return Dir / "app/UpgradeStarter"; }
    std::string UpdaterArgsPath() const { return Dir / "updater-args.txt"; }
    bool UpdaterStarted() const { return std::filesystem::exists(UpdaterArgsPath()); }
    bool WaitIdle() const
    {
        return WaitUntil([this] { return Flow->RunningWorkers() == 0; }, 60000);
    }

    TTempFolder Dir;
    TAmbientConfig Config{Dir / "config.ini"};
    std::unique_ptr<TUpdateWorkflow> Flow;
    std::vector<TTip> Tips;
    std::vector<QString> Prompts;
    std::vector<QString> Messages;
    bool ConfirmAnswer = false;
    std::vector<TfrmUpdateProgress*> Forms; // owned by the workflow
    int Finished = 0;
};
