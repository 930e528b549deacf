/*
 * Walks a window's object tree and replaces captions and tooltips with table texts, passing each
 * current caption as the default. Keys join the window's object name with each object's name, so
 * objects need stable object names to be found in the table.
 */
#include "ui/TranslateForm.h"

#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QWidget>

#include "i18n/Language.h"

namespace {

QString Lookup(const QString& Key, const QString& Default)
{
    // Both conversions go through std::string as UTF-8, so non-Latin keys and texts keep their
    // characters.
    return QString::fromStdString(GetText(Key.toStdString(), Default.toStdString()));
}

} // namespace

void TranslateForm(QWidget* Form)
{
    if (!Form)
        return;
    const QString Name = Form->objectName();
    // For a window named MainForm the key is MainForm.Caption, and the current title is the
    // default.
    Form->setWindowTitle(Lookup(Name + QStringLiteral(".Caption"), Form->windowTitle()));
    TranslateComponent(Name, Form);
}

void TranslateComponent(const QString& FormName, QObject* Component)
{
    if (!Component)
        return;
    const QString Name = Component->objectName();
    // Objects without a name (the toolkit's own inner parts) have no rows; only their
    // children are visited.
    if (!Name.isEmpty()) {
        // For a button OkBtn in MainForm the key is MainForm.OkBtn.Caption; the casts are tried
        // label first, then button, then action, and only one of them applies.
        const QString CaptionKey = FormName + u'.' + Name + QStringLiteral(".Caption");
        if (auto* Label = qobject_cast<QLabel*>(Component))
            Label->setText(Lookup(CaptionKey, Label->text()));
        else if (auto* Button = qobject_cast<QAbstractButton*>(Component))
            Button->setText(Lookup(CaptionKey, Button->text()));
        else if (auto* Action = qobject_cast<QAction*>(Component))
            Action->setText(Lookup(CaptionKey, Action->text()));

        if (auto* Widget = qobject_cast<QWidget*>(Component)) {
            // The default is empty, so a missing hint gives empty text and the widget's existing
            // tooltip is kept rather than cleared.
            const QString Hint = Lookup(FormName + u'.' + Name + QStringLiteral(".Hint"), {});
            if (!Hint.isEmpty())
                Widget->setToolTip(Hint);
        }
    }
    // The child list is copied, and the recursion walks that copy.
    const QObjectList Children = Component->children();
    for (QObject* Child : Children)
        TranslateComponent(FormName, Child);
}
