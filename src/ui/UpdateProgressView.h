#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QString;

// What the update workflow shows while it installs a bare program. The progress dialog
// implements it, so the workflow never names a dialog class. Called on the UI thread only.
class IUpdateProgressView {
public:
    virtual ~IUpdateProgressView() = default;

    // Shows the current step ("downloading", "verifying").
    virtual void SetStage(const QString& Text) = 0;
    // Shows Done of Total bytes; Total <= 0 means the length is unknown.
    virtual void SetProgress(std::int64_t Done, std::int64_t Total) = 0;
    // Shows a status line; an error makes the view closeable.
    virtual void SetStatus(const QString& Text, bool IsError) = 0;
    // Shows the end of the installation; the view becomes closeable.
    virtual void SetFinished(const QString& Text) = 0;
};

// Makes and shows (without blocking) one progress view; OnCancel is called on the UI thread
// when the user asks to cancel the running download.
using TUpdateProgressViewFactory =
    std::function<std::unique_ptr<IUpdateProgressView>(std::function<void()> OnCancel)>;
