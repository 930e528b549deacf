#include "ui/UiFonts.h"

#include "i18n/Language.h"

namespace {

QStringList CjkFamilies()
{
    const QString SC = QStringLiteral("Noto Sans CJK SC");
    const QString TC = QStringLiteral("Noto Sans CJK TC");
    const QString JP = QStringLiteral("Noto Sans CJK JP");
    switch (CurrentLanguage()) {
    case TLanguageType::ltZHT:
        return {TC, SC, JP};
    case TLanguageType::ltJA:
        return {JP, SC, TC};
    default:
        return {SC, TC, JP};
    }
}

} // namespace

QStringList UiFontFamilies()
{
    QStringList Families{QStringLiteral("Segoe UI")};
    Families << CjkFamilies();
    return Families;
}

QFont UiFont(int PixelSize, bool Bold)
{
    QFont Font;
    Font.setFamilies(UiFontFamilies());
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

QFont TitleFont(int PixelSize, bool Bold)
{
    QFont Font;
    QStringList Families{QStringLiteral("Microsoft YaHei")};
    Families << CjkFamilies();
    Font.setFamilies(Families);
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}
