#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

#include "ui/UpdateProgressView.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The small progress dialog of a program update: stage, download progress, status and a
// cancel button that turns into a close button once the installation has ended or failed.
// It lives until the program ends; closing only hides it.
class TfrmUpdateProgress : public QDialog, public IUpdateProgressView {
    Q_OBJECT

public:
    explicit TfrmUpdateProgress(QWidget* Parent = nullptr);

    // Called once when the user cancels a running download (not when the button closes).
    std::function<void()> OnCancel;

    // Resets the flags and the bar and translates the captions into the current language.
    void FormCreate();
    // Closes when closeable; otherwise marks the dialog cancelled and shows "cancelling".
    void btnCancelClick();

    void SetStage(const QString& Text) override;
    void SetProgress(std::int64_t Done, std::int64_t Total) override;
    void SetStatus(const QString& Text, bool IsError) override;
    void SetFinished(const QString& Text) override;

    // The user pressed cancel during the download.
    bool Cancelled() const noexcept { return FCancelled; }
    // The button closes the dialog.
    bool Closeable() const noexcept { return FCloseable; }

    // The whole-number percentage shown for Done of Total (> 0): rounded to nearest, ties to
    // even, at most 100.
    static int ProgressPercent(std::int64_t Done, std::int64_t Total);
    // The detail line for Done of Total bytes (Total <= 0: length unknown).
    static QString ProgressText(std::int64_t Done, std::int64_t Total);

    QLabel* lblTitle = nullptr;
    QLabel* lblStage = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblDetail = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void BuildWindow();
    void MakeCloseable();

    bool FCancelled = false;
    bool FCloseable = false;
};

// A factory for the update workflow that makes and shows one top-level dialog (centred on the
// screen, owned by the workflow) per installation.
TUpdateProgressViewFactory UpdateProgressFormFactory();
