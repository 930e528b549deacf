/*
 * Edits the ambient-light settings: strip direction, brightness, switch-off delay, the toggle hot
 * key, the LED count per side and the indicator colour. The constructor builds the fixed-size
 * window, adds the indicator swatches, fills the translated texts and only then copies the config
 * into the controls with LoadData, which needs the delay list and the swatches to exist already.
 * btnApplyClick checks the LED counts, writes every control back into the shared config, saves it
 * and emits SettingsApplied, and btnSaveClick closes only after such a successful apply. The
 * start-with-session switch is handled apart from all this: each toggle writes through the
 * auto-start port at once.
 */
#include "dialogs/FrmConfig.h"

#include <stdexcept>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "dialogs/CentreOnScreen.h"
#include "dialogs/ColorSwatch.h"
#include "dialogs/ConfigDialogValues.h"
#include "dialogs/HotkeyEdit.h"
#include "dialogs/LedCounts.h"
#include "i18n/Language.h"
#include "ports/AutoStart.h"
#include "settings/AmbientConfig.h"
#include "ui/DpiUtils.h"
#include "ui/Icons.h"
#include "ui/QtColor.h"
#include "ui/ScreenFit.h"
#include "ui/TranslateForm.h"

namespace {

// Window background and text colours as TColor values, turned into QColor by ToQColor for the
// palette.
constexpr TColor FORM_COLOR = 0x2F1A19;
constexpr TColor TEXT_COLOR = 0xE6E6E6;

constexpr const char* PICTURE_CLOCKWISE = ":/icons/strip-clockwise.svg";
constexpr const char* PICTURE_COUNTER_CLOCKWISE = ":/icons/strip-counterclockwise.svg";

// Written as the auto-start entry's parameters each time the switch is stored.
constexpr const char* AUTORUN_PARAMETERS = "/silent";

// Creates a label at design coordinates; DP scales each of X, Y, W and H, so the whole layout is
// written in unscaled pixels.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Caption, int X, int Y, int W,
                  int H)
{
    auto* L = new QLabel(QString::fromUtf8(Caption), Parent);
    L->setObjectName(QString::fromLatin1(Name));
    L->setGeometry(DP(X), DP(Y), DP(W), DP(H));
    return L;
}

// Names and positions a widget that was just created and returns it, so creation and placement fit
// in one expression.
template <typename T> T* Place(T* W, const char* Name, int X, int Y, int Width, int Height)
{
    W->setObjectName(QString::fromLatin1(Name));
    W->setGeometry(DP(X), DP(Y), DP(Width), DP(Height));
    return W;
}

// The pixmap is rendered at the scaled size, so the icon is drawn for that size rather than
// stretched.
QLabel* MakePicture(QWidget* Parent, const char* Icon, int X, int Y, int W, int H)
{
    auto* L = new QLabel(Parent);
    L->setGeometry(DP(X), DP(Y), DP(W), DP(H));
    L->setPixmap(LoadIcon(Icon).pixmap(DP(W), DP(H)));
    L->setAlignment(Qt::AlignCenter);
    return L;
}

std::string FieldText(const QLineEdit* Edit)
{
    return Edit->text().toStdString();
}

} // namespace

TfrmConfig::TfrmConfig(TAmbientConfig& Config, IAutoStart& AutoStart, QWidget* Parent)
    : QDialog(Parent), FConfig(Config), FAutoStart(AutoStart)
{
    BuildWindow();
    // Cleared before any apply can run; only a successful save in btnApplyClick sets it.
    FLastApplyOk = false;
    FSelectedIndIdx = 0;
    CreateIndColorButtons();
    UpdateLanguageUI();
    LoadData();
    // Ticking the box here does what a user's tick does: an existing entry is rewritten with
    // the current program path and parameters.
    bool Enabled = false;
    // An auto-start query that throws counts as not enabled, so the dialog still opens.
    try {
        Enabled = FAutoStart.IsAutoRunEnabled();
    } catch (const std::exception&) {
    }
    chkAutoRun->setChecked(Enabled);
    // Connected only after setChecked, so loading the current state fires no toggle; the explicit
    // call below does the rewrite.
    connect(chkAutoRun, &QCheckBox::toggled, this, &TfrmConfig::chkAutoRunClick);
    if (Enabled)
        chkAutoRunClick();
}

