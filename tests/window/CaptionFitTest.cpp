// Every caption of the main window, the settings dialog, the binding wizard and the update
// progress dialog fits its control in each of the nine languages, measured in the control's
// own font with the faces the machine really has. Lines whose text changes with a state are
// measured in every state: the screen capture's line and monitor list, the update dialog's
// error line for each failure it can show.
#include "WindowFixture.h"

#include <map>
#include <optional>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include "dialogs/FrmBindDevice.h"
#include "dialogs/FrmConfig.h"
#include "dialogs/UpdateProgressForm.h"
#include "i18n/Language.h"
#include "session/DeviceStatus.h"
#include "support/fakes/FakeAutoStart.h"
#include "support/fakes/FakeFirewallRepair.h"
#include "support/fakes/FakeScreenGrabber.h"
#include "ui/DeviceStatusPanel.h"
#include "ui/ScreenSection.h"
#include "update/UpdateClient.h"

namespace {

const char* const LANGUAGE_NAMES[LANGUAGE_COUNT] = {"zh", "en", "ru", "zh-TW", "es",
                                                    "ja", "de", "fr", "pt"};

// Lines that cannot fit by design, as "window/control case", with the reason. Their control
// shortens the text it paints and shows the whole text as its tooltip; each entry must really
// be too long, in every language.
const std::map<std::string, std::string> ELIDED_ON_PURPOSE = {
    {"frmUpdateProgress/lblStatus system error",
     "a system error names a file of any length: its last line elided in the middle"},
};

// KNOWN FAILURES: captions that are still too large, as "language window/control" (followed by
// the case for a line measured per case). Each entry must really fail, so the list shrinks as
// they are fixed.
const std::set<std::string> KNOWN_CLIPPED = {};

// Long but real values of a bound controller.
const char* const LONG_ID = "HV2023A7F1";
const char* const LONG_IP = "192.168.100.200";

// The failures the update dialog's status line shows: the step's prefix (none after a cancel)
// and an error of the update layer with realistic values. The check's own errors only ever
// show in a tray tip.
struct TStatusCase {
    const char* Prefix;
    const char* Error;
    const char* Value1;
    const char* Value2;
};
const TStatusCase STATUS_CASES[] = {
    {"Msg.UpdStatusDownloadFailed", "Msg.UpdErrBadVersion", "", ""},
    {"Msg.UpdStatusDownloadFailed", "Msg.UpdErrAnotherUpdate", "", ""},
    {"Msg.UpdStatusDownloadFailed", "Msg.UpdErrDownloadTooLarge", "", ""},
    {"Msg.UpdStatusVerifyFailed", "Msg.UpdErrPackageNoSize", "", ""},
    {"Msg.UpdStatusVerifyFailed", "Msg.UpdErrPackageNoDigest", "", ""},
    {"Msg.UpdStatusVerifyFailed", "Msg.UpdErrPackageMissing", "", ""},
    {"Msg.UpdStatusVerifyFailed", "Msg.UpdErrSizeMismatch", "104857600", "104923136"},
    {"Msg.UpdStatusVerifyFailed", "Msg.UpdErrDigestMismatch", "", ""},
    {"Msg.UpdStatusLaunchFailed", "Msg.UpdErrUpdaterMissing", UPDATER_FILE_NAME, ""},
    {"Msg.UpdStatusLaunchFailed", "Msg.UpdErrUpdaterFailed", "", ""},
    {nullptr, "Msg.UpdErrDownloadCancelled", "", ""},
    {nullptr, "Msg.UpdErrUpdateCancelled", "", ""},
};
// A system's error, shown as it is: a package folder deep in a shared home.
const char* const SYSTEM_ERROR =
    "cannot make /mnt/shared-homes/department-of-engineering/someone/.config/halovane/updates/"
    "Halovane-2.10.3.new.exe executable: Operation not permitted";

QString Tr(const char* Key)
{
    return QString::fromStdString(GetText(Key, ""));
}

// The status line of a failure as the update workflow builds it.
QString StatusText(const TStatusCase& Case)
{
    QString Text = Tr(Case.Error);
    for (const char* Value : {Case.Value1, Case.Value2}) {
        const qsizetype At = Text.indexOf(QStringLiteral("%s"));
        if (At >= 0)
            Text.replace(At, 2, QString::fromUtf8(Value));
    }
    return Case.Prefix != nullptr ? Tr(Case.Prefix) + Text : Text;
}

// The caption's size in the control's font, and the room the control draws it in.
struct TFit {
    QSize Need;
    QRect Room;
};

QStyleOptionButton ButtonOption(const QAbstractButton& B)
{
    QStyleOptionButton Option;
    Option.initFrom(&B);
    Option.text = B.text();
    Option.icon = B.icon();
    Option.iconSize = B.iconSize();
    return Option;
}

QSize TextSize(const QFont& Font, const QString& Text)
{
    return QFontMetrics(Font).size(Qt::TextShowMnemonic, Text);
}

// The widest entry against the list's text field.
TFit MeasureList(const QComboBox& List)
{
    QStyleOptionComboBox Option;
    Option.initFrom(&List);
    Option.editable = List.isEditable();
    Option.frame = List.hasFrame();
    Option.currentText = List.currentText();
    const QRect Room = List.style()->subControlRect(QStyle::CC_ComboBox, &Option,
                                                    QStyle::SC_ComboBoxEditField, &List);
    QSize Need(0, 0);
    for (int i = 0; i < List.count(); ++i)
        Need = Need.expandedTo(TextSize(List.font(), List.itemText(i)));
    return TFit{Need, Room};
}

// Nothing for a control without a caption.
std::optional<TFit> Measure(const QWidget& W)
{
    if (const auto* List = qobject_cast<const QComboBox*>(&W))
        return List->count() == 0 ? std::nullopt : std::optional<TFit>(MeasureList(*List));
    if (const auto* L = qobject_cast<const QLabel*>(&W)) {
        if (L->text().isEmpty())
            return std::nullopt;
        const QRect Room =
            L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
        if (!L->wordWrap())
            return TFit{TextSize(L->font(), L->text()), Room};
        const QRect Wrapped = QFontMetrics(L->font()).boundingRect(
            QRect(0, 0, Room.width(), 100000), Qt::TextWordWrap | int(L->alignment()), L->text());
        return TFit{Wrapped.size(), Room};
    }
    if (const auto* S = qobject_cast<const TStyledButton*>(&W)) {
        if (S->text().isEmpty() ||
            (!S->icon().isNull() && S->IconPosition() == TIconPosition::ipCenter))
            return std::nullopt;
        return TFit{TextSize(S->font(), S->text()), S->CaptionRect()};
    }
    const auto* B = qobject_cast<const QAbstractButton*>(&W);
    if (!B || B->text().isEmpty())
        return std::nullopt;
    const QStyleOptionButton Option = ButtonOption(*B);
    QStyle::SubElement Contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(B))
        Contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(B))
        Contents = QStyle::SE_RadioButtonContents;
    QRect Room = B->style()->subElementRect(Contents, &Option, B);
    if (!B->icon().isNull())
        Room.setLeft(Room.left() + B->iconSize().width() + 4);
    return TFit{TextSize(B->font(), B->text()), Room};
}

