#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

#include "dialogs/StreamBinding.h"
#include "ports/ControllerFinder.h"
#include "ports/WledInfo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimer;
class TWledStatusWatcher;

// Makes the source that reads a WLED controller's information page.
using TWledInfoMaker = std::function<std::unique_ptr<IWledInfoSource>()>;
// Makes the finder that looks for WLED controllers on the local network.
using TControllerFinderMaker = std::function<std::unique_ptr<IControllerFinder>()>;

// Adds a controller that speaks a streaming protocol: the protocol, its dotted IPv4 address
// and the four LED counts. For WLED the controller's information page is read in the
// background and its LED count proposed for the four sides (until the user edits them), and
// the WLED controllers found on the network are listed: picking one fills in its address.
class TfrmAddController : public QDialog {
    Q_OBJECT

public:
    // MakeFinder empty: no list of found controllers.
    TfrmAddController(TWledInfoMaker MakeWledInfo, TControllerFinderMaker MakeFinder = {},
                      QWidget* Parent = nullptr);
    ~TfrmAddController() override;

    // What the user entered, once the dialog was accepted.
    const std::optional<TStreamBinding>& Binding() const noexcept { return FBinding; }

    // Checks the entries; accepts the dialog or says what is wrong.
    void OkClick();
    // The protocol or the address changed: (re)starts or stops asking a WLED controller.
    void TargetChanged();
    // Takes a WLED answer, when one has come.
    void PollWled();
    // The protocol changed: looks for WLED controllers while WLED is chosen, else stops.
    void FinderChanged();
    // Shows what the finder has found by now.
    void PollFinder();

private:
    TWledInfoMaker FMakeWledInfo;
    std::unique_ptr<TWledStatusWatcher> FWatcher;
    TControllerFinderMaker FMakeFinder;
    std::unique_ptr<IControllerFinder> FFinder;
    std::vector<TFoundController> FShown; // what lstFound lists, row by row
    std::optional<TStreamBinding> FBinding;
    bool FCountsEdited = false;
    bool FFilling = false;

    QComboBox* cbbProtocol = nullptr;
    QLineEdit* edtAddress = nullptr;
    std::array<QSpinBox*, 4> edtCounts{};
    QLabel* lblInfo = nullptr;
    QTimer* tmrWled = nullptr;
    QLabel* lblFound = nullptr;
    QListWidget* lstFound = nullptr;
    QTimer* tmrFinder = nullptr;
};