QString TfrmConfig::Text(const char* Key, const char* Default) const
{
    return QString::fromStdString(GetText(Key, Default));
}

void TfrmConfig::BuildWindow()
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("软件设置"));
    setFixedSize(DP(739), DP(521));
    QPalette P = palette();
    P.setColor(QPalette::Window, ToQColor(FORM_COLOR));
    P.setColor(QPalette::WindowText, ToQColor(TEXT_COLOR));
    setPalette(P);
    setAutoFillBackground(true);
    CentreOnScreen(*this);

    chkAutoRun =
        Place(new QCheckBox(QStringLiteral("开机运行"), this), "chkAutoRun", 560, 14, 160, 24);
    auto* Title = MakeLabel(this, "Label1", "灯带安装方向", 30, 14, 300, 24);
    QFont TF = Title->font();
    TF.setBold(true);
    Title->setFont(TF);

    MakePicture(this, PICTURE_CLOCKWISE, 60, 46, 250, 154);
    MakePicture(this, PICTURE_COUNTER_CLOCKWISE, 420, 46, 250, 154);
    rbClockwise = Place(new QRadioButton(QStringLiteral("顺时针方向(从显示器左下角开始)"), this),
                        "rbDirection0", 40, 204, 340, 26);
    rbCounterClockwise =
        Place(new QRadioButton(QStringLiteral("逆时针方向(从显示器右下角开始)"), this),
              "rbDirection1", 400, 204, 330, 26);
    rbClockwise->setChecked(true);

    MakeLabel(this, "Label2", "亮度：", 30, 246, 100, 24);
    tbBrightness = Place(new QSlider(Qt::Horizontal, this), "tbBrightness", 140, 246, 460, 24);
    // The label shows the raw slider position with a percent sign, and apply divides it by 100, so
    // position 80 is stored as brightness 0.8.
    tbBrightness->setRange(BRIGHTNESS_MIN, BRIGHTNESS_MAX);
    tbBrightness->setPageStep(10);
    tbBrightness->setValue(BRIGHTNESS_DEFAULT);
    LabelBrightnessValue = MakeLabel(this, "LabelBrightnessValue", "", 615, 246, 90, 24);
    connect(tbBrightness, &QSlider::valueChanged, this, &TfrmConfig::tbBrightnessChange);
    // Called by hand because setValue above ran before the connect, so the label would otherwise
    // stay empty.
    tbBrightnessChange();

    MakeLabel(this, "Label3", "软件退出后灯带自动关闭时间：", 30, 286, 300, 24);
    cbbDelayOff = Place(new QComboBox(this), "cbbDelayOff", 340, 283, 200, 28);
    // Its entries are added by UpdateLanguageUI, which the constructor calls after this method.
    cbbDelayOff->setEditable(false);

    chkHotkeyToggle = Place(new QCheckBox(QStringLiteral("启用    打开/关闭设备快捷"), this),
                            "chkHotkeyToggle", 30, 326, 300, 24);
    hkToggle = Place(new THotkeyEdit(this), "hkToggle", 340, 323, 200, 28);

    pnlSize = Place(new QFrame(this), "pnlSize", 20, 360, 700, 70);
    MakeLabel(pnlSize, "lblLightTCount", "灯珠数量", 10, 4, 300, 22);
    // The four sides sit in columns 170 pixels apart: side i has its label at x 10+170i and its
    // edit at 80+170i, so the bottom edit (i = 3) starts at x 590.
    static constexpr std::array<const char*, 4> SideLabels{"左：", "上：", "右：", "下："};
    static constexpr std::array<const char*, 4> SideLabelNames{
        "lblLightLeftCount", "lblLightTopCount", "lblLightRightCount", "lblLightBottomCount"};
    static constexpr std::array<const char*, 4> EditNames{"edtLeft", "edtTop", "edtRight",
                                                          "edtBottom"};
    std::array<QLineEdit*, 4> Edits{};
    for (int i = 0; i < 4; ++i) {
        MakeLabel(pnlSize, SideLabelNames[i], SideLabels[i], 10 + 170 * i, 34, 70, 26);
        Edits[i] = Place(new QLineEdit(pnlSize), EditNames[i], 80 + 170 * i, 32, 80, 28);
    }
    edtLeft = Edits[0];
    edtTop = Edits[1];
    edtRight = Edits[2];
    edtBottom = Edits[3];

    chkIndLight = Place(new QCheckBox(QStringLiteral("启用指示灯功能       指示灯颜色："), this),
                        "chkIndLight", 30, 440, 340, 24);

    auto* btnApply =
        Place(new QPushButton(QStringLiteral("应用"), this), "btnApply", 480, 474, 110, 34);
    auto* btnSave =
        Place(new QPushButton(QStringLiteral("保存"), this), "btnSave", 605, 474, 110, 34);
    btnApply->setAutoDefault(false);
    btnSave->setAutoDefault(false);
    btnSave->setDefault(true); // Return in any field saves and closes
    // The keyboard starts at the switch at the top and walks down the dialog.
    QWidget* const TabOrder[] = {chkAutoRun,  rbClockwise,     rbCounterClockwise, tbBrightness,
                                 cbbDelayOff, chkHotkeyToggle, hkToggle,           edtLeft,
                                 edtTop,      edtRight,        edtBottom,          chkIndLight,
                                 btnApply,    btnSave};
    // Links each control to the next one in the list, so Tab runs from chkAutoRun through to
    // btnSave.
    for (std::size_t i = 1; i < std::size(TabOrder); ++i)
        setTabOrder(TabOrder[i - 1], TabOrder[i]);
    chkAutoRun->setFocus();
    connect(btnApply, &QPushButton::clicked, this, &TfrmConfig::btnApplyClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmConfig::btnSaveClick);
}

