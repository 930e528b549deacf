#include "ui/Notice.h"

#include <QMessageBox>

void ShowNonModalNotice(const QString& Title, const QString& Text)
{
    auto* Box = new QMessageBox(QMessageBox::NoIcon, Title, Text);
    // A message box makes itself application-modal; the notice must leave every window usable.
    Box->setWindowModality(Qt::NonModal);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts from outside (the update service, the system) are shown as they are, never as markup.
    Box->setTextFormat(Qt::PlainText);
    Box->show();
}