QString NameOf(const QWidget& W)
{
    return W.objectName().isEmpty() ? QString::fromLatin1(W.metaObject()->className()) + u'(' +
                                          W.property("text").toString() + u')'
                                    : W.objectName();
}

// Collects every captioned control of Root whose caption does not fit, as
// "language window/control: need WxH, room WxH" keyed by "language window/control".
class TFitReport {
public:
    // Every captioned control Root shows now.
    void Check(const QWidget& Root, const char* Language)
    {
        QList<const QWidget*> All{&Root};
        for (const QWidget* W : Root.findChildren<QWidget*>())
            All << W;
        for (const QWidget* W : All) {
            // What is hidden now is measured in the states that show it.
            if (W == &Root || W->isVisibleTo(&Root))
                CheckControl(Root, *W, Language, {});
        }
    }

    // One line of Root in a named case of its text.
    void CheckLine(const QWidget& Root, const QWidget& Line, const char* Language,
                   const std::string& Case)
    {
        CheckControl(Root, Line, Language, Case);
    }

    // Every failure must be a known one, and every known one must still fail.
    void Verify() const
    {
        for (const auto& [Key, Line] : FFailures)
            EXPECT_EQ(KNOWN_CLIPPED.count(Key), 1u) << Line;
        for (const std::string& Key : KNOWN_CLIPPED)
            EXPECT_EQ(FFailures.count(Key), 1u) << Key << " fits now: take it off the list";
    }

private:
    void CheckControl(const QWidget& Root, const QWidget& W, const char* Language,
                      const std::string& Case)
    {
        const std::optional<TFit> Fit = Measure(W);
        if (!Fit)
            return;
        std::string Control = Root.objectName().toStdString() + "/" + NameOf(W).toStdString();
        if (!Case.empty())
            Control += " " + Case;
        const bool Fits =
            Fit->Need.width() <= Fit->Room.width() && Fit->Need.height() <= Fit->Room.height();
        const QString Text = W.property("text").toString();
        if (ELIDED_ON_PURPOSE.count(Control) != 0) {
            EXPECT_FALSE(Fits) << Language << " " << Control << " fits: take it off the list";
            EXPECT_EQ(W.toolTip(), Text)
                << Language << " " << Control << ": the whole text belongs in the tooltip";
            return;
        }
        if (Fits)
            return;
        const std::string Key = std::string(Language) + " " + Control;
        std::string& Line = FFailures[Key];
        if (!Line.empty())
            return; // the first state that clips it
        Line = Key + " \"" + Text.toStdString() + "\": needs " + std::to_string(Fit->Need.width()) +
               "x" + std::to_string(Fit->Need.height()) + ", has " +
               std::to_string(Fit->Room.width()) + "x" + std::to_string(Fit->Room.height()) +
               " in " + QFontInfo(W.font()).family().toStdString() + " " +
               std::to_string(W.font().pixelSize()) + " px";
    }