void TfrmConfig::showEvent(QShowEvent* Event)
{
    // Runs before the base class handles the show, so the position is corrected first.
    KeepInsideScreen(*this);
    QDialog::showEvent(Event);
}

void TfrmConfig::CreateIndColorButtons()
{
    pnlIndColors = new QWidget(this);
    pnlIndColors->setObjectName(QStringLiteral("pnlIndColors"));
    // Just after the check box's text; not scaled, like the swatches themselves.
    pnlIndColors->setGeometry(chkIndLight->x() + chkIndLight->width(), chkIndLight->y() + 2, 220,
                              20);
    for (std::size_t i = 0; i < IND_COLORS_COUNT; ++i) {
        const TIndColorInfo& Info = IndColorArray[i];
        auto* S = new TColorSwatch(Info.SwatchColor(), static_cast<int>(i), pnlIndColors);
        // Swatch i starts at x 2+36i and is 28 wide, which leaves 8-pixel gaps; the third swatch
        // (i = 2) starts at x 74.
        S->setGeometry(2 + 36 * static_cast<int>(i), 2, 28, 16);
        // The tooltip key is built from the colour's name, and Hint is the text used when no
        // translation exists.
        const std::string Key = "frmConfig.clrbxInd." + std::string(Info.Name);
        S->setToolTip(QString::fromStdString(GetText(Key, Info.Hint)));
        connect(S, &TColorSwatch::Clicked, this, &TfrmConfig::IndColorClick);
        FSwatches[i] = S;
    }
}

