/*
 * Drives the settings dialog through its named child controls and checks what it writes. Each test
 * sets the fixture's in-memory config and fake autostart store, opens a dialog over them, then
 * changes controls, presses keys or calls the apply and save handlers directly. Message boxes go
 * to a log instead of the screen, so tests can count and read them. What a later start would see
 * is read back by loading a fresh config from disk. Whether anything was written at all is judged
 * by whether the settings file exists. Config fields are set before Open, because the dialog's
 * controls show the config as it is when the dialog is built.
 */
#include <fstream>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "MessageLog.h"
#include "dialogs/ColorSwatch.h"
#include "dialogs/FrmConfig.h"
#include "dialogs/HotkeyEdit.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"
#include "support/fakes/FakeAutoStart.h"

namespace {

// Google Test builds a new fixture for each test, so the temporary app-data folder, config,
// autostart fake and message log start empty every time.
class FrmConfigTest : public ::testing::Test {
protected:
    TTempAppData AppData;
    TAmbientConfig Config;
    TFakeAutoStart AutoRun;
    TMessageLog Log;

    // Builds the dialog over the shared Config and AutoRun and sends its message boxes to Log, so
    // every box it would show lands in Log.Shown; each call gives a new dialog that reads Config
    // as it stands now.
    std::unique_ptr<TfrmConfig> Open()
    {
        auto D = std::make_unique<TfrmConfig>(Config, AutoRun);
        D->Messages = Log.Boxes();
        return D;
    }

    // Finds a control by object name anywhere below the dialog; a missing or renamed control
    // throws with that name, so the test fails with a readable message instead of dereferencing
    // null.
    template <typename T> static T* Child(const QWidget& D, const char* Name)
    {
        T* W = D.findChild<T*>(QString::fromLatin1(Name));
        if (!W)
            throw std::runtime_error(std::string("no control ") + Name);
        return W;
    }

    // The settings as the next start reads them.
    static TAmbientConfig Saved()
    {
        // Loading into a new object ignores the fixture's Config entirely, so only what Apply or
        // Save actually put on disk is seen.
        TAmbientConfig C;
        C.Load();
        return C;
    }

    bool SettingsFileExists() const
    {
        // The file the settings are written to under the temporary app-data folder; its absence
        // shows that a rejected dialog wrote nothing.
        return std::filesystem::exists(AppData.Path() / "Prismatek" / "config.ini");
    }
};

} // namespace

// Each bad value gets a fresh dialog and a cleared log, so exactly one box per case shows that
// validation stops at the first problem. Text that is not an integer (a fraction, empty, letters,
// a lone space) shares one message per field, while integers outside 0 to 99, such as 100 or -1,
// get the other.
TEST_F(FrmConfigTest, BadCountsShowTheFirstProblemAndWriteNothing)
{
    struct TCase {
        const char* Field;
        const char* Text;
        const char* Message;
    };
    const TCase Cases[] = {
        {"edtLeft", "1.5", "左侧灯珠数量请输入 0~99 的整数。"},
        {"edtLeft", "", "左侧灯珠数量请输入 0~99 的整数。"},
        {"edtLeft", "abc", "左侧灯珠数量请输入 0~99 的整数。"},
        {"edtLeft", "100", "左侧灯珠数量超出范围，请输入 0~99。"},
        {"edtLeft", "-1", "左侧灯珠数量超出范围，请输入 0~99。"},
        {"edtTop", "x", "上侧灯珠数量请输入 0~99 的整数。"},
        {"edtRight", "250", "右侧灯珠数量超出范围，请输入 0~99。"},
        {"edtBottom", " ", "下侧灯珠数量请输入 0~99 的整数。"},
    };
    for (const TCase& C : Cases) {
        Log.Shown.clear();
        auto D = Open();
        Child<QLineEdit>(*D, C.Field)->setText(QString::fromUtf8(C.Text));
        D->btnSaveClick();
        ASSERT_EQ(Log.Shown.size(), 1u) << C.Field << "=" << C.Text;
        EXPECT_EQ(Log.Shown[0].Text.toStdString(), C.Message) << C.Field << "=" << C.Text;
        EXPECT_EQ(Log.Shown[0].Title.toStdString(), "Halovane");
        // A failed check leaves LastApplyOk false and the dialog not accepted, so the user can
        // correct the field.
        EXPECT_FALSE(D->LastApplyOk());
        EXPECT_NE(D->result(), QDialog::Accepted) << "the dialog stays open";
    }
    // After every case no settings file exists and the in-memory left count still holds its
    // default of 20, so a rejected save touches neither disk nor Config.
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_EQ(Config.LEDCountLeft, 20);

    // A bad text in the last field is reported before an out-of-range first field.
    Log.Shown.clear();
    auto D = Open();
    Child<QLineEdit>(*D, "edtLeft")->setText(QStringLiteral("100"));
    Child<QLineEdit>(*D, "edtBottom")->setText(QStringLiteral("1.5"));
    D->btnApplyClick();
    // Only one box appears, so the left field's range error is not reported as well.
    ASSERT_EQ(Log.Shown.size(), 1u);
    EXPECT_EQ(Log.Shown[0].Text.toStdString(), "下侧灯珠数量请输入 0~99 的整数。");
}

