/*
 * Test doubles for the ports the dialogs use: an autostart manager whose entry lives in memory, a
 * firewall repair that returns a chosen result and records each call, and a message log whose box
 * callbacks record each box instead of showing it. A test hands these to a dialog and then
 * inspects their public fields.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "dialogs/DialogMessages.h"
#include "ports/AutoStart.h"
#include "ports/FirewallRepair.h"

// An autostart manager with the real one's rules over an entry held in memory.
class TFakeAutoRun final : public IAutoStart {
public:
    std::string Path = "/opt/halovane/halovane";
    std::optional<std::string> Entry; // the stored command line; absent = no entry
    bool StartWithSession = true;
    std::string Parameters;

    // Reads StartWithSession back from Entry, so a fresh fake with no entry reports false and
    // drops its default true.
    bool IsAutoRunEnabled() override
    {
        StartWithSession = Entry.has_value();
        return StartWithSession;
    }
    // Setting the current value again does nothing, so the entry is rewritten only on a change.
    void SetStartWithSession(bool AValue) override
    {
        if (AValue == StartWithSession)
            return;
        StartWithSession = AValue;
        UpdateEntry();
    }
    void SetParameters(const std::string& AParameters) override
    {
        if (AParameters == Parameters)
            return;
        Parameters = AParameters;
        // Parameters alone never create an entry; they reach it only while start with session is
        // on.
        if (StartWithSession)
            UpdateEntry();
    }
    void UpdateEntry() override
    {
        // Without parameters the entry is the bare path; with parameters it is the path in double
        // quotes, a space, then the parameters.
        if (StartWithSession)
            Entry = Parameters.empty() ? Path : "\"" + Path + "\" " + Parameters;
        else
            Entry.reset();
    }
};

// A firewall repair with a chosen outcome that records what it was asked.
class TFakeFirewall final : public IFirewallRepair {
public:
    TFirewallResult Result{TFirewallOutcome::foRepaired, {}};
    std::vector<std::string> RepairedPaths;
    int PagesOpened = 0;

    TFirewallResult RepairRules(const std::string& AProgramPath) override
    {
        RepairedPaths.push_back(AProgramPath);
        // Each call is recorded and answered with Result, which a test sets beforehand.
        return Result;
    }
    bool OpenSettingsProgram() override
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

    // The callbacks capture this, so the log must outlive every dialog holding them; Confirm reads
    // Answer when it is called, so a test can change it between boxes.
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