void TfrmConfig::UpdateLanguageUI()
{
    // The selection is remembered because clear() drops it; it is restored only if the rebuilt
    // list still has that position.
    const int Chosen = cbbDelayOff->currentIndex();
    cbbDelayOff->clear();
    for (const TDelayEntry& Entry : DelayEntries)
        cbbDelayOff->addItem(QString::fromStdString(GetText(Entry.Key, Entry.Default)));
    if (Chosen >= 0 && Chosen < cbbDelayOff->count())
        cbbDelayOff->setCurrentIndex(Chosen);
    for (TColorSwatch* S : FSwatches) {
        if (!S)
            continue;
        // The tag is the swatch's index given at creation, so it indexes IndColorArray directly.
        const TIndColorInfo& Info = IndColorArray[static_cast<std::size_t>(S->Tag())];
        const std::string Key = "frmConfig.clrbxInd." + std::string(Info.Name);
        S->setToolTip(QString::fromStdString(GetText(Key, Info.Hint)));
    }
    TranslateForm(this);
    // The label exists only after ShowNoGlobalShortcuts has run.
    if (lblNoShortcuts)
        lblNoShortcuts->setText(Text("Msg.WaylandNoGlobalShortcuts", "此桌面不提供全局快捷键。"));
}

void TfrmConfig::ShowNoGlobalShortcuts()
{
    chkHotkeyToggle->setEnabled(false);
    hkToggle->setEnabled(false);
    // The label is created and the hot-key field hidden only once; later calls just refresh the
    // text and show the label again.
    if (!lblNoShortcuts) {
        // Over the hot-key field, which no desktop shortcut could use here.
        lblNoShortcuts = new QLabel(this);
        lblNoShortcuts->setObjectName(QStringLiteral("lblNoShortcuts"));
        lblNoShortcuts->setGeometry(DP(340), DP(323), DP(380), DP(28));
        lblNoShortcuts->setWordWrap(true);
        hkToggle->hide();
    }
    lblNoShortcuts->setText(Text("Msg.WaylandNoGlobalShortcuts", "此桌面不提供全局快捷键。"));
    lblNoShortcuts->show();
}

void TfrmConfig::LoadData()
{
    // Any direction other than counter-clockwise checks the clockwise button.
    const bool Counter = FConfig.Direction == TStripDirection::sdCounterClockwise;
    rbCounterClockwise->setChecked(Counter);
    rbClockwise->setChecked(!Counter);
    // DelayIndexFor gets the list's length, which is why the list must be filled before this runs.
    cbbDelayOff->setCurrentIndex(DelayIndexFor(FConfig.AutoOffSecs, cbbDelayOff->count()));
    tbBrightness->setValue(BrightnessToPosition(FConfig.Brightness));
    tbBrightnessChange();
    edtLeft->setText(QString::number(FConfig.LEDCountLeft));
    edtTop->setText(QString::number(FConfig.LEDCountTop));
    edtRight->setText(QString::number(FConfig.LEDCountRight));
    edtBottom->setText(QString::number(FConfig.LEDCountBottom));
    // Hidden when the device supplies its own layout; the hidden edits still hold the config's
    // counts, so apply checks and writes those same numbers back.
    pnlSize->setVisible(!FConfig.HasLedLayoutFromDevice);
    chkHotkeyToggle->setChecked(FConfig.HotkeyToggleEnabled);
    hkToggle->SetHotkey(FConfig.HotkeyToggle);
    // Without an indicator the swatch choice stays at 0 and apply leaves the indicator settings
    // alone.
    chkIndLight->setVisible(FConfig.HasIndicator);
    pnlIndColors->setVisible(FConfig.HasIndicator);
    if (FConfig.HasIndicator) {
        chkIndLight->setChecked(FConfig.IndicatorEnabled);
        FSelectedIndIdx = IndicatorIndexOf(FConfig.IndicatorColor);
        SetSelectedIndColor(FSelectedIndIdx);
    }
}