// Sets every editable control and then saves. The spaces around " 15 " are dropped, 0 and 99 are
// the inclusive limits, the second direction button means counter-clockwise, delay index 14 is
// stored as 14, and slider value 135 becomes brightness 1.35.
TEST_F(FrmConfigTest, ApplyWritesEveryControlAndSaves)
{
    auto D = Open();
    QSignalSpy Applied(D.get(), &TfrmConfig::SettingsApplied);
    Child<QLineEdit>(*D, "edtLeft")->setText(QStringLiteral(" 15 "));
    Child<QLineEdit>(*D, "edtTop")->setText(QStringLiteral("0"));
    Child<QLineEdit>(*D, "edtRight")->setText(QStringLiteral("99"));
    Child<QLineEdit>(*D, "edtBottom")->setText(QStringLiteral("31"));
    Child<QRadioButton>(*D, "rbDirection1")->setChecked(true);
    Child<QComboBox>(*D, "cbbDelayOff")->setCurrentIndex(14);
    Child<QSlider>(*D, "tbBrightness")->setValue(135);
    Child<QCheckBox>(*D, "chkHotkeyToggle")->setChecked(true);
    // Ctrl+F9 is stored as the Ctrl bit 0x4000 plus the Windows key code 0x78 for F9, giving
    // 0x4078.
    QTest::keyClick(Child<THotkeyEdit>(*D, "hkToggle"), Qt::Key_F9, Qt::ControlModifier);
    D->btnSaveClick();

    EXPECT_TRUE(Log.Shown.empty());
    EXPECT_EQ(D->result(), QDialog::Accepted);
    // Save emits SettingsApplied exactly once and accepts the dialog without showing any box.
    EXPECT_EQ(Applied.count(), 1);
    const TAmbientConfig S = Saved();
    EXPECT_EQ(S.LEDCountLeft, 15);
    EXPECT_EQ(S.LEDCountTop, 0);
    EXPECT_EQ(S.LEDCountRight, 99);
    EXPECT_EQ(S.LEDCountBottom, 31);
    EXPECT_EQ(S.Direction, TStripDirection::sdCounterClockwise);
    EXPECT_EQ(S.AutoOffSecs, 14);
    EXPECT_DOUBLE_EQ(S.Brightness, 1.35);
    EXPECT_TRUE(S.HotkeyToggleEnabled);
    EXPECT_EQ(S.HotkeyToggle, 0x4078);
}

// Stored values are mapped back onto the controls: AutoOffSecs 3 selects the fourth of 15 delay
// entries, and code 0x8041 shows as Alt+A, which is the Alt bit 0x8000 over key code 0x41.
TEST_F(FrmConfigTest, LoadShowsTheStoredSettings)
{
    Config.Direction = TStripDirection::sdCounterClockwise;
    Config.AutoOffSecs = 3;
    Config.HotkeyToggleEnabled = true;
    Config.HotkeyToggle = 0x8041;
    Config.LEDCountTop = 42;
    auto D = Open();
    EXPECT_TRUE(Child<QRadioButton>(*D, "rbDirection1")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(*D, "rbDirection0")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*D, "cbbDelayOff")->currentText().toStdString(), "3分钟");
    EXPECT_EQ(Child<QComboBox>(*D, "cbbDelayOff")->count(), 15);
    EXPECT_TRUE(Child<QCheckBox>(*D, "chkHotkeyToggle")->isChecked());
    EXPECT_EQ(Child<THotkeyEdit>(*D, "hkToggle")->keySequence(), QKeySequence(Qt::ALT | Qt::Key_A));
    EXPECT_EQ(Child<QLineEdit>(*D, "edtTop")->text(), QStringLiteral("42"));
}

