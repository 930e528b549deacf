// Sections 4 and 5: the colour schemes with the image scheme, and the solid colours.
#include <algorithm>
#include <string>

#include <QLabel>

#include "engine/PicturePalette.h"
#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "settings/ImageEdgeColors.h"
#include "ui/DpiUtils.h"
#include "ui/MainForm.h"
#include "ui/StyledButton.h"

namespace {

// A preset scheme's display name in the current language.
QString SchemeName(int Index)
{
    // Callers in this file pass 1..COLOR_COMBO_COUNT, and the table is indexed directly by that
    // number.
    const TImageEdgeColors& Scheme = DefaultEdgeColors[static_cast<std::size_t>(Index)];
    std::string Key = Scheme.ColorNameEN;
    // The translation key is the English name with every space removed, so "Deep Sea" would look
    // up "EdgeColor.DeepSea"; the stored local name is the fallback when there is no translation.
    Key.erase(std::remove(Key.begin(), Key.end(), ' '), Key.end());
    return QString::fromStdString(GetText("EdgeColor." + Key, Scheme.ColorNameCN));
}

// The open dialog's filter: every offered extension the loader reads, then one entry each.
QString ImageFilter(const std::vector<std::string>& Extensions)
{
    // For extensions {"png", "jpg"} the result is "All (*.png *.jpg);;PNG (*.png);;JPG (*.jpg)".
    // mid(2) strips the "*." prefix to make the upper-case label.
    QStringList Patterns;
    for (const std::string& Ext : Extensions)
        Patterns << QStringLiteral("*.") + QString::fromStdString(Ext);
    QStringList Entries{QStringLiteral("All (%1)").arg(Patterns.join(u' '))};
    for (const QString& Pattern : Patterns)
        Entries << QStringLiteral("%1 (%2)").arg(Pattern.mid(2).toUpper(), Pattern);
    return Entries.join(QStringLiteral(";;"));
}

// Told when a picture cannot be read.
QString PictureUnreadableText()
{
    return QString::fromStdString(
        GetText("Msg.ImageLoadFailed", "无法读取该图片文件，色彩方案保持不变。"));
}

} // namespace

void TfrmMain::CreateColorComboButtons()
{
    for (int i = 1; i <= COLOR_COMBO_COUNT; ++i) {
        const TImageEdgeColors& Scheme = DefaultEdgeColors[static_cast<std::size_t>(i)];
        auto* Button = new TStyledButton(pnlBody);
        Button->setObjectName(QStringLiteral("btnColorCombo%1").arg(i));
        Button->SetTag(i);
        // Six buttons per row on a 104-unit pitch, with rows 74 units apart. For i = 8, column (7
        // % 6) = 1 and row 7 / 6 = 1 give the design position (2070, 93) inside the sliding body.
        Button->setGeometry(DP(1966 + 104 * ((i - 1) % 6), this), DP(19 + 74 * ((i - 1) / 6), this),
                            DP(82, this), DP(60, this));
        Button->SetRadius(DP(16, this));
        Button->setToolTip(SchemeName(i));
        for (auto State : {TButtonState::bsPressed, TButtonState::bsSelected, TButtonState::bsHot})
            Button->SetBorderWidth(State, DP(3, this));
        // Only the normal state has no border, so the frame appears only while the button is
        // hovered, pressed or selected. Every state fills with the scheme's average colour.
        Button->SetBorderWidth(TButtonState::bsNormal, 0);
        Button->SetStateColors(TButtonState::bsPressed, Scheme.AverageColor, 0xFFFFFF);
        Button->SetStateColors(TButtonState::bsSelected, Scheme.AverageColor, 0xFFFFFF);
        Button->SetStateColors(TButtonState::bsHot, Scheme.AverageColor, 0xFF80FF);
        Button->SetStateColors(TButtonState::bsNormal, Scheme.AverageColor, Scheme.AverageColor);
        // Hovering previews the scheme's name in the section title. Leaving passes -1, which falls
        // back to the stored choice.
        connect(Button, &TStyledButton::MouseEntered, this,
                [this, Button] { UpdateColorComboCaption(Button->Tag()); });
        connect(Button, &TStyledButton::MouseLeft, this, [this] { UpdateColorComboCaption(-1); });
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnColorComboClick(Button); });
        Button->show();
    }
}

void TfrmMain::UpdateColorComboCaption(int AHoverIndex)
{
    // Slot 4 holds the chosen scheme, and a hover index in 1..24 overrides it for display only.
    // With no valid choice, for example 0, the title is shown without a name.
    int Shown = FConfig.SectionSubIndex[4];
    if (AHoverIndex >= 1 && AHoverIndex <= COLOR_COMBO_COUNT)
        Shown = AHoverIndex;
    const QString Title = QString::fromStdString(GetText("frmMain.Section4", "色彩搭配"));
    if (Shown < 1 || Shown > COLOR_COMBO_COUNT)
        lblSesionCaption->setText(Title);
    else
        lblSesionCaption->setText(Title + QStringLiteral(" - ") + SchemeName(Shown));
}

void TfrmMain::btnColorComboClick(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    // Returns early for a sender that is not a styled button, or for a section index outside 0..6,
    // which is the slot range this handler writes into.
    if (!Button || FConfig.SectionIndex < 0 || FConfig.SectionIndex > 6)
        return;
    const int Index = Button->Tag();
    // The choice is stored both under the current section and under slot 4, which the caption
    // reads. The image button's selected flag follows whether Index equals COLORCOMBO_INDEX.
    FSession->Loop().ApplyColorScheme(Index);
    FConfig.SectionSubIndex[static_cast<std::size_t>(FConfig.SectionIndex)] = Index;
    FConfig.SectionSubIndex[4] = Index;
    UpdateColorComboCaption(-1);
    FocusChoice(QStringLiteral("btnColorCombo"), COLOR_COMBO_COUNT, Index);
    btnColorComboCust->SetSelected(Index == COLORCOMBO_INDEX);
    SaveConfig();
}