void TfrmConfig::tbBrightnessChange()
{
    // "%%" prints a literal percent sign, so position 75 shows as "75 %".
    LabelBrightnessValue->setText(QString::asprintf("%d %%", tbBrightness->value()));
}

void TfrmConfig::IndColorClick(int Tag)
{
    SetSelectedIndColor(Tag);
}

void TfrmConfig::SetSelectedIndColor(int Index)
{
    FSelectedIndIdx = Index;
    // Only the swatch whose tag equals Index is marked chosen; an index matching no swatch leaves
    // none marked.
    for (TColorSwatch* S : FSwatches)
        if (S)
            S->SetChosen(S->Tag() == Index);
}

// The outputs are written only on success; on failure the problem's key and default text are shown
// as an information box and false is returned.
bool TfrmConfig::TryReadLedCounts(std::int32_t& Left, std::int32_t& Top, std::int32_t& Right,
                                  std::int32_t& Bottom)
{
    std::array<std::int32_t, 4> Counts{};
    const auto Problem = ReadLedCounts(
        {FieldText(edtLeft), FieldText(edtTop), FieldText(edtRight), FieldText(edtBottom)}, Counts);
    if (Problem) {
        Messages.Information(this, QString::fromLatin1(MESSAGE_BOX_TITLE),
                             QString::fromStdString(GetText(Problem->Key, Problem->Default)));
        return false;
    }
    Left = Counts[0];
    Top = Counts[1];
    Right = Counts[2];
    Bottom = Counts[3];
    return true;
}

void TfrmConfig::btnApplyClick()
{
    // Reset first so a failed check or save leaves btnSaveClick seeing false.
    FLastApplyOk = false;
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    if (!TryReadLedCounts(Left, Top, Right, Bottom))
        return;
    // These fields change before Save runs; if Save throws below, the changes stay in memory while
    // the dialog stays open.
    FConfig.Direction = rbClockwise->isChecked() ? TStripDirection::sdClockwise
                                                 : TStripDirection::sdCounterClockwise;
    FConfig.LEDCountLeft = Left;
    FConfig.LEDCountTop = Top;
    FConfig.LEDCountRight = Right;
    FConfig.LEDCountBottom = Bottom;
    FConfig.AutoOffSecs = cbbDelayOff->currentIndex();
    FConfig.Brightness = tbBrightness->value() / 100.0;
    FConfig.HotkeyToggleEnabled = chkHotkeyToggle->isChecked();
    FConfig.HotkeyToggle = hkToggle->Hotkey();
    if (FConfig.HasIndicator) {
        FConfig.IndicatorEnabled = chkIndLight->isChecked();
        // A colour is written only when the chosen index lies inside the colour table.
        if (FSelectedIndIdx >= 0 && FSelectedIndIdx < static_cast<int>(IND_COLORS_COUNT))
            FConfig.IndicatorColor = IndColorArray[static_cast<std::size_t>(FSelectedIndIdx)].Value;
    }
    try {
        FConfig.Save();
    } catch (const std::exception& E) {
        // Not saved: say so and keep the dialog open rather than report success.
        Messages.Error(this, QString::fromLatin1(MESSAGE_BOX_TITLE),
                       QString::fromStdString(E.what()));
        return;
    }
    FLastApplyOk = true;
    // Unlike FLastApplyOk this is never cleared here, so it records that at least one apply has
    // succeeded.
    FAnyApplied = true;
    emit SettingsApplied();
}

void TfrmConfig::btnSaveClick()
{
    // A failed apply has already shown its message, and the dialog stays open.
    btnApplyClick();
    if (FLastApplyOk)
        accept();
}

void TfrmConfig::chkAutoRunClick()
{
    try {
        // The parameters are written after the switch state on every toggle, whether it was ticked
        // or unticked.
        FAutoStart.SetStartWithSession(chkAutoRun->isChecked());
        FAutoStart.SetParameters(AUTORUN_PARAMETERS);
    } catch (const std::exception&) {
        // The entry could not be written: the choice is silently not stored.
    }
}
