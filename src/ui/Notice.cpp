#include "ui/Notice.h"

#include <QMessageBox>

void ShowNonModalNotice(const QString& Title, const QString& Text)
{
    auto* Box = new QMessageBox(QMessageBox::NoIcon, Title, Text);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->show();
}