// Without global shortcuts the checkbox is disabled, the hot-key field is hidden and a label is
// shown in its place. Applying still writes back the stored enabled flag and 0x8041 rather than
// clearing them.
TEST_F(FrmConfigTest, WithoutGlobalShortcutsTheDialogSaysSoAndKeepsTheStoredKey)
{
    Config.HotkeyToggleEnabled = true;
    Config.HotkeyToggle = 0x8041;
    auto D = Open();
    D->ShowNoGlobalShortcuts();
    // isVisible is only true inside a shown window, so the dialog is shown before its controls are
    // checked for visibility.
    D->show();
    EXPECT_FALSE(Child<QCheckBox>(*D, "chkHotkeyToggle")->isEnabled());
    EXPECT_FALSE(Child<THotkeyEdit>(*D, "hkToggle")->isVisible());
    auto* Line = Child<QLabel>(*D, "lblNoShortcuts");
    EXPECT_TRUE(Line->isVisible());
    EXPECT_EQ(Line->text().toStdString(), "此桌面不提供全局快捷键。");
    D->UpdateLanguageUI(); // the translation walk leaves the line its text
    EXPECT_EQ(Line->text().toStdString(), "此桌面不提供全局快捷键。");
    D->btnApplyClick();
    EXPECT_TRUE(Saved().HotkeyToggleEnabled);
    EXPECT_EQ(Saved().HotkeyToggle, 0x8041);
}

// Delay values that have no list entry, whether above (20) or below (-3) the indices 0 to 14,
// select the first entry; applying then saves 0, not the stored value.
TEST_F(FrmConfigTest, DelayOutsideTheListSelectsTheFirstEntry)
{
    for (const std::int32_t Stored : {20, -3}) {
        Config.AutoOffSecs = Stored;
        auto D = Open();
        auto* Delay = Child<QComboBox>(*D, "cbbDelayOff");
        EXPECT_EQ(Delay->currentIndex(), 0) << Stored;
        EXPECT_EQ(Delay->currentText().toStdString(), "10秒") << Stored;
        D->btnApplyClick();
        EXPECT_EQ(Saved().AutoOffSecs, 0) << Stored;
    }
}

TEST_F(FrmConfigTest, LanguageRefreshKeepsTheChosenDelay)
{
    Config.AutoOffSecs = 9;
    auto D = Open();
    D->UpdateLanguageUI();
    // After UpdateLanguageUI the selection stays at index 9 and the list still holds exactly 15
    // entries.
    EXPECT_EQ(Child<QComboBox>(*D, "cbbDelayOff")->currentIndex(), 9);
    EXPECT_EQ(Child<QComboBox>(*D, "cbbDelayOff")->count(), 15);
}

// Brightness 0.3 is below the slider's range, so the slider holds at 50 and the label reads 50 %.
// Applying saves the slider value divided by 100, which is 0.5, not 0.3. Moving the slider to 117
// updates the label at once, without Apply.
TEST_F(FrmConfigTest, BrightnessIsHeldToTheTrackBarAndShownInPercent)
{
    Config.Brightness = 0.3;
    auto D = Open();
    EXPECT_EQ(Child<QSlider>(*D, "tbBrightness")->value(), 50);
    EXPECT_EQ(Child<QLabel>(*D, "LabelBrightnessValue")->text(), QStringLiteral("50 %"));
    D->btnApplyClick();
    EXPECT_DOUBLE_EQ(Saved().Brightness, 0.5);
    Child<QSlider>(*D, "tbBrightness")->setValue(117);
    EXPECT_EQ(Child<QLabel>(*D, "LabelBrightnessValue")->text(), QStringLiteral("117 %"));
}

