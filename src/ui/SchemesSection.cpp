/*
 * Builds the colour schemes page: 24 preset scheme buttons in a six-column grid, the image scheme
 * button and an open-picture button. A click stores the chosen index in SectionSubIndex entry 4,
 * applies it to the session's loop, marks the button and saves. Hovering over or focusing a preset
 * shows its name in the caption through CaptionChanged. Opening a picture asks the session to read
 * an image scheme from it, stores and saves that scheme, repaints the image scheme button and then
 * selects it the way a click would.
 */
#include "ui/SchemesSection.h"

#include <algorithm>
#include <string>

#include <QStringList>

#include "i18n/Language.h"
#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "settings/ImageEdgeColors.h"
#include "ui/ButtonStyles.h"
#include "ui/ControlFactory.h"
#include "ui/DpiUtils.h"
#include "ui/Icons.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/WindowDialogs.h"
#include "ui/WindowTexts.h"

namespace {

// A preset scheme's display name in the current language.
QString SchemeName(int Index)
{
    // Presets are numbered 1..24 and index DefaultEdgeColors directly, so callers must stay in
    // that range.
    const TImageEdgeColors& Scheme = DefaultEdgeColors[static_cast<std::size_t>(Index)];
    std::string Key = Scheme.ColorNameEN;
    // The key is the English name with its spaces removed, so a name such as Deep Sea gives
    // EdgeColor.DeepSea; ColorNameCN is the fallback.
    Key.erase(std::remove(Key.begin(), Key.end(), ' '), Key.end());
    return TableText("EdgeColor." + Key, Scheme.ColorNameCN);
}

// The open dialog's filter: every offered extension the loader reads, then one entry each.
QString ImageFilter(const std::vector<std::string>& Extensions)
{
    QStringList Patterns;
    for (const std::string& Ext : Extensions)
        Patterns << QStringLiteral("*.") + QString::fromStdString(Ext);
    // With extensions png and jpg the filter reads All (*.png *.jpg);;PNG (*.png);;JPG (*.jpg).
    // mid(2) drops the leading *. for each label.
    QStringList Entries{QStringLiteral("All (%1)").arg(Patterns.join(u' '))};
    for (const QString& Pattern : Patterns)
        Entries << QStringLiteral("%1 (%2)").arg(Pattern.mid(2).toUpper(), Pattern);
    return Entries.join(QStringLiteral(";;"));
}

// A scheme button's looks: filled with Fill; a white border when pressed or chosen, a pink
// one under the mouse.
void StyleSchemeButton(TStyledButton& Button, TColor Fill, int BorderWidth)
{
    for (auto State : {TButtonState::bsPressed, TButtonState::bsSelected, TButtonState::bsHot})
        Button.SetBorderWidth(State, BorderWidth);
    // Only the pressed, selected and hot states get a border; the normal state has none.
    Button.SetBorderWidth(TButtonState::bsNormal, 0);
    Button.SetStateColors(TButtonState::bsPressed, Fill, 0xFFFFFF);
    Button.SetStateColors(TButtonState::bsSelected, Fill, 0xFFFFFF);
    Button.SetStateColors(TButtonState::bsHot, Fill, 0xFF80FF);
}

} // namespace

TSchemesSection::TSchemesSection(TSectionContext Context, QWidget* Body)
    : TSectionPage(TSection::scSchemes, std::move(Context), Body)
{
    MakeLabel(this, QStringLiteral("lblOpenImage"),
              QString::fromUtf8("打开图片文件，灯光会同步图片颜色的"), QRect(15, 330, 600, 24), 16,
              ACCENT_TEXT_COLOR, true);

    // The image scheme button carries COLORCOMBO_INDEX as its choice. Its fill of 0 here is
    // replaced by PaintImageSchemeButton at the end of the constructor.
    btnColorComboCust = MakeButton(this, QStringLiteral("btnColorComboCust"), COLORCOMBO_INDEX,
                                   QRect(22, 370, 82, 60));
    btnColorComboCust->SetRadius(16);
    StyleSchemeButton(*btnColorComboCust, 0, 3);
    btnColorComboCust->setIconSize(QSize(28, 28));
    connect(btnColorComboCust, &QAbstractButton::clicked, this,
            [this] { SchemeClick(COLORCOMBO_INDEX); });

    auto* Open = MakeButton(this, QStringLiteral("btnOpenImage"), 0, QRect(119, 375, 193, 49), 16);
    Open->setText(QString::fromUtf8("打开图片"));
    Open->setIcon(LoadIcon(ICON_OPEN_IMAGE));
    Open->setIconSize(QSize(26, 26));
    Open->SetRadius(10);
    Open->SetIconPosition(TIconPosition::ipLeft);
    Open->SetImageMargins(QMargins(40, 0, 0, 0));
    Open->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Open->SetFontColor(0x000000);
    ApplySolidStyle(*Open, ACCENT_INFO);
    connect(Open, &QAbstractButton::clicked, this, [this] { OpenImageClick(); });

    for (int i = 1; i <= SCHEME_COUNT; ++i) {
        const TColor Average = DefaultEdgeColors[static_cast<std::size_t>(i)].AverageColor;
        auto* Button = new TStyledButton(this);
        Button->setObjectName(QStringLiteral("btnColorCombo%1").arg(i));
        Button->SetTag(i);
        // Six buttons per row, 104 pixels apart across and 74 down, scaled by DP: scheme 7 starts
        // the second row at 16, 93.
        Button->setGeometry(DP(16 + 104 * ((i - 1) % 6), this), DP(19 + 74 * ((i - 1) / 6), this),
                            DP(82, this), DP(60, this));
        Button->SetRadius(DP(16, this));
        Button->setToolTip(SchemeName(i));
        StyleSchemeButton(*Button, Average, DP(3, this));
        // After the shared styling, the normal state gets the average colour for both its colours,
        // so an idle button shows no separate border.
        Button->SetStateColors(TButtonState::bsNormal, Average, Average);
        connect(Button, &TStyledButton::MouseEntered, this,
                [this, i] { emit CaptionChanged(CaptionFor(i)); });
        connect(Button, &TStyledButton::MouseLeft, this,
                [this] { emit CaptionChanged(Caption()); });
        // The keyboard's way to hover: the focused scheme names itself too. The focus also
        // leaves when another section is chosen, whose title must stay.
        connect(Button, &TStyledButton::FocusEntered, this, [this, i] {
            // Shown() keeps a hidden page from overwriting the title of the section that took the
            // focus away.
            if (Shown())
                emit CaptionChanged(CaptionFor(i));
        });
        connect(Button, &TStyledButton::FocusLeft, this, [this] {
            if (Shown())
                emit CaptionChanged(Caption());
        });
        connect(Button, &QAbstractButton::clicked, this, [this, i] { SchemeClick(i); });
        FSchemeButtons[static_cast<std::size_t>(i - 1)] = Button;
    }
    PaintImageSchemeButton();
}

