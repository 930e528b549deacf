#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "settings/Color.h"

class QWidget;

// What the main window asks the user through modal dialogs; tests replace them.
struct TWindowDialogs {
    // The picture for the image scheme; empty when cancelled.
    std::function<QString(QWidget* Parent, const QString& Filter)> PickImageFile;
    // A new user colour starting from Initial; nothing when cancelled.
    std::function<std::optional<TColor>(QWidget* Parent, TColor Initial)> PickColor;
    // A short notice to the user.
    std::function<void(QWidget* Parent, const QString& Text)> ShowMessage;
    // Opens a web address in the desktop's browser; false when no browser took it.
    std::function<bool(const QString& Url)> OpenUrl;
};

// Dialogs with every empty member replaced by the toolkit's own: the file dialog, the colour
// dialog, a message box and the desktop's browser.
TWindowDialogs WithDefaultDialogs(TWindowDialogs Dialogs);
