/*
 * Fills each empty hook of a TWindowDialogs with a toolkit dialog and leaves every hook the caller
 * set as it is, so a test can replace one dialog and keep the rest.
 */
#include "ui/WindowDialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/QtColor.h"

TWindowDialogs WithDefaultDialogs(TWindowDialogs Dialogs)
{
    if (!Dialogs.PickImageFile)
        Dialogs.PickImageFile = [](QWidget* Parent, const QString& Filter) {
            return QFileDialog::getOpenFileName(Parent, QString(), QString(), Filter);
        };
    if (!Dialogs.PickColor)
        Dialogs.PickColor = [](QWidget* Parent, TColor Initial) -> std::optional<TColor> {
            const QColor Chosen = QColorDialog::getColor(ToQColor(Initial), Parent);
            // An invalid colour means the user cancelled, so it becomes an empty optional instead
            // of a colour.
            if (!Chosen.isValid())
                return std::nullopt;
            return FromQColor(Chosen);
        };
    if (!Dialogs.ShowMessage)
        Dialogs.ShowMessage = [](QWidget* Parent, const QString& Text) {
            QMessageBox Box(QMessageBox::Information, QStringLiteral("Halovane"), Text,
                            QMessageBox::Ok, Parent);
            // Plain text stops characters in error texts that look like markup from being read as
            // rich text.
            Box.setTextFormat(Qt::PlainText); // system error texts, shown as they are
            Box.exec();
        };
    if (!Dialogs.OpenUrl)
        Dialogs.OpenUrl = [](const QString& Url) { return QDesktopServices::openUrl(QUrl(Url)); };
    return Dialogs;
}
