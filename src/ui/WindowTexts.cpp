/*
 * Thin bridges from the text table to Qt strings, and from the main window's name to the form
 * translator.
 */
#include "ui/WindowTexts.h"

#include "i18n/Language.h"
#include "ui/TranslateForm.h"

QString TableText(std::string_view Key, std::string_view Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

void TranslateWindowPart(QObject* Part)
{
    TranslateComponent(QString::fromLatin1(MAIN_WINDOW_NAME), Part);
}
