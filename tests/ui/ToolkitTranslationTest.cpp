/*
 * Checks that TToolkitTranslation::Apply installs the toolkit's own translations for a language
 * and returns true. English installs nothing and brings the original captions back. The Cancel
 * caption of a freshly built QDialogButtonBox shows which text is current.
 */
#include "ui/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// What the toolkit writes on a standard Cancel button now.
QString CancelCaption()
{
    // A new box on each call, so the caption is read under whatever translation is installed right
    // now.
    QDialogButtonBox Box(QDialogButtonBox::Cancel);
    return Box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

TEST(ToolkitTranslation, StandardButtonsSpeakTheChosenLanguageAndSwitchBack)
{
    struct TCase {
        TLanguageType Language;
        const char* Cancel; // UTF-8
    };
    const TCase Cases[] = {
        {TLanguageType::ltDE, "Abbrechen"}, {TLanguageType::ltRU, "Отмена"},
        {TLanguageType::ltFR, "Annuler"},   {TLanguageType::ltES, "Cancelar"},
        {TLanguageType::ltPT, "Cancelar"},  {TLanguageType::ltJA, "キャンセル"},
        {TLanguageType::ltZH, "取消"},      {TLanguageType::ltZHT, "取消"},
        {TLanguageType::ltEN, "&Cancel"},
    };
    TToolkitTranslation Translation;
    const QString English = CancelCaption();
    // English comes last in the table, so the tests that follow see English again. The '&' is
    // stripped because some translations mark a shortcut letter.
    for (const TCase& C : Cases) {
        const bool Installed = Translation.Apply(C.Language);
        EXPECT_EQ(Installed, C.Language != TLanguageType::ltEN) << static_cast<int>(C.Language);
        if (C.Language == TLanguageType::ltEN)
            EXPECT_EQ(CancelCaption(), English);
        else
            EXPECT_EQ(CancelCaption().remove(QLatin1Char('&')), QString::fromUtf8(C.Cancel))
                << static_cast<int>(C.Language);
    }
}

TEST(ToolkitTranslation, FolderWithoutTranslationsLeavesEnglish)
{
    const QString English = CancelCaption();
    TToolkitTranslation Translation(QStringLiteral("/nonexistent-translations"));
    EXPECT_FALSE(Translation.Apply(TLanguageType::ltDE));
    EXPECT_EQ(CancelCaption(), English);
}
