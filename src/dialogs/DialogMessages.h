#pragma once

#include <functional>

#include <QString>

class QWidget;

// The title of the program's plain message boxes.
inline constexpr const char* MESSAGE_BOX_TITLE = "Halovane";

// The message boxes the dialogs show. The defaults are Qt's modal boxes centred on the
// screen, with the texts shown as plain text and MESSAGE_BOX_TITLE for an empty title; tests
// put recorders in their place so no box blocks.
struct TDialogMessages {
    // An information box.
    std::function<void(QWidget* Parent, const QString& Title, const QString& Text)> Information;
    // An error box.
    std::function<void(QWidget* Parent, const QString& Title, const QString& Text)> Error;
    // A question with Yes and No; true for Yes.
    std::function<bool(QWidget* Parent, const QString& Title, const QString& Text)> Confirm;
};

// The real message boxes.
TDialogMessages DefaultDialogMessages();
