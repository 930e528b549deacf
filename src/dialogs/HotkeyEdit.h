#pragma once

#include <cstdint>

#include <QKeySequenceEdit>

// A field for one global hot key, read and written as the stored 16-bit code (virtual-key
// code + Shift 0x2000, Ctrl 0x4000, Alt 0x8000). A key pressed without a modifier, or one
// the code cannot hold, is not taken: the field goes back to its previous key.
class THotkeyEdit : public QKeySequenceEdit {
    Q_OBJECT

public:
    explicit THotkeyEdit(QWidget* Parent = nullptr);

    // Shows the key of Code; a code without a key shows an empty field but is kept as it is.
    void SetHotkey(std::uint16_t Code);
    // The code of the key shown (or the code last set when none was typed since).
    std::uint16_t Hotkey() const noexcept { return FCode; }

signals:
    // The user typed an accepted key (or cleared the field: Code 0).
    void HotkeyChanged(std::uint16_t Code);

protected:
    // Takes one key at a time, never a sequence of several.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void OnSequenceChanged(const QKeySequence& Sequence);
    void Show(std::uint16_t Code);

    std::uint16_t FCode = 0;
    bool FUpdating = false;
};
