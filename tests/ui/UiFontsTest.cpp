/*
 * Checks that UiFontFamilies lists the desktop's general font first and the language's CJK face
 * second. Text laid out with UiFont must draw Latin and Cyrillic, typographic quotes included, in
 * the desktop face, and CJK text in a CJK face.
 */
#include "ui/UiFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"

namespace {

// The faces the toolkit really draws Text with in Font.
QStringList FacesUsed(const QFont& Font, const QString& Text)
{
    // Laying out one line makes the toolkit choose a face for every glyph, fallbacks included;
    // each glyph run then names the face it used.
    QTextLayout Layout(Text, Font);
    Layout.beginLayout();
    Layout.createLine();
    Layout.endLayout();
    QStringList Faces;
    for (const QGlyphRun& Run : Layout.glyphRuns())
        Faces << Run.rawFont().familyName();
    return Faces;
}

} // namespace

TEST(UiFonts, DesktopFaceDrawsLatinAndCyrillicAndTheLanguagesCjkFaceTheRest)
{
    struct TCase {
        TLanguageType Language;
        const char* Cjk;
        const char* Text; // UTF-8
    };
    const TCase Cases[] = {
        {TLanguageType::ltDE, "Noto Sans CJK SC", "„Sehr schnell“"},
        {TLanguageType::ltPT, "Noto Sans CJK SC", "“Muito rápida”"},
        {TLanguageType::ltRU, "Noto Sans CJK SC", "«Очень быстро»"},
        {TLanguageType::ltZHT, "Noto Sans CJK TC", "螢幕"},
        {TLanguageType::ltJA, "Noto Sans CJK JP", "画面"},
        {TLanguageType::ltZH, "Noto Sans CJK SC", "屏幕"},
    };
    const QString Desktop =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    TAmbientConfig Config;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        // German, Portuguese and Russian still expect the simplified Chinese CJK face second.
        ApplyLanguage(C.Language, Config);
        const QStringList Families = UiFontFamilies();
        ASSERT_GE(Families.size(), 2);
        EXPECT_EQ(Families[0], Desktop);
        EXPECT_EQ(Families[1], QString::fromLatin1(C.Cjk));
        const QStringList Faces = FacesUsed(UiFont(19), QString::fromUtf8(C.Text));
        ASSERT_FALSE(Faces.isEmpty());
        const bool Cjk = C.Language == TLanguageType::ltZHT || C.Language == TLanguageType::ltJA ||
                         C.Language == TLanguageType::ltZH;
        // The CJK faces share one font collection, so only "a CJK face" is checked here.
        for (const QString& Face : Faces) {
            if (Cjk)
                EXPECT_TRUE(Face.contains(QStringLiteral("CJK"))) << Face.toStdString();
            else
                EXPECT_EQ(Face.toStdString(), Desktop.toStdString());
        }
    }
    // Ends in Chinese, which the monitor list test expects when it reads its entries.
    ApplyLanguage(TLanguageType::ltZH, Config);
}
