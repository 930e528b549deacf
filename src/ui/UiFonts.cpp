#include "ui/UiFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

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
    // The desktop's face draws Latin and Cyrillic (and their punctuation); the CJK face of the
    // language only fills in what that face lacks. The face is the one really matched for the
    // desktop's font: its name may be an alias ("Sans Serif") that a list of families skips.
    QStringList Families{QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family()};
    Families << CjkFamilies();
    Families.removeDuplicates();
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
    return UiFont(PixelSize, Bold);
}

void ApplyUiFamilies(QWidget& Root)
{
    const QStringList Families = UiFontFamilies();
    const auto Apply = [&Families](QWidget& W) {
        QFont Font = W.font();
        Font.setFamilies(Families);
        W.setFont(Font);
    };
    Apply(Root);
    for (QWidget* W : Root.findChildren<QWidget*>()) {
        if (W->testAttribute(Qt::WA_SetFont))
            Apply(*W);
    }
}