void TfrmMain::btnColorComboCustClick()
{
    // Goes through the common handler with the image button's own tag, so the image scheme is
    // applied, stored and focused like any preset.
    btnColorComboClick(btnColorComboCust);
}

void TfrmMain::SetbtnColorComboCustColor()
{
    // Fills every state first, then sets the normal state's border to the same colour, so the
    // unhovered button shows no separate frame.
    btnColorComboCust->SetFillColorAll(FConfig.ImageEdgeColors.AverageColor);
    btnColorComboCust->SetStateColors(TButtonState::bsNormal, FConfig.ImageEdgeColors.AverageColor,
                                      FConfig.ImageEdgeColors.AverageColor);
}

void TfrmMain::btnOpenImageClick()
{
    // An empty path means the user cancelled, and nothing changes.
    const QString Path = FDialogs.PickImageFile(this, ImageFilter(FSession->PictureExtensions()));
    if (!Path.isEmpty())
        LoadImageScheme(Path);
}

bool TfrmMain::LoadImageScheme(const QString& Path)
{
    // The session reads the picture and derives the edge colours. On no result, FConfig is left
    // untouched.
    const std::optional<TImageEdgeColors> Scheme = FSession->ReadImageScheme(Path.toStdString());
    if (!Scheme) {
        // The stored scheme stays as it was; only the user is told.
        FDialogs.ShowMessage(this, PictureUnreadableText());
        return false;
    }
    // The new scheme is stored and saved before the button is repainted and clicked, so the click
    // that follows finds it already in the settings.
    FConfig.ImageEdgeColors = *Scheme;
    SaveConfig();
    SetbtnColorComboCustColor();
    btnColorComboCustClick();
    return true;
}

void TfrmMain::StyleColorButton(TStyledButton& Button, TColor Color)
{
    // Every state fills with Color; only the border differs. The normal state has a 1-unit border
    // of the same colour, and the other states have 3-unit borders.
    Button.SetStateStyle(TButtonState::bsHot, {Color, 0xD47800, 3});
    Button.SetStateStyle(TButtonState::bsNormal, {Color, Color, 1});
    Button.SetStateStyle(TButtonState::bsPressed, {Color, 0xFFFFFF, 3});
    Button.SetStateStyle(TButtonState::bsSelected, {Color, 0xFFFFFF, 3});
}

void TfrmMain::SetbtnCustColor()
{
    // Fixed buttons take ColorArray[1..21] and user buttons take CustColors[1..5]; a control that
    // is not found is skipped.
    for (int n = 1; n <= FIXED_COLOR_BUTTONS; ++n)
        if (auto* Button = Control<TStyledButton>(QStringLiteral("btnCustColor%1").arg(n)))
            StyleColorButton(*Button, ColorArray[static_cast<std::size_t>(n)]);
    for (int n = 1; n <= USER_COLOR_BUTTONS; ++n)
        if (auto* Button = Control<TStyledButton>(QStringLiteral("btnCustColorEx%1").arg(n)))
            StyleColorButton(*Button, FConfig.CustColors[static_cast<std::size_t>(n)]);
}

void TfrmMain::btnCustColor1Click(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    if (!Button || FConfig.SectionIndex < 0 || FConfig.SectionIndex > 6)
        return;
    // The colour sent to the strip is the normal-state fill, so it follows whatever
    // StyleColorButton last set. Tags above 21 are user colours; they pass 0 to FocusChoice, which
    // clears the focus among the fixed buttons.
    FSession->Loop().ApplySolidColor(Button->StateStyle(TButtonState::bsNormal).FillColor);
    FConfig.SectionSubIndex[static_cast<std::size_t>(FConfig.SectionIndex)] = Button->Tag();
    if (Button->Tag() <= FIXED_COLOR_BUTTONS)
        FocusChoice(QStringLiteral("btnCustColor"), FIXED_COLOR_BUTTONS, Button->Tag());
    else
        FocusChoice(QStringLiteral("btnCustColor"), FIXED_COLOR_BUTTONS, 0);
    SaveConfig();
}

void TfrmMain::btnCustColorEx1MouseDown(QObject* Sender, Qt::MouseButton MouseButton)
{
    TStyledButton* Button = StyledSender(Sender);
    if (!Button || MouseButton != Qt::RightButton)
        return;
    // User buttons carry tags 22..26, so tag 23 maps to slot 2. Tags 1..21 give a slot of 0 or
    // less and are ignored.
    const int Slot = Button->Tag() - FIXED_COLOR_BUTTONS;
    if (Slot < 1 || Slot > USER_COLOR_BUTTONS)
        return; // the fixed colours cannot be edited
    const std::optional<TColor> Chosen =
        FDialogs.PickColor(this, Button->StateStyle(TButtonState::bsNormal).FillColor);
    if (!Chosen)
        return;
    // The new colour is saved, shown on the button and sent to the strip at once. A cancelled
    // picker leaves all of these as they were.
    FConfig.CustColors[static_cast<std::size_t>(Slot)] = *Chosen;
    SaveConfig();
    StyleColorButton(*Button, *Chosen);
    FSession->Loop().ApplySolidColor(*Chosen);
}
