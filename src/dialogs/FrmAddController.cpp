/*
 * Builds the add-controller form in the constructor and then reacts to its signals. The protocol
 * box and the address field drive TargetChanged, which keeps a status watcher for a WLED address
 * and a 200 ms timer that polls it through PollWled. The protocol box also drives FinderChanged,
 * which keeps a finder and a 500 ms timer that refreshes the found list through PollFinder.
 * FCountsEdited and FFilling tell the user's count edits apart from proposals, and OkClick reads
 * every field into FBinding before accepting.
 */
#include "dialogs/FrmAddController.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include "dialogs/LedCounts.h"
#include "i18n/Language.h"
#include "output/WledStatusWatcher.h"

namespace {

QString Tr(const char* Key, const char* Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

// Indexed by the protocol box's row, so its order must match the items added below: WLED, DDP,
// E1.31.
constexpr TOutputProtocol PROTOCOLS[] = {TOutputProtocol::opWled, TOutputProtocol::opDdp,
                                         TOutputProtocol::opE131};

} // namespace

TfrmAddController::TfrmAddController(TWledInfoMaker MakeWledInfo, TControllerFinderMaker MakeFinder,
                                     QWidget* Parent)
    : QDialog(Parent), FMakeWledInfo(std::move(MakeWledInfo)), FMakeFinder(std::move(MakeFinder))
{
    setObjectName(QStringLiteral("frmAddController"));
    setWindowTitle(Tr("Msg.OtherControllerTitle", "添加其他控制器"));
    auto* Form = new QFormLayout(this);

    cbbProtocol = new QComboBox(this);
    cbbProtocol->setObjectName(QStringLiteral("cbbProtocol"));
    cbbProtocol->addItems({QStringLiteral("WLED"), QStringLiteral("DDP"), QStringLiteral("E1.31")});
    Form->addRow(Tr("Msg.OutputProtocol", "协议："), cbbProtocol);

    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    Form->addRow(lblFound);
    lstFound = new QListWidget(this);
    lstFound->setObjectName(QStringLiteral("lstFound"));
    lstFound->setFixedHeight(90);
    Form->addRow(lstFound);
    // Fills the address from the found list; rows outside FShown, such as -1 for no row, are
    // ignored.
    const auto Pick = [this](int Row) {
        if (Row >= 0 && Row < static_cast<int>(FShown.size()))
            edtAddress->setText(QString::fromStdString(FShown[Row].Address));
    };
    connect(lstFound, &QListWidget::currentRowChanged, this, Pick);
    // A click on the row already chosen picks it again after the address was edited.
    connect(lstFound, &QListWidget::itemClicked, this,
            [this, Pick](QListWidgetItem* Item) { Pick(lstFound->row(Item)); });

    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setPlaceholderText(QStringLiteral("192.168.1.50"));
    Form->addRow(Tr("Msg.OutputAddress", "IP 地址："), edtAddress);

    auto* Counts = new QHBoxLayout;
    const char* Names[] = {"edtLeft", "edtTop", "edtRight", "edtBottom"};
    const int Defaults[] = {20, 33, 20, 37};
    for (std::size_t i = 0; i < edtCounts.size(); ++i) {
        auto* S = new QSpinBox(this);
        S->setObjectName(QString::fromLatin1(Names[i]));
        // The fourth spin box has its own lower bound, MIN_LED; the other sides accept 1 upward.
        S->setRange(i == 3 ? MIN_LED : 1, MAX_LED);
        S->setValue(Defaults[i]);
        // Only changes that do not come from PollWled's proposal mark the counts as the user's.
        connect(S, &QSpinBox::valueChanged, this, [this] {
            if (!FFilling)
                FCountsEdited = true;
        });
        Counts->addWidget(S);
        edtCounts[i] = S;
    }
    Form->addRow(Tr("Msg.OutputLedCounts", "LED 数量（左/上/右/下）："), Counts);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    Form->addRow(lblInfo);

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("btnsAddController"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &TfrmAddController::OkClick);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Form->addRow(Buttons);

    tmrWled = new QTimer(this);
    tmrWled->setInterval(200);
    connect(tmrWled, &QTimer::timeout, this, &TfrmAddController::PollWled);
    tmrFinder = new QTimer(this);
    tmrFinder->setInterval(500);
    connect(tmrFinder, &QTimer::timeout, this, &TfrmAddController::PollFinder);
    // Both slots run on a protocol change, in the order they are connected.
    connect(cbbProtocol, &QComboBox::currentIndexChanged, this, &TfrmAddController::TargetChanged);
    connect(cbbProtocol, &QComboBox::currentIndexChanged, this, &TfrmAddController::FinderChanged);
    connect(edtAddress, &QLineEdit::textChanged, this, &TfrmAddController::TargetChanged);
    // The items were added before these connections, so the finder for the initial WLED row is
    // started here by hand.
    FinderChanged();
}

TfrmAddController::~TfrmAddController() = default;

void TfrmAddController::TargetChanged()
{
    const auto Address = ReadDottedAddress(edtAddress->text().toStdString());
    const bool Wled = PROTOCOLS[cbbProtocol->currentIndex()] == TOutputProtocol::opWled;
    // Any reason not to ask drops the watcher and stops polling; a later WLED address then makes a
    // new watcher.
    if (!Wled || !Address || !FMakeWledInfo) {
        FWatcher.reset();
        tmrWled->stop();
        lblInfo->clear();
        return;
    }
    // An existing watcher is reused and only pointed at the new host.
    if (!FWatcher)
        FWatcher = std::make_unique<TWledStatusWatcher>(FMakeWledInfo());
    FWatcher->SetHost(*Address);
    lblInfo->setText(Tr("Msg.WledAsking", "正在读取 WLED 信息…"));
    tmrWled->start();
}

void TfrmAddController::PollWled()
{
    if (!FWatcher)
        return;
    const std::optional<TWledInfo> Info = FWatcher->Latest();
    // No answer yet: the label keeps its asking text.
    if (!Info)
        return;
    lblInfo->setText(Tr("Msg.WledLedCount", "WLED 报告的 LED 数量：") + QStringLiteral(" ") +
                     QString::number(Info->LedCount) + QStringLiteral(" (") +
                     QString::fromStdString(Info->Name) + QStringLiteral(")"));
    if (FCountsEdited)
        return; // the user's own counts stay
    // The four boxes are filled only when a split is proposed; FFilling keeps these changes from
    // counting as edits.
    if (const auto Proposal = ProposeSideCounts(Info->LedCount)) {
        FFilling = true;
        for (std::size_t i = 0; i < edtCounts.size(); ++i)
            edtCounts[i]->setValue((*Proposal)[i]);
        FFilling = false;
    }
}

void TfrmAddController::FinderChanged()
{
    const bool Wled = PROTOCOLS[cbbProtocol->currentIndex()] == TOutputProtocol::opWled;
    // A finder is made once while WLED stays chosen, and it is polled at once so the list does not
    // wait 500 ms.
    if (Wled && FMakeFinder && !FFinder) {
        FFinder = FMakeFinder();
        tmrFinder->start();
        PollFinder();
    } else if (!Wled && FFinder) {
        tmrFinder->stop();
        FFinder.reset();
    }
    // Without a finder, because there is no maker or another protocol is chosen, the list and its
    // label are hidden.
    lblFound->setVisible(FFinder != nullptr);
    lstFound->setVisible(FFinder != nullptr);
}

void TfrmAddController::PollFinder()
{
    if (!FFinder)
        return;
    std::vector<TFoundController> List = ListFoundControllers(FFinder->Found());
    // An empty list with the finder no longer searching is shown as the finder being unavailable.
    lblFound->setText(List.empty() && !FFinder->Searching()
                          ? Tr("Msg.WledFinderOff", "无法在网络上查找 WLED（mDNS 不可用）")
                          : Tr("Msg.WledFound", "在网络上找到的 WLED："));
    // An unchanged list is left alone, so the user's selection stays.
    if (List == FShown)
        return;
    // Rebuilt without a pick: the row the user chose stays chosen when it is still there.
    const int Row = lstFound->currentRow();
    const std::string Picked = Row >= 0 ? FShown[Row].Name : std::string();
    // Signals are blocked during the rebuild, so reselecting by name does not overwrite an address
    // the user has edited.
    const QSignalBlocker Quiet(lstFound);
    lstFound->clear();
    FShown = std::move(List);
    for (std::size_t i = 0; i < FShown.size(); ++i) {
        lstFound->addItem(QString::fromStdString(FShown[i].Name) + QStringLiteral("  (") +
                          QString::fromStdString(FShown[i].Address) + QStringLiteral(")"));
        if (!Picked.empty() && FShown[i].Name == Picked)
            lstFound->setCurrentRow(static_cast<int>(i));
    }
}

void TfrmAddController::OkClick()
{
    const auto Address = ReadDottedAddress(edtAddress->text().toStdString());
    // An invalid address keeps the dialog open with the reason in the info label.
    if (!Address) {
        lblInfo->setText(Tr("Msg.InvalidIPv4", "请输入有效的 IPv4 地址，例如 192.168.1.50"));
        edtAddress->setFocus();
        return;
    }
    TStreamBinding B;
    B.Protocol = PROTOCOLS[cbbProtocol->currentIndex()];
    B.Host = *Address;
    for (std::size_t i = 0; i < edtCounts.size(); ++i)
        B.Counts[i] = edtCounts[i]->value();
    FBinding = B;
    // The watcher and finder go before accepting; tmrWled may tick once more, but PollWled returns
    // at once without a watcher.
    FWatcher.reset();
    tmrFinder->stop();
    FFinder.reset();
    accept();
}
