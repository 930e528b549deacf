#include "dialogs/FrmAddController.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

constexpr TOutputProtocol PROTOCOLS[] = {TOutputProtocol::opWled, TOutputProtocol::opDdp,
                                         TOutputProtocol::opE131};

} // namespace

TfrmAddController::TfrmAddController(TWledInfoMaker MakeWledInfo, QWidget* Parent)
    : QDialog(Parent), FMakeWledInfo(std::move(MakeWledInfo))
{
    setObjectName(QStringLiteral("frmAddController"));
    setWindowTitle(Tr("Msg.OtherControllerTitle", "添加其他控制器"));
    auto* Form = new QFormLayout(this);

    cbbProtocol = new QComboBox(this);
    cbbProtocol->setObjectName(QStringLiteral("cbbProtocol"));
    cbbProtocol->addItems({QStringLiteral("WLED"), QStringLiteral("DDP"), QStringLiteral("E1.31")});
    Form->addRow(Tr("Msg.OutputProtocol", "协议："), cbbProtocol);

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
        S->setRange(i == 3 ? MIN_LED : 1, MAX_LED);
        S->setValue(Defaults[i]);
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
    connect(cbbProtocol, &QComboBox::currentIndexChanged, this, &TfrmAddController::TargetChanged);
    connect(edtAddress, &QLineEdit::textChanged, this, &TfrmAddController::TargetChanged);
}

TfrmAddController::~TfrmAddController() = default;

void TfrmAddController::TargetChanged()
{
    const auto Address = ReadDottedAddress(edtAddress->text().toStdString());
    const bool Wled = PROTOCOLS[cbbProtocol->currentIndex()] == TOutputProtocol::opWled;
    if (!Wled || !Address || !FMakeWledInfo) {
        FWatcher.reset();
        tmrWled->stop();
        lblInfo->clear();
        return;
    }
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
    if (!Info)
        return;
    lblInfo->setText(Tr("Msg.WledLedCount", "WLED 报告的 LED 数量：") + QStringLiteral(" ") +
                     QString::number(Info->LedCount) + QStringLiteral(" (") +
                     QString::fromStdString(Info->Name) + QStringLiteral(")"));
    if (FCountsEdited)
        return; // the user's own counts stay
    if (const auto Proposal = ProposeSideCounts(Info->LedCount)) {
        FFilling = true;
        for (std::size_t i = 0; i < edtCounts.size(); ++i)
            edtCounts[i]->setValue((*Proposal)[i]);
        FFilling = false;
    }
}

void TfrmAddController::OkClick()
{
    const auto Address = ReadDottedAddress(edtAddress->text().toStdString());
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
    FWatcher.reset();
    accept();
}