    std::map<std::string, std::string> FFailures;
};

void Settle(QWidget& W)
{
    W.show();
    QApplication::processEvents();
}

class CaptionFitTest : public WindowTest {
protected:
    TFitReport Report;
    TFakeScreenGrabber* FGrabber = nullptr; // the window's, made anew with each window

    // The main window in every state that changes a caption: each section and its title,
    // each speed, each scheme's name, each section hint and each device status.
    void CheckMainWindow(const char* Language)
    {
        for (int Section = 1; Section <= 5; ++Section) {
            Button(QStringLiteral("btnSection%1").arg(Section))->click();
            FinishSlide();
            Report.Check(*FForm, Language);
            Enter(Button(QStringLiteral("btnSection%1").arg(Section)));
            Report.Check(*FForm, Language);
            Leave(Button(QStringLiteral("btnSection%1").arg(Section)));
        }
        for (int Speed = 1; Speed <= 4; ++Speed) {
            Button(QStringLiteral("btnSyncMode%1").arg(Speed))->click();
            Report.Check(*FForm, Language);
        }
        Button(QStringLiteral("btnSection4"))->click();
        FinishSlide();
        for (int Scheme = 1; Scheme <= 24; ++Scheme) {
            TStyledButton* B = Button(QStringLiteral("btnColorCombo%1").arg(Scheme));
            Enter(B);
            Report.Check(*FForm, Language);
            Leave(B);
        }
        // The screen capture's line in every state of the grabber, over the monitor list.
        Button(QStringLiteral("btnSection1"))->click();
        FinishSlide();
        auto* Screen = FForm->findChild<TScreenSection*>();
        ASSERT_NE(Screen, nullptr);
        for (TGrabState State : {TGrabState::gsReady, TGrabState::gsUnavailable, TGrabState::gsIdle,
                                 TGrabState::gsAsking, TGrabState::gsStarting,
                                 TGrabState::gsCancelled, TGrabState::gsFailed}) {
            FGrabber->Now = State;
            Screen->FollowCapture();
            Report.Check(*FForm, Language);
        }
        auto* Panel = FForm->findChild<TDeviceStatusPanel*>();
        ASSERT_NE(Panel, nullptr);
        FConfig->DeviceID = LONG_ID;
        FConfig->ESP32IP = LONG_IP;
        for (TDeviceStatus Status :
             {TDeviceStatus::dsUnbound, TDeviceStatus::dsOffline, TDeviceStatus::dsOnline}) {
            for (bool Off : {false, true}) {
                Panel->Show(MakeDeviceStatusView(Status, Off, *FConfig));
                Report.Check(*FForm, Language);
            }
        }
    }