// A colour that matches no swatch selects the swatch with Tag 0, which applying saves as 0x1E1E1E.
// Clicking swatch 3 moves the single chosen mark to it, and the next apply saves 0x1E0000.
TEST_F(FrmConfigTest, UnknownIndicatorColourSelectsWhiteAndASwatchClickChoosesAnother)
{
    Config.HasIndicator = true;
    Config.IndicatorEnabled = false;
    Config.IndicatorColor = 0x123456;
    auto D = Open();
    EXPECT_EQ(D->SelectedIndIdx(), 0);
    const auto Swatches = D->findChildren<TColorSwatch*>();
    ASSERT_EQ(Swatches.size(), 6);
    for (TColorSwatch* S : Swatches)
        EXPECT_EQ(S->Chosen(), S->Tag() == 0);
    EXPECT_EQ(Swatches[1]->toolTip().toStdString(), "红色 (柔和)");
    D->btnApplyClick();
    EXPECT_EQ(Saved().IndicatorColor, 0x1E1E1Eu);

    QTest::mouseClick(Swatches[3], Qt::LeftButton);
    EXPECT_EQ(D->SelectedIndIdx(), 3);
    EXPECT_TRUE(Swatches[3]->Chosen());
    EXPECT_FALSE(Swatches[0]->Chosen());
    // The indicator checkbox sets IndicatorEnabled on the next apply, independently of the chosen
    // colour.
    Child<QCheckBox>(*D, "chkIndLight")->setChecked(true);
    D->btnApplyClick();
    EXPECT_EQ(Saved().IndicatorColor, 0x1E0000u);
    EXPECT_TRUE(Saved().IndicatorEnabled);
}

// With HasIndicator false the indicator checkbox and colour panel are hidden, and applying leaves
// the stored enabled flag and the colour 0x001E00 as they were.
TEST_F(FrmConfigTest, WithoutAnIndicatorItsControlsHideAndItsSettingsStay)
{
    Config.HasIndicator = false;
    Config.IndicatorEnabled = true;
    Config.IndicatorColor = 0x001E00;
    auto D = Open();
    EXPECT_TRUE(Child<QCheckBox>(*D, "chkIndLight")->isHidden());
    EXPECT_TRUE(Child<QWidget>(*D, "pnlIndColors")->isHidden());
    D->btnApplyClick();
    EXPECT_EQ(Saved().IndicatorColor, 0x001E00u);
    EXPECT_TRUE(Saved().IndicatorEnabled);
}

// When the device supplies the LED layout the count panel is hidden; apply still succeeds, and the
// stored counts 11 and 44 remain.
TEST_F(FrmConfigTest, DeviceLayoutHidesTheCountsAndApplyKeepsThem)
{
    Config.HasLedLayoutFromDevice = true;
    Config.LEDCountLeft = 11;
    Config.LEDCountBottom = 44;
    auto D = Open();
    EXPECT_TRUE(Child<QWidget>(*D, "pnlSize")->isHidden());
    D->btnApplyClick();
    EXPECT_TRUE(D->LastApplyOk());
    EXPECT_EQ(Saved().LEDCountLeft, 11);
    EXPECT_EQ(Saved().LEDCountBottom, 44);

    // A second dialog opened after clearing the flag shows the panel again, because the flag is
    // read when the dialog is built.
    Config.HasLedLayoutFromDevice = false;
    auto Own = Open();
    EXPECT_FALSE(Child<QWidget>(*Own, "pnlSize")->isHidden());
}

// An existing autostart entry, even one that points elsewhere, ticks the box and is rewritten on
// open to the quoted program path followed by /silent. After that, clicking the box changes the
// entry at once, without Apply or Save.
TEST_F(FrmConfigTest, AutostartEntryIsRewrittenOnOpenAndFollowsTheBox)
{
    AutoRun.Entry = "/old/place/halovane";
    {
        auto D = Open();
        EXPECT_TRUE(Child<QCheckBox>(*D, "chkAutoRun")->isChecked());
        EXPECT_EQ(AutoRun.Entry, "\"/opt/halovane/halovane\" /silent");
        Child<QCheckBox>(*D, "chkAutoRun")->click();
        EXPECT_FALSE(AutoRun.Entry.has_value()) << "unticking deletes at once";
    }
    TFakeAutoStart Fresh;
    // Resets AutoRun in place to a fake with no entry, so the second dialog starts without
    // autostart.
    AutoRun = Fresh;
    auto D = Open();
    EXPECT_FALSE(Child<QCheckBox>(*D, "chkAutoRun")->isChecked());
    EXPECT_FALSE(AutoRun.Entry.has_value()) << "opening writes nothing";
    Child<QCheckBox>(*D, "chkAutoRun")->click();
    EXPECT_EQ(AutoRun.Entry, "\"/opt/halovane/halovane\" /silent") << "ticking writes at once";
    EXPECT_FALSE(SettingsFileExists()) << "independent of Apply and Save";
}

