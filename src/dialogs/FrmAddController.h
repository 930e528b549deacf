#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

#include "dialogs/StreamBinding.h"
#include "ports/WledInfo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class TWledStatusWatcher;

// Makes the source that reads a WLED controller's information page.
using TWledInfoMaker = std::function<std::unique_ptr<IWledInfoSource>()>;

// Adds a controller that speaks a streaming protocol: the protocol, its dotted IPv4 address
// and the four LED counts. For WLED the controller's information page is read in the
// background and its LED count proposed for the four sides (until the user edits them).
class TfrmAddController : public QDialog {
    Q_OBJECT

public:
    TfrmAddController(TWledInfoMaker MakeWledInfo, QWidget* Parent = nullptr);
    ~TfrmAddController() override;

    // What the user entered, once the dialog was accepted.
    const std::optional<TStreamBinding>& Binding() const noexcept { return FBinding; }

    // Checks the entries; accepts the dialog or says what is wrong.
    void OkClick();
    // The protocol or the address changed: (re)starts or stops asking a WLED controller.
    void TargetChanged();
    // Takes a WLED answer, when one has come.
    void PollWled();

private:
    TWledInfoMaker FMakeWledInfo;
    std::unique_ptr<TWledStatusWatcher> FWatcher;
    std::optional<TStreamBinding> FBinding;
    bool FCountsEdited = false;
    bool FFilling = false;

    QComboBox* cbbProtocol = nullptr;
    QLineEdit* edtAddress = nullptr;
    std::array<QSpinBox*, 4> edtCounts{};
    QLabel* lblInfo = nullptr;
    QTimer* tmrWled = nullptr;
};
