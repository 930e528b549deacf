/*
 * Maps the program's language to the toolkit's locale suffix, loads the matching qtbase catalogue
 * from the folder fixed at construction, and keeps at most one translator installed. Each Apply
 * removes and frees the previous translator before loading, and the destructor removes whatever is
 * still installed.
 */
#include "ui/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The toolkit's file suffix for each language: its catalogue has Brazilian Portuguese only,
// and English needs none.
QString ToolkitLocale(TLanguageType Language)
{
    // Each language case returns its suffix; ltEN leaves the switch and reaches the empty string
    // below, which Apply reads as having nothing to load.
    switch (Language) {
    case TLanguageType::ltZH:
        return QStringLiteral("zh_CN");
    case TLanguageType::ltRU:
        return QStringLiteral("ru");
    case TLanguageType::ltZHT:
        return QStringLiteral("zh_TW");
    case TLanguageType::ltES:
        return QStringLiteral("es");
    case TLanguageType::ltJA:
        return QStringLiteral("ja");
    case TLanguageType::ltDE:
        return QStringLiteral("de");
    case TLanguageType::ltFR:
        return QStringLiteral("fr");
    case TLanguageType::ltPT:
        return QStringLiteral("pt_BR");
    case TLanguageType::ltEN:
        break;
    }
    return {};
}

} // namespace

// An empty Folder is swapped for the toolkit's translations path once here, so each Apply searches
// that path.
TToolkitTranslation::TToolkitTranslation(QString Folder)
    : FFolder(Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                               : std::move(Folder))
{
}

TToolkitTranslation::~TToolkitTranslation()
{
    if (FTranslator)
        QCoreApplication::removeTranslator(FTranslator.get());
}

bool TToolkitTranslation::Apply(TLanguageType Language)
{
    // The old translator goes first, so a language without a file or a failed load leaves the
    // toolkit in English rather than in the previous language.
    if (FTranslator) {
        QCoreApplication::removeTranslator(FTranslator.get());
        FTranslator.reset();
    }
    const QString Locale = ToolkitLocale(Language);
    if (Locale.isEmpty())
        return false;
    auto Translator = std::make_unique<QTranslator>();
    // qtbase_xx.qm covers the widgets, the dialogs and the standard buttons.
    if (!Translator->load(QStringLiteral("qtbase_") + Locale, FFolder))
        return false;
    // The translator is installed before ownership moves into FTranslator; the unique_ptr keeps it
    // alive while the application holds its raw pointer.
    QCoreApplication::installTranslator(Translator.get());
    FTranslator = std::move(Translator);
    return true;
}