TEST_F(FrmConfigTest, UnwritableSettingsAreReportedNotTakenAsApplied)
{
    // APPDATA names a file, so the settings folder cannot be made.
    const auto Blocker = AppData.Path() / "not-a-folder";
    std::ofstream(Blocker) << "x";
    ::setenv("APPDATA", Blocker.c_str(), 1);
    // Save must show one error box, leave the dialog open, report LastApplyOk false and not emit
    // SettingsApplied.
    auto D = Open();
    QSignalSpy Applied(D.get(), &TfrmConfig::SettingsApplied);
    D->btnSaveClick();
    ASSERT_EQ(Log.Shown.size(), 1u);
    EXPECT_EQ(Log.Shown[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(Log.Shown[0].Title.toStdString(), "Halovane");
    EXPECT_FALSE(D->LastApplyOk());
    EXPECT_NE(D->result(), QDialog::Accepted);
    EXPECT_EQ(Applied.count(), 0);
}

TEST_F(FrmConfigTest, KeyboardStartsAtRunAtStartupWalksDownAndReturnSaves)
{
    // Hidden widgets take no focus, so the indicator is turned on here to put chkIndLight into the
    // tab chain.
    Config.HasIndicator = true;
    auto D = Open();
    D->show();
    D->activateWindow();
    // Focus checks need an active window; waiting for it fails the test here rather than letting
    // later focus lookups return null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(D.get()));
    EXPECT_EQ(QApplication::focusWidget(), Child<QCheckBox>(*D, "chkAutoRun"));

    // Each Tab moves on down the dialog (radio buttons of a group may share one stop); the
    // hot-key field lets the focus go like any other field.
    const QStringList Order{"chkAutoRun",  "rbDirection0",    "rbDirection1", "tbBrightness",
                            "cbbDelayOff", "chkHotkeyToggle", "hkToggle",     "edtLeft",
                            "edtTop",      "edtRight",        "edtBottom",    "chkIndLight",
                            "btnApply",    "btnSave"};
    // Climbs from the focused widget to the nearest ancestor named in Order, because focus may sit
    // inside an inner child of a composite control. It returns -1 when nothing matches, which then
    // fails the next assertion.
    const auto Stop = [&Order]() -> qsizetype {
        for (QWidget* W = QApplication::focusWidget(); W; W = W->parentWidget())
            if (Order.contains(W->objectName()))
                return Order.indexOf(W->objectName());
        return -1;
    };
    QStringList Visited;
    // Last only grows, so the loop ends once btnSave is reached; the cap of 20 visits also bounds
    // it.
    for (qsizetype Last = 0; Last < Order.size() - 1 && Visited.size() < 20;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const qsizetype Now = Stop();
        ASSERT_GT(Now, Last) << "Tab went back or astray after " << Order[Last].toStdString();
        Visited << Order[Now];
        Last = Now;
    }
    // Stops may be skipped, but the hot-key field and the first count field must each take focus.
    EXPECT_TRUE(Visited.contains(QStringLiteral("hkToggle")));
    EXPECT_TRUE(Visited.contains(QStringLiteral("edtLeft")));

    // Return in a field presses the default button: the settings are saved and it closes.
    auto* Top = Child<QLineEdit>(*D, "edtTop");
    Top->setFocus();
    Top->setText(QStringLiteral("44"));
    QTest::keyClick(Top, Qt::Key_Return);
    EXPECT_EQ(D->result(), QDialog::Accepted);
    EXPECT_FALSE(D->isVisible());
    // The value 44 reaches disk, so pressing Return saved the edited field and not only closed the
    // dialog.
    EXPECT_EQ(Saved().LEDCountTop, 44);
}
