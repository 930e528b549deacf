#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "dialogs/DialogMessages.h"
#include "ports/AutoRun.h"
#include "ports/FirewallRepair.h"

// An autostart manager with the real one's rules over an entry held in memory.
class TFakeAutoRun final : public IAutoRunManager {
public:
    std::string Path = "/opt/halovane/halovane";
    std::optional<std::string> Entry; // the stored command line; absent = no entry
    bool StartWithSession = true;
    std::string Parameters;

    bool IsAutoRunEnabled() override
    {
        StartWithSession = Entry.has_value();
        return StartWithSession;
    }
    void SetStartWithWindows(bool AValue) override
    {
        if (AValue == StartWithSession)
            return;
        StartWithSession = AValue;
        UpdateRegistry();
    }
    void SetParameters(const std::string& AParameters) override
    {
        if (AParameters == Parameters)
            return;
        Parameters = AParameters;
        if (StartWithSession)
            UpdateRegistry();
    }
    void UpdateRegistry() override
    {
        if (StartWithSession)
            Entry = Parameters.empty() ? Path : "\"" + Path + "\" " + Parameters;
        else
            Entry.reset();
    }
};

// A firewall repair with a chosen outcome that records what it was asked.
class TFakeFirewall final : public IFirewallRepair {
public:
    bool Result = true;
    std::string Error;
    std::vector<std::string> RepairedPaths;
    int PagesOpened = 0;

    bool RepairFirewallRulesForHalovane(const std::string& AExePath, std::string& AError) override
    {
        RepairedPaths.push_back(AExePath);
        AError = Error;
        return Result;
    }
    bool OpenFirewallAllowedAppsPage() override
    {
        ++PagesOpened;
        return true;
    }
};

// Message boxes that record instead of showing; Confirm answers Answer.
struct TMessageLog {
    struct TMessage {
        QString Kind;
        QString Title;
        QString Text;
    };
    std::vector<TMessage> Shown;
    bool Answer = false;

    TDialogMessages Boxes()
    {
        TDialogMessages M;
        M.Information = [this](QWidget*, const QString& Title, const QString& Text) {
            Shown.push_back({QStringLiteral("information"), Title, Text});
        };
        M.Error = [this](QWidget*, const QString& Title, const QString& Text) {
            Shown.push_back({QStringLiteral("error"), Title, Text});
        };
        M.Confirm = [this](QWidget*, const QString& Title, const QString& Text) {
            Shown.push_back({QStringLiteral("confirm"), Title, Text});
            return Answer;
        };
        return M;
    }
};
