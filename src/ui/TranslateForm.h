#pragma once

#include <QString>

class QObject;
class QWidget;

// Retitles a window from the text table (key "<window name>.Caption") and translates every
// object in its tree through TranslateComponent. A null window is ignored.
void TranslateForm(QWidget* Form);

// Translates one object and, recursively, every child in creation order: the caption of a
// label, button (styled, push, check, radio) or action from "<window>.<name>.Caption", and
// the tooltip of a widget from "<window>.<name>.Hint" when the table has one. Other kinds keep
// their texts. A null object is ignored.
void TranslateComponent(const QString& FormName, QObject* Component);
