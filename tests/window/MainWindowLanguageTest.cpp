/*
 * Checks that a language change, whether from the language menu or from ChangeLanguage, retitles
 * the window, rewrites captions and checks exactly one menu item. It also checks that the chosen
 * language is saved and that the toolkit's own texts, such as the standard Cancel button, follow
 * it. Scheme hints, the status button and the help and contact page addresses are checked as well,
 * along with every music mode name in each language.
 */
#include "WindowFixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "i18n/Language.h"
#include "ui/TrayController.h"
#include "ui/WindowTexts.h"

namespace {

// Menu action names in language order: ITEMS[i] is the item for language i, so N9 is language 0,
// English1 is 1 and N11 is 3.
const char* const ITEMS[9] = {"N9", "English1", "N10", "N11", "N12", "N13", "N14", "N15", "N16"};

// The caption of a standard Cancel button made now, without its mnemonic.
QString CancelCaption()
{
    // The box is built at each call, so the caption comes from whatever toolkit translation is
    // installed at that moment; the mnemonic marker is stripped so only the words are compared.
    QDialogButtonBox Box(QDialogButtonBox::Cancel);
    return Box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

} // namespace

TEST_F(WindowTest, LanguageMenuRetitlesTheWindowAndChecksItsItem)
{
    // No Language key is given, so the window opens in the default language and its item N9 is the
    // checked one.
    Open("[Display]\nSectionIndex=3");
    EXPECT_EQ(FForm->windowTitle(), QString::fromUtf8("Halovane屏幕氛围增强版"));
    // This is an assert because the loop below reads all nine items by name.
    ASSERT_EQ(FForm->LanguageMenu()->actions().size(), 9);
    EXPECT_TRUE(FForm->findChild<QAction*>(QStringLiteral("N9"))->isChecked());

    FForm->findChild<QAction*>(QStringLiteral("English1"))->trigger();
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Halovane Screen Ambient"));
    EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"))->text(),
              QStringLiteral("Dynamic Effects"));
    EXPECT_EQ(Button(QStringLiteral("btnEffect1"))->text(), QStringLiteral("Rainbow"));
    EXPECT_EQ(Button(QStringLiteral("btnSection5"))->text(), QStringLiteral("Custom Colors"));
    // Only the item at index 1, English1, may be checked after the switch.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(FForm->findChild<QAction*>(QString::fromLatin1(ITEMS[i]))->isChecked(), i == 1)
            << ITEMS[i];
    EXPECT_EQ(Saved().Language, 1);

    FForm->ChangeLanguage(3);
    // This compares against the text table rather than a literal, so the test holds whatever
    // language 3's table says.
    EXPECT_EQ(FForm->windowTitle(), QString::fromStdString(GetText("frmMain.Caption", "")));
    EXPECT_TRUE(FForm->findChild<QAction*>(QStringLiteral("N11"))->isChecked());
    EXPECT_FALSE(FForm->findChild<QAction*>(QStringLiteral("English1"))->isChecked());

    // A choice, not a set of switches: choosing the current language again keeps it checked.
    FForm->findChild<QAction*>(QStringLiteral("N11"))->trigger();
    EXPECT_TRUE(FForm->findChild<QAction*>(QStringLiteral("N11"))->isChecked());
}

TEST_F(WindowTest, ToolkitTextsFollowTheLanguageAtStartAndOnEverySwitch)
{
    // The stored language must install the toolkit translation at start, before any switch.
    Open("[Device]\nLanguage=2");
    EXPECT_EQ(CancelCaption(), QString::fromUtf8("Отмена"));
    FForm->ChangeLanguage(6);
    EXPECT_EQ(CancelCaption(), QStringLiteral("Abbrechen"));
    FForm->ChangeLanguage(1);
    EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
    // Switching to a non-English language before destroying the window makes the English check
    // after the reset prove that the translation was removed.
    FForm->ChangeLanguage(6);
    FForm.reset();
    // The window's translation goes with it.
    EXPECT_EQ(CancelCaption(), QStringLiteral("Cancel"));
}

TEST_F(WindowTest, StoredLanguageAppliesAtStart)
{
    // SyncMode=2 picks the speed whose name the label must show in English.
    Open("[Device]\nLanguage=1\n[Display]\nSectionIndex=1\nSyncMode=2");
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Halovane Screen Ambient"));
    EXPECT_TRUE(FForm->findChild<QAction*>(QStringLiteral("English1"))->isChecked());
    // The speed label shows the chosen speed, not the label's own caption from the table.
    EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSyncMode"))->text(),
              QStringLiteral("Fast"));
}

