#pragma once

#include <memory>

#include <QString>

#include "i18n/LanguageType.h"

class QTranslator;

// The toolkit's own texts (standard buttons, the colour and file dialogs, the edit fields'
// menus) in the program's language, from the translations the system ships for it. UI thread
// only; one per program.
class TToolkitTranslation {
public:
    // Folder: where the toolkit's translation files are; empty means the toolkit's own place.
    explicit TToolkitTranslation(QString Folder = {});
    ~TToolkitTranslation();
    TToolkitTranslation(const TToolkitTranslation&) = delete;
    TToolkitTranslation& operator=(const TToolkitTranslation&) = delete;

    // Replaces the installed translation with Language's; English and a language without a
    // translation file leave the toolkit's English. True when a translation is installed.
    bool Apply(TLanguageType Language);

private:
    QString FFolder;
    std::unique_ptr<QTranslator> FTranslator;
};
