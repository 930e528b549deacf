/*
 * Replaces the dialog message boxes with recorders. Boxes returns a TDialogMessages whose three
 * callbacks append kind, title and text to Shown, and Confirm also returns the current Answer.
 */
#pragma once

#include <vector>

#include <QString>

#include "dialogs/DialogMessages.h"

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
        // The lambdas capture this, so the log must outlive every use of the returned boxes.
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