void TSchemesSection::ShowChoice()
{
    // Index 4 of SectionSubIndex holds this section's choice; Caption and SchemeClick use the same
    // entry.
    FocusChoice(FSchemeButtons, Config().SectionSubIndex[4]);
    Session().Loop().ApplyColorScheme(Config().SectionSubIndex[4]);
}

QString TSchemesSection::Caption() const
{
    return CaptionFor(Config().SectionSubIndex[4]);
}

QString TSchemesSection::CaptionFor(int Shown) const
{
    const QString Title = TableText("frmMain.Section4", "色彩搭配");
    // Numbers outside 1..24 give the bare title.
    if (Shown < 1 || Shown > SCHEME_COUNT)
        return Title;
    return Title + QStringLiteral(" - ") + SchemeName(Shown);
}

void TSchemesSection::SchemeClick(int Index)
{
    if (!StoreShownChoice(Index))
        return;
    Session().Loop().ApplyColorScheme(Index);
    // Caption reads SectionSubIndex[4], so the index has to be stored before the caption is
    // emitted.
    Config().SectionSubIndex[4] = Index;
    emit CaptionChanged(Caption());
    FocusChoice(FSchemeButtons, Index);
    // The image scheme button is not in FSchemeButtons, so its selected look is set here.
    btnColorComboCust->SetSelected(Index == COLORCOMBO_INDEX);
    SaveConfig();
}

void TSchemesSection::Retranslate()
{
    TSectionPage::Retranslate();
    // The image scheme button is repainted because its tooltip texts come from the language table.
    PaintImageSchemeButton();
}

void TSchemesSection::PaintImageSchemeButton()
{
    const TColor Average = Config().ImageEdgeColors.AverageColor;
    btnColorComboCust->SetFillColorAll(Average);
    btnColorComboCust->SetStateColors(TButtonState::bsNormal, Average, Average);
    // A scheme equal to a default-constructed TImageEdgeColors counts as no picture loaded yet.
    const bool Empty = Config().ImageEdgeColors == TImageEdgeColors{};
    btnColorComboCust->setIcon(Empty ? LoadIcon(ICON_OPEN_IMAGE) : QIcon());
    btnColorComboCust->setToolTip(
        Empty ? TableText("Msg.UxImageSchemeEmpty",
                          "还没有图片：点击“打开图片”，用图片的颜色生成配色")
              : TableText("Msg.UxImageScheme", "图片配色"));
}

void TSchemesSection::OpenImageClick()
{
    const QString Path =
        Dialogs().PickImageFile(window(), ImageFilter(Session().PictureExtensions()));
    // An empty path leaves everything as it was.
    if (!Path.isEmpty())
        LoadImageScheme(Path);
}

bool TSchemesSection::LoadImageScheme(const QString& Path)
{
    const std::optional<TImageEdgeColors> Scheme = Session().ReadImageScheme(Path.toStdString());
    if (!Scheme) {
        // The stored scheme stays as it was; only the user is told.
        Dialogs().ShowMessage(
            window(), TableText("Msg.ImageLoadFailed", "无法读取该图片文件，色彩方案保持不变。"));
        return false;
    }
    // The scheme is stored and saved before SchemeClick, so the image scheme button already shows
    // the new average colour when it is selected; it stays saved even if SchemeClick stops early.
    Config().ImageEdgeColors = *Scheme;
    SaveConfig();
    PaintImageSchemeButton();
    SchemeClick(COLORCOMBO_INDEX);
    return true;
}
