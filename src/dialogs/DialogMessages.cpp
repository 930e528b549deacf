/*
 * Builds the real message boxes. Each TDialogMessages entry is a lambda around Show, which sets
 * the icon, title and buttons and runs the box centred on the primary screen.
 */
#include "dialogs/DialogMessages.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// Shows Box modally in the middle of the screen.
int ExecCentred(QMessageBox& Box)
{
    // Sized first so that the frame geometry used for centring is the final one; without a primary
    // screen the box keeps its default place.
    Box.adjustSize();
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Frame = Box.frameGeometry();
        Frame.moveCenter(Screen->availableGeometry().center());
        Box.move(Frame.topLeft());
    }
    return Box.exec();
}

int Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
         QMessageBox::StandardButtons Buttons)
{
    QMessageBox Box(Icon, Title.isEmpty() ? QString::fromLatin1(MESSAGE_BOX_TITLE) : Title, Text,
                    Buttons, Parent);
    // Error texts of tools and the system are shown as they are, never as markup.
    Box.setTextFormat(Qt::PlainText);
    return ExecCentred(Box);
}

} // namespace

TDialogMessages DefaultDialogMessages()
{
    TDialogMessages M;
    M.Information = [](QWidget* Parent, const QString& Title, const QString& Text) {
        Show(Parent, QMessageBox::Information, Title, Text, QMessageBox::Ok);
    };
    M.Error = [](QWidget* Parent, const QString& Title, const QString& Text) {
        Show(Parent, QMessageBox::Critical, Title, Text, QMessageBox::Ok);
    };
    M.Confirm = [](QWidget* Parent, const QString& Title, const QString& Text) {
        // Any answer but Yes, No included, gives false.
        return Show(Parent, QMessageBox::Question, Title, Text,
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    return M;
}
