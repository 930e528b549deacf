// The language menu, switching the language, and the help and contact pages.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "ui/MainForm.h"
#include "ui/StyledButton.h"
#include "ui/TranslateForm.h"

#ifndef HALOVANE_WEB_HOST
// The build may define its own host; every help and contact address is built on this value.
#define HALOVANE_WEB_HOST "www.example.com"
#endif

namespace {

// Menu item names in the order of the languages.
const char* const LANGUAGE_ITEM_NAMES[LANGUAGE_COUNT] = {"N9",  "English1", "N10", "N11", "N12",
                                                         "N13", "N14",      "N15", "N16"};

QString WebPage(const char* PathAndQuery)
{
    // The language code is appended last, so the path must end with the query key.
    // "/me.html?lang=" gives the scheme, the host, that path and then the code.
    return QStringLiteral("https://" HALOVANE_WEB_HOST) + QString::fromLatin1(PathAndQuery) +
           QString::fromUtf8(GetLanguageCode().data(),
                             static_cast<qsizetype>(GetLanguageCode().size()));
}

} // namespace

void TfrmMain::BuildLanguageMenu()
{
    pmLanguage = new QMenu(this);
    pmLanguage->setObjectName(QStringLiteral("pmLanguage"));
    // Creates one checkable item per language in ordinal order. The ordinal captured by each
    // lambda is what DoChangeLanguage receives, and FLanguageItems keeps the items at the same
    // index for CheckLanguageItem.
    for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
        auto* Item = new QAction(
            QString::fromUtf8(LANG_NAMES[i].data(), static_cast<qsizetype>(LANG_NAMES[i].size())),
            pmLanguage);
        Item->setObjectName(QString::fromLatin1(LANGUAGE_ITEM_NAMES[i]));
        Item->setCheckable(true);
        const int Lang = static_cast<int>(i);
        connect(Item, &QAction::triggered, this, [this, Lang] { DoChangeLanguage(Lang); });
        pmLanguage->addAction(Item);
        FLanguageItems[i] = Item;
    }
}

void TfrmMain::actLanguageExecute()
{
    // Opens the menu just below the language button's bottom-left corner, in global coordinates.
    pmLanguage->popup(styldspdbtnLanguage->mapToGlobal(QPoint(0, styldspdbtnLanguage->height())));
}

void TfrmMain::DoChangeLanguage(int ALang)
{
    // The language is applied first, so TranslateForm and UpdateLanguageUI read texts in the new
    // language. The ordinal is saved before the window is retranslated.
    ApplyLanguage(LanguageFromOrdinal(ALang), FConfig);
    FConfig.Language = ALang;
    SaveConfig();
    TranslateForm(this);
    UpdateLanguageUI();
    CheckLanguageItem(ALang);
}

void TfrmMain::CheckLanguageItem(int ALang)
{
    // Only the item whose index equals ALang is checked; a value outside the list unchecks every
    // item.
    for (std::size_t i = 0; i < FLanguageItems.size(); ++i)
        FLanguageItems[i]->setChecked(static_cast<int>(i) == ALang);
}

void TfrmMain::UpdateLanguageUI()
{
    FSession->Loop().ShowDeviceStatus();
    const int Section = FConfig.SectionIndex;
    // A section outside 1..SECTION_COUNT leaves the caption as it was. Section 4 then has the
    // chosen scheme's name appended.
    if (Section >= 1 && Section <= SECTION_COUNT)
        lblSesionCaption->setText(
            QString::fromStdString(GetText("frmMain.Section" + std::to_string(Section),
                                           arrSesionCaption[static_cast<std::size_t>(Section)])));
    if (Section == 4)
        UpdateColorComboCaption(-1);
    // The speed label shows the chosen speed, not the label's own table caption.
    RefreshSyncModeLabel();
    // The table has a hint row for the first user colour only; the others share it.
    if (auto* First = Control<TStyledButton>(QStringLiteral("btnCustColorEx1")))
        for (int n = 2; n <= USER_COLOR_BUTTONS; ++n)
            if (auto* Other = Control<TStyledButton>(QStringLiteral("btnCustColorEx%1").arg(n)))
                Other->setToolTip(First->toolTip());
    RefreshIconHints();
    RefreshTrayCaptions();
    FitSectionCaptions();
    UpdateUpgradeUiState();
}

void TfrmMain::FitSectionCaptions()
{
    // Long translations step down from the designed 19 px until they fit beside the icon.
    for (int n = 1; n <= SECTION_COUNT; ++n) {
        auto* Button = Control<TStyledButton>(QStringLiteral("btnSection%1").arg(n));
        if (!Button)
            continue;
        // Room is the button width left after the image margin, the icon and 14 more units of
        // padding.
        const int Room =
            Button->width() - Button->ImageMargins().left() - Button->iconSize().width() - 14;
        QFont Font = Button->font();
        // Tries 19 down to 13 px and keeps the first size whose trimmed text fits. When none fits,
        // the loop ends with 13 px set.
        for (int Size = 19; Size >= 13; --Size) {
            Font.setPixelSize(Size);
            if (QFontMetrics(Font).horizontalAdvance(Button->text().trimmed()) <= Room)
                break;
        }
        Button->setFont(Font);
    }
}

void TfrmMain::RefreshIconHints()
{
    // Each icon button takes its tooltip from the matching action's translated text; a pair with
    // either control missing is skipped.
    const std::pair<const char*, const char*> Hints[] = {
        {"btnBindDevice", "actBindDevice"},
        {"StyledSpeedButton1", "actHelp"},
        {"btnConfig", "actConfig"},
        {"btnShutdown", "actShutdown"},
    };
    for (const auto& [ButtonName, ActionName] : Hints) {
        auto* Button = Control<TStyledButton>(QString::fromLatin1(ButtonName));
        auto* Action = findChild<QAction*>(QString::fromLatin1(ActionName));
        if (Button && Action)
            Button->setToolTip(Action->text());
    }
    const auto Lang = static_cast<std::size_t>(CurrentLanguage());
    // The language button's hint is the current language's own name, taken only when the ordinal
    // lies inside the name table.
    if (Lang < LANGUAGE_COUNT)
        styldspdbtnLanguage->setToolTip(QString::fromUtf8(
            LANG_NAMES[Lang].data(), static_cast<qsizetype>(LANG_NAMES[Lang].size())));
}

QString TfrmMain::HelpUrl() const
{
    return WebPage("/halovane.html?lang=");
}

QString TfrmMain::ContactUrl() const
{
    return WebPage("/me.html?lang=");
}

void TfrmMain::StyledSpeedButton1Click()
{
    // Both pages open through the OpenUrl hook, so tests can catch the address instead of
    // launching a browser.
    FDialogs.OpenUrl(HelpUrl());
}

void TfrmMain::N4Click()
{
    FDialogs.OpenUrl(ContactUrl());
}
