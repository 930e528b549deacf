/*
 * Builds the screen section's controls at fixed design coordinates and keeps them in step with the
 * settings and with the light session's grabber. A speed click stores SyncMode, saves it, applies
 * the section's frame interval and moves the selected look. The monitor combo stores DefaultScreen
 * only when the user picks a row. FollowCapture asks a TCaptureWatch what changed in the grabber's
 * state and redoes only the monitor list or the capture line it marks. MonitorChoice gives the
 * frame loop the monitors and the combo's clamped selection.
 */
#include "ui/ScreenSection.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>

#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "ui/ButtonStyles.h"
#include "ui/ControlFactory.h"
#include "ui/MonitorListView.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/UiFonts.h"
#include "ui/WindowTexts.h"

namespace {

// Speed captions as designed (the table translates them), fastest first.
const char* const SPEED_CAPTIONS[TScreenSection::SPEED_COUNT] = {"极速", "快速", "中等", "慢"};
// Left edges of the four 60-pixel round buttons, in SPEED_CAPTIONS order. Steps of 93 or 94 pixels
// leave a gap of about 33 pixels between buttons.
constexpr int SPEED_LEFTS[TScreenSection::SPEED_COUNT] = {88, 181, 275, 368};

// The round speed buttons' caption size: a word of every language fits the circle.
constexpr int SPEED_FONT_SIZE = 14;

} // namespace

// FMonitors is kept for Monitors(), which combines it with the grabber's own list each time it is
// asked.
TScreenSection::TScreenSection(TSectionContext Context,
                               std::function<std::vector<TMonitorRect>()> Monitors, QWidget* Body)
    : TSectionPage(TSection::scScreen, std::move(Context), Body), FMonitors(std::move(Monitors))
{
    lblScreens = MakeLabel(this, QStringLiteral("lblScreens"),
                           QString::fromUtf8("选择要同屏的显示器"), QRect(88, 63, 155, 30), 19);
    cbbScreens = new QComboBox(this);
    cbbScreens->setObjectName(QStringLiteral("cbbScreens"));
    cbbScreens->setGeometry(247, 62, 145, 30);
    cbbScreens->setFont(UiFont(16));
    // activated fires only on a user's choice, so the setCurrentIndex in LoadScreens never writes
    // DefaultScreen back.
    connect(cbbScreens, &QComboBox::activated, this, [this] { MonitorChosen(); });

    MakeLabel(this, QStringLiteral("lblSpeed"), QString::fromUtf8("同屏速度"),
              QRect(88, 125, 270, 30), 19);
    // Starts empty; ShowSpeedCaption fills it with the chosen button's caption.
    lblSyncMode = MakeLabel(this, QStringLiteral("lblSyncMode"), QString(),
                            QRect(364, 125, 200, 30), 19, ACCENT_TEXT_COLOR);

    // n runs from 1 to SPEED_COUNT, the same 1-based value SyncMode stores, so FSpeedButtons[n -
    // 1] stands for speed n.
    for (int n = 1; n <= SPEED_COUNT; ++n) {
        auto* Button = MakeButton(this, QStringLiteral("btnSyncMode%1").arg(n), n,
                                  QRect(SPEED_LEFTS[n - 1], 163, 60, 60), SPEED_FONT_SIZE);
        Button->setText(QString::fromUtf8(SPEED_CAPTIONS[n - 1]));
        Button->SetRadius(30);
        ApplyOutlineStyle(*Button, ACCENT_WARNING);
        // n is captured by value, so each button passes its own speed.
        connect(Button, &QAbstractButton::clicked, this, [this, n] { SpeedClick(n); });
        FSpeedButtons[static_cast<std::size_t>(n - 1)] = Button;
    }

    MakeLabel(this, QStringLiteral("lblHintS1"),
              QString::fromUtf8("设备支持硬件解码，选择极速不会影响您系统性能。"),
              QRect(88, 238, 540, 26), 16);

    // Not in the translation walk: the text follows the capture's state. Three lines: the
    // longer languages need them for the longest state.
    lblCaptureState = MakeLabel(this, QStringLiteral("lblCaptureState"), QString(),
                                QRect(88, 276, 540, 66), 16, ACCENT_WARNING);
    lblCaptureState->setWordWrap(true);
    lblCaptureState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Sets the capture line, and the list if the watch reports monitors, for the grabber's state
    // at construction.
    FollowCapture();
}