TEST_F(WindowTest, LanguageChangeKeepsSchemeHintsAndRefreshesTheSchemeTitle)
{
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=2");
    // The hint is read in the default language; a language switch must leave it unchanged.
    const QString ChineseHint = Button(QStringLiteral("btnColorCombo2"))->toolTip();
    FForm->ChangeLanguage(1);
    EXPECT_EQ(Button(QStringLiteral("btnColorCombo2"))->toolTip(), ChineseHint);
    // The caption joins the section title and the name of scheme 2, the saved sub-choice.
    EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"))->text(),
              QStringLiteral("Color Palette - Midnight Slate Blue"));
    EXPECT_EQ(Button(QStringLiteral("btnCustColorEx1"))->toolTip(),
              QStringLiteral("Right-click to change color"));
    EXPECT_EQ(Button(QStringLiteral("btnCustColorEx4"))->toolTip(),
              QStringLiteral("Right-click to change color"));
}

TEST_F(WindowTest, HelpAndContactPagesCarryTheLanguageCode)
{
    Open("[Device]\nLanguage=1");
    // This opens two pages, the help page from its button and the contact page from the tray item
    // N4, each recorded in FUrls.
    Button(QStringLiteral("btnHelp"))->click();
    FForm->Tray().Menu()->findChild<QAction*>(QStringLiteral("N4"))->trigger();
    ASSERT_EQ(FUrls.size(), 2u);
    EXPECT_TRUE(FUrls[0].startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(FUrls[0].endsWith(QStringLiteral("/halovane.html?lang=en")))
        << FUrls[0].toStdString();
    EXPECT_TRUE(FUrls[1].endsWith(QStringLiteral("/me.html?lang=en"))) << FUrls[1].toStdString();
}

TEST_F(WindowTest, ChoosingTheShownLanguageAgainKeepsTheStatusButtonsCaption)
{
    Open(); // no controller bound: the status button says so
    auto* State = Button(QStringLiteral("btnDeviceState"));
    const QString Unbound = State->text();
    ASSERT_EQ(Unbound, QString::fromUtf8("(未绑定设备)"));
    // The table's own caption for the button must not stay once the status is shown again.
    FForm->ChangeLanguage(0);
    // Choosing language 0, which is already shown, must bring back the status text rather than the
    // table's caption.
    EXPECT_EQ(State->text(), Unbound);
    FForm->ChangeLanguage(1);
    EXPECT_EQ(State->text(), QStringLiteral("(No device bound)"));
}

TEST_F(WindowTest, TheHelpIconSaysWhatItOpensAndAFailedOpenShowsTheAddress)
{
    Open("[Device]\nLanguage=1");
    TStyledButton* Help = Button(QStringLiteral("btnHelp"));
    EXPECT_EQ(Help->toolTip(), QStringLiteral("Help"));

    // With no browser opening, the fixture's opener fails and the window must show the address
    // instead.
    FBrowserOpens = false;
    Help->click();
    ASSERT_EQ(FUrls.size(), 1u);
    ASSERT_EQ(FMessages.size(), 1u) << "no browser: the user is told";
    EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("The page could not be opened")))
        << FMessages[0].toStdString();
    // The message ends with a newline followed by the exact address that was tried.
    EXPECT_TRUE(FMessages[0].endsWith(u'\n' + FUrls[0])) << FMessages[0].toStdString();

    FBrowserOpens = true;
    Help->click();
    EXPECT_EQ(FMessages.size(), 1u) << "an opened page needs no message";
}

TEST_F(WindowTest, MusicModesAreNamedInEveryLanguage)
{
    Open("[Display]\nSectionIndex=2");
    for (int Language = 0; Language < static_cast<int>(LANGUAGE_COUNT); ++Language) {
        SCOPED_TRACE(Language);
        FForm->ChangeLanguage(Language);
        QStringList Names;
        for (int n = 1; n <= 8; ++n) {
            const QString Name = Button(QStringLiteral("btnMusicEffect%1").arg(n))->toolTip();
            // Each tooltip must equal the table's text for mode n, be non-empty and differ from
            // the other modes in the same language.
            EXPECT_EQ(Name, TableText("Msg.UxMusicMode" + std::to_string(n), "")) << n;
            EXPECT_FALSE(Name.isEmpty()) << n;
            EXPECT_FALSE(Names.contains(Name)) << "two modes share the name " << Name.toStdString();
            Names << Name;
        }
    }
    FForm->ChangeLanguage(1);
    EXPECT_EQ(Button(QStringLiteral("btnMusicEffect8"))->toolTip(), QStringLiteral("Rainbow Beat"));
}
