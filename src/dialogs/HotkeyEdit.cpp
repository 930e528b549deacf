#include "dialogs/HotkeyEdit.h"

#include <QKeyEvent>

#include "dialogs/HotkeyCode.h"

THotkeyEdit::THotkeyEdit(QWidget* Parent) : QKeySequenceEdit(Parent)
{
    setClearButtonEnabled(true);
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, &THotkeyEdit::OnSequenceChanged);
}

void THotkeyEdit::SetHotkey(std::uint16_t Code)
{
    FCode = Code;
    Show(Code);
}

void THotkeyEdit::Show(std::uint16_t Code)
{
    FUpdating = true;
    int Key = 0;
    int Modifiers = 0;
    if (QtFromHotkey(Code, Key, Modifiers))
        setKeySequence(QKeySequence(QKeyCombination::fromCombined(Key | Modifiers)));
    else
        clear();
    FUpdating = false;
}

void THotkeyEdit::keyPressEvent(QKeyEvent* Event)
{
    Event->accept();
    // Tab and Shift+Tab are never a hot key: they leave the field as in every other one.
    const bool Tab = Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab;
    if (Tab && (Event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        focusNextPrevChild(Event->key() == Qt::Key_Tab &&
                           !(Event->modifiers() & Qt::ShiftModifier));
        return;
    }
    const std::uint16_t Code = HotkeyFromQt(Event->key(), static_cast<int>(Event->modifiers()));
    if (!HotkeyIsAcceptable(Code))
        return; // a modifier on its own, a bare key or a key the code cannot hold
    FCode = Code;
    Show(Code);
    emit HotkeyChanged(Code);
}

void THotkeyEdit::OnSequenceChanged(const QKeySequence& Sequence)
{
    // Only the clear button changes the sequence behind our back.
    if (FUpdating || !Sequence.isEmpty())
        return;
    FCode = 0;
    emit HotkeyChanged(0);
}
