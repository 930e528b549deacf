#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

#include "dialogs/DialogMessages.h"

class IAutoStart;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QWidget;
class TAmbientConfig;
class TColorSwatch;
class THotkeyEdit;

// The settings dialog: strip direction, LED counts per side, brightness, auto-off delay,
// the toggle hot key and the indicator light, all written into the settings and saved by
// Apply or Save; and starting with the session, switched at once through the autostart port.
// Show it with exec(): Accepted when Save closed it. After it closes the caller re-registers
// the hot key and pushes the set-config frame (SettingsApplied says whether anything was
// applied).
class TfrmConfig : public QDialog {
    Q_OBJECT

public:
    TfrmConfig(TAmbientConfig& Config, IAutoStart& AutoStart, QWidget* Parent = nullptr);

    // The message boxes; replaceable (tests record instead of showing).
    TDialogMessages Messages = DefaultDialogMessages();

    // Fills every control from the settings.
    void LoadData();
    // Reads and checks the four count fields; shows the first problem and returns false.
    bool TryReadLedCounts(std::int32_t& Left, std::int32_t& Top, std::int32_t& Right,
                          std::int32_t& Bottom);
    // Writes every control into the settings and saves them; nothing when a count is bad.
    void btnApplyClick();
    // Apply, then close with Accepted when it succeeded.
    void btnSaveClick();
    // Starting with the session follows the check box at once.
    void chkAutoRunClick();
    // Shows the brightness as "N %".
    void tbBrightnessChange();
    // Refills the delay list (keeping its choice), the swatch hints and every caption in the
    // current language.
    void UpdateLanguageUI();
    // Makes the six indicator colour swatches.
    void CreateIndColorButtons();
    // Chooses the clicked swatch's colour.
    void IndColorClick(int Tag);
    // Marks swatch Index as chosen.
    void SetSelectedIndColor(int Index);

    // Result of the last Apply.
    bool LastApplyOk() const noexcept { return FLastApplyOk; }
    // Whether any Apply succeeded while the dialog was open (hot key and device settings
    // then need to be pushed).
    bool AnyApplied() const noexcept { return FAnyApplied; }
    // The desktop offers no global shortcuts: the hot-key box is disabled (the stored choice
    // is kept) and a line in place of the shortcut field says why.
    void ShowNoGlobalShortcuts();

    // Index of the chosen indicator colour.
    int SelectedIndIdx() const noexcept { return FSelectedIndIdx; }

protected:
    // Kept inside the screen's free area (on a small screen its contents scroll).
    void showEvent(QShowEvent* Event) override;

signals:
    // An Apply wrote the settings: the hot key must be registered anew and the set-config
    // frame sent.
    void SettingsApplied();

private:
    void BuildWindow();
    QString Text(const char* Key, const char* Default) const;

    TAmbientConfig& FConfig;
    IAutoStart& FAutoStart;
    bool FLastApplyOk = false;
    bool FAnyApplied = false;
    int FSelectedIndIdx = 0;

    QCheckBox* chkAutoRun = nullptr;
    QRadioButton* rbClockwise = nullptr;
    QRadioButton* rbCounterClockwise = nullptr;
    QSlider* tbBrightness = nullptr;
    QLabel* LabelBrightnessValue = nullptr;
    QComboBox* cbbDelayOff = nullptr;
    QCheckBox* chkHotkeyToggle = nullptr;
    THotkeyEdit* hkToggle = nullptr;
    QLabel* lblNoShortcuts = nullptr; // only where the desktop offers no global shortcuts
    QFrame* pnlSize = nullptr;
    QLineEdit* edtLeft = nullptr;
    QLineEdit* edtTop = nullptr;
    QLineEdit* edtRight = nullptr;
    QLineEdit* edtBottom = nullptr;
    QCheckBox* chkIndLight = nullptr;
    QWidget* pnlIndColors = nullptr;
    std::array<TColorSwatch*, 6> FSwatches{};
    QWidget* FIndicatorRow = nullptr;
};
