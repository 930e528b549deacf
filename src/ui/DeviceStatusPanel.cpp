/*
 * Builds the device status panel over the left column: online and offline pictures in one spot, a
 * small indicator, the status button, and the serial number and IP lines. Show takes the session's
 * TDeviceStatusView, keeps a copy in FShown and touches the widgets only when the view differs. A
 * status button click emits BindClicked when the last shown view has StateButtonBinds set.
 * Otherwise, including before any view, it emits StateButtonClicked. Retranslate clears FShown, so
 * the next Show redraws over the translated captions.
 */
#include "ui/DeviceStatusPanel.h"

#include <QLabel>

#include "ui/ControlFactory.h"
#include "ui/Icons.h"
#include "ui/MainLayout.h"
#include "ui/QtColor.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/WindowTexts.h"

namespace {

QLabel* MakePicture(QWidget* Parent, const QString& Name, const QPixmap& Picture,
                    const QRect& Geometry)
{
    auto* Label = new QLabel(Parent);
    Label->setObjectName(Name);
    Label->setPixmap(Picture);
    Label->setGeometry(Geometry);
    return Label;
}

QPixmap DevicePicture(const char* Path)
{
    // Rendered at 150 x 112, the size of the labels that hold the pictures.
    return LoadIcon(Path).pixmap(QSize(150, 112));
}

} // namespace

TDeviceStatusPanel::TDeviceStatusPanel(QWidget* Column) : QWidget(Column)
{
    setObjectName(QStringLiteral("pnlDeviceStatus"));
    setGeometry(0, 0, MainLayout::LEFT_WIDTH,
                MainLayout::FORM_HEIGHT - MainLayout::TOP_STRIP_HEIGHT);

    // Both pictures share one rectangle; Show with UpdateArea makes exactly one of them visible.
    imgOnline = MakePicture(this, QStringLiteral("imgOnline"), DevicePicture(ICON_DEVICE_ONLINE),
                            QRect(52, 18, 150, 112));
    imgOffline = MakePicture(this, QStringLiteral("imgOffline"), DevicePicture(ICON_DEVICE_OFFLINE),
                             QRect(52, 18, 150, 112));
    imgIndicator =
        MakePicture(this, QStringLiteral("imgIndicator"),
                    LoadIcon(ICON_INDICATOR).pixmap(QSize(16, 16)), QRect(206, 22, 16, 16));
    // The indicator starts hidden. FlashIndicator shows it, and a view with HideIndicator hides it
    // again.
    imgIndicator->hide();

    btnDeviceState =
        MakeButton(this, QStringLiteral("btnDeviceState"), 0, QRect(27, 138, 200, 34), 14);
    btnDeviceState->setText(QString::fromUtf8("设备关闭，点击打开"));
    btnDeviceState->SetRadius(17);
    btnDeviceState->SetStateStyle(TButtonState::bsNormal, {WINDOW_COLOR, STATUS_GREY, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsHot, {0x3A2A28, 0xFFFFFF, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsPressed, {0x4A3A38, 0xFFFFFF, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsSelected, {WINDOW_COLOR, STATUS_GREY, 1});
    btnDeviceState->SetFontColor(STATUS_LIGHT_GREY);
    connect(btnDeviceState, &QAbstractButton::clicked, this, [this] {
        // FShown is read at click time, so the signal follows the most recently shown view.
        if (FShown && FShown->StateButtonBinds)
            emit BindClicked();
        else
            emit StateButtonClicked();
    });

    MakeLabel(this, QStringLiteral("lblSnLabel"), QString::fromUtf8("设备序列号:"),
              QRect(14, 450, 110, 20), 13, STATUS_GREY);
    lblSn = MakeLabel(this, QStringLiteral("lblSn"), QString(), QRect(124, 450, 128, 20), 13,
                      STATUS_GREY);
    MakeLabel(this, QStringLiteral("lblDeviceIp"), QString::fromUtf8("IP 地址:"),
              QRect(14, 476, 110, 20), 13, STATUS_GREY);
    lblIP = MakeLabel(this, QStringLiteral("lblIP"), QString(), QRect(124, 476, 128, 20), 13,
                      STATUS_GREY);
    // The controller's ID and address come from the network: shown as they are, never as markup.
    lblSn->setTextFormat(Qt::PlainText);
    lblIP->setTextFormat(Qt::PlainText);
}

void TDeviceStatusPanel::Retranslate()
{
    // The table's captions replace what the last view set: the next view is shown in full.
    FShown.reset();
    TranslateWindowPart(this);
}

void TDeviceStatusPanel::FlashIndicator()
{
    imgIndicator->show();
}

void TDeviceStatusPanel::ShowDeviceId(const std::string& Id)
{
    // This sets the label directly, without FShown, so the next view that updates the area
    // replaces it.
    lblSn->setText(QString::fromStdString(Id));
}

void TDeviceStatusPanel::ShowAddress(const std::string& Address)
{
    lblIP->setText(QString::fromStdString(Address));
}

void TDeviceStatusPanel::Show(const TDeviceStatusView& View)
{
    if (View.HideIndicator)
        imgIndicator->hide();
    // Clearing HideIndicator in the copy makes views that differ only in that flag compare equal.
    // The indicator is handled first, so it still goes out when the rest is unchanged.
    TDeviceStatusView Shown = View;
    Shown.HideIndicator = false;
    if (FShown && *FShown == Shown)
        return;
    FShown = Shown;
    // The font size is applied even when UpdateArea is false.
    if (btnDeviceState->font().pixelSize() != View.StateButtonFontSize) {
        QFont Font = btnDeviceState->font();
        Font.setPixelSize(View.StateButtonFontSize);
        btnDeviceState->setFont(Font);
    }
    // Without UpdateArea, labels, texts, button and pictures keep what they show.
    if (!View.UpdateArea)
        return;
    for (QLabel* Label : {lblSn, lblIP}) {
        QPalette P = Label->palette();
        P.setColor(QPalette::WindowText, ToQColor(View.LabelColor));
        Label->setPalette(P);
    }
    lblSn->setText(QString::fromStdString(View.SnText));
    lblIP->setText(QString::fromStdString(View.IPText));
    btnDeviceState->setVisible(View.ShowStateButton);
    // The caption is set only on a visible button; a hidden one keeps its old text.
    if (View.ShowStateButton)
        btnDeviceState->setText(QString::fromStdString(View.StateButtonCaption));
    imgOffline->setVisible(View.ShowOffline);
    imgOnline->setVisible(!View.ShowOffline);
    if (!View.ShowOffline)
        imgOnline->update();
}