    void CheckDialogs(const char* Language)
    {
        TFakeAutoStart AutoRun;
        FConfig->HasIndicator = true;
        TfrmConfig Config(*FConfig, AutoRun);
        Settle(Config);
        Report.Check(Config, Language);

        TFakeFirewallRepair Firewall;
        TBroadcastScope Silent;
        Silent.LocalIPs = [] { return std::vector<std::string>{}; };
        Silent.LimitedBroadcastIP = "";
        TfrmBindDevice Wizard(*FConfig, Firewall, nullptr, Silent);
        Settle(Wizard);
        TFoundDevice Device;
        Device.DeviceID = LONG_ID;
        Device.DeviceIP = LONG_IP;
        Wizard.UpdateDeviceList(Device);
        Wizard.CreateDeviceBtn(0);
        Wizard.btnDeviceClick(Wizard.findChild<TStyledButton*>(QStringLiteral("btnDevice0")));
        Wizard.ShowSearchError();
        Report.Check(Wizard, Language);

        TfrmUpdateProgress Progress;
        Progress.FormCreate();
        Settle(Progress);
        Report.Check(Progress, Language);
        // The steps of an installation as the update workflow shows them.
        for (const char* Stage : {"Msg.UpdStageDownloading", "Msg.UpdStageVerifying"}) {
            Progress.SetStage(QString::fromStdString(GetText(Stage, "")));
            Report.Check(Progress, Language);
        }
        Progress.SetFinished(QString::fromStdString(GetText("Msg.UpdStatusFinished", "")));
        Report.Check(Progress, Language);
        // The status line: cancelling, then each failure.
        TfrmUpdateProgress Failing;
        Failing.FormCreate();
        Settle(Failing);
        Failing.btnCancelClick();
        Report.CheckLine(Failing, *Failing.lblStatus, Language, "Msg.Cancelling");
        for (const TStatusCase& Case : STATUS_CASES) {
            Failing.SetStatus(StatusText(Case), true);
            Report.CheckLine(Failing, *Failing.lblStatus, Language, Case.Error);
        }
        Failing.SetStatus(Tr("Msg.UpdStatusLaunchFailed") + QString::fromUtf8(SYSTEM_ERROR), true);
        Report.CheckLine(Failing, *Failing.lblStatus, Language, "system error");
    }
};

} // namespace

TEST_F(CaptionFitTest, EveryCaptionFitsItsControlInEveryLanguage)
{
    FMonitors = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    FCustomizePorts = [this](TLightSessionPorts& Ports) {
        auto Grabber = std::make_unique<TFakeScreenGrabber>();
        FGrabber = Grabber.get();
        Ports.Grabber = std::move(Grabber);
    };
    for (std::size_t Language = 0; Language < LANGUAGE_COUNT; ++Language) {
        SCOPED_TRACE(LANGUAGE_NAMES[Language]);
        FForm.reset();
        Open("[Device]\nLanguage=" + std::to_string(Language));
        ASSERT_EQ(static_cast<std::size_t>(CurrentLanguage()), Language);
        CheckMainWindow(LANGUAGE_NAMES[Language]);
        CheckDialogs(LANGUAGE_NAMES[Language]);
    }
    Report.Verify();
}
