#include "ui/MainFormDialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/QtColor.h"

TMainFormDialogs WithDefaultDialogs(TMainFormDialogs Dialogs)
{
    if (!Dialogs.PickImageFile)
        Dialogs.PickImageFile = [](QWidget* Parent, const QString& Filter) {
            return QFileDialog::getOpenFileName(Parent, QString(), QString(), Filter);
        };
    if (!Dialogs.PickColor)
        Dialogs.PickColor = [](QWidget* Parent, TColor Initial) -> std::optional<TColor> {
            const QColor Chosen = QColorDialog::getColor(ToQColor(Initial), Parent);
            if (!Chosen.isValid())
                return std::nullopt;
            return FromQColor(Chosen);
        };
    if (!Dialogs.ShowMessage)
        Dialogs.ShowMessage = [](QWidget* Parent, const QString& Text) {
            QMessageBox::information(Parent, QStringLiteral("Halovane"), Text);
        };
    if (!Dialogs.OpenUrl)
        Dialogs.OpenUrl = [](const QString& Url) { QDesktopServices::openUrl(QUrl(Url)); };
    return Dialogs;
}