void TScreenSection::ShowChoice()
{
    // A stored SyncMode outside 1..SPEED_COUNT, for example 0, leaves every button unselected and
    // the interval untouched.
    if (Config().SyncMode >= 1 && Config().SyncMode <= SPEED_COUNT) {
        FocusChoice(FSpeedButtons, Config().SyncMode);
        ShowSpeedCaption();
        Session().Loop().ApplySectionInterval(TSection::scScreen);
    }
    // Entering the section asks the desktop again after a cancel or a refusal.
    Session().Grabber().Retry();
    // The list is filled every time the section is entered, whether or not the watch reports a
    // monitor change.
    LoadScreens();
    FollowCapture();
}

void TScreenSection::Retranslate()
{
    // The base walk translates the buttons first, so ShowSpeedCaption then copies a caption
    // already in the new language.
    TSectionPage::Retranslate();
    // The label shows the chosen speed, not the label's own table caption.
    ShowSpeedCaption();
    ShowCaptureNotice();
}

std::vector<TMonitorRect> TScreenSection::Monitors() const
{
    return ListedMonitors(Session().Grabber().Monitors(), FMonitors);
}

void TScreenSection::FollowCapture()
{
    // Only the parts the returned Change marks are redone; with neither flag set, both controls
    // stay as they are.
    const TCaptureWatch::TChange Change = FCaptureWatch.Follow(Session().Grabber().State());
    if (Change.Monitors)
        LoadScreens();
    if (Change.Notice)
        ShowCaptureNotice();
}

void TScreenSection::ShowCaptureNotice()
{
    const TCaptureNotice Notice = CaptureNotice(Session().Grabber().State());
    // An empty Key clears the line instead of looking up a table text.
    lblCaptureState->setText(Notice.Key.empty() ? QString()
                                                : TableText(Notice.Key, Notice.Default));
}

void TScreenSection::SpeedClick(int Speed)
{
    // The buttons only pass 1..4; the clamp keeps any other value inside the button range.
    Config().SyncMode = std::clamp(Speed, 1, SPEED_COUNT);
    SaveConfig();
    Session().Loop().ApplySectionInterval(TSection::scScreen);
    // The label and the selected look follow the stored value, not the raw argument.
    ShowSpeedCaption();
    FocusChoice(FSpeedButtons, Config().SyncMode);
}

void TScreenSection::ShowSpeedCaption()
{
    const int Speed = Config().SyncMode;
    // For example, SyncMode 2 shows FSpeedButtons[1]'s text, which is already translated. Any
    // value out of range clears the label.
    lblSyncMode->setText(Speed >= 1 && Speed <= SPEED_COUNT
                             ? FSpeedButtons[static_cast<std::size_t>(Speed - 1)]->text()
                             : QString());
}

void TScreenSection::LoadScreens()
{
    // The view decides visibility, entries and selection from the monitor count and the stored
    // DefaultScreen.
    const TMonitorListView View = MakeMonitorListView(Monitors().size(), Config().DefaultScreen);
    lblScreens->setVisible(View.Shown);
    cbbScreens->setVisible(View.Shown);
    // A hidden list keeps its old items; only a shown list is refilled.
    if (!View.Shown)
        return;
    // Cleared first so that repeated loads do not stack duplicate entries.
    cbbScreens->clear();
    for (const std::string& Entry : View.Entries)
        cbbScreens->addItem(QString::fromStdString(Entry));
    // A negative Selected leaves the combo on whatever row Qt chose while the items were added.
    if (View.Selected >= 0)
        cbbScreens->setCurrentIndex(View.Selected);
}

void TScreenSection::MonitorChosen()
{
    // The combo's row becomes DefaultScreen and is saved at once.
    Config().DefaultScreen = cbbScreens->currentIndex();
    SaveConfig();
}

TMonitorChoice TScreenSection::MonitorChoice() const
{
    TMonitorChoice Choice;
    Choice.Monitors = Monitors();
    // isHidden is true only after an explicit hide, so this reflects LoadScreens' decision even
    // while the whole page is off screen, which isVisible would not.
    Choice.ListVisible = !cbbScreens->isHidden(); // whether the page shows it or not
    // ClampedMonitor fits the row (-1 on an empty combo) to the number of monitors.
    Choice.Selected = ClampedMonitor(cbbScreens->currentIndex(), Choice.Monitors.size());
    return Choice;
}
