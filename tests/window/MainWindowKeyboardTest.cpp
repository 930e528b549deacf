// The main window with the keyboard: Tab walks the icon row, the left column and the controls
// of the section on screen only, the focused button shows its ring, and Space or Return on a
// button does what a click does.
#include "WindowFixture.h"

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "settings/ConfigPaths.h"
#include "ui/ButtonColorSchemes.h"
#include "ui/EffectsSection.h"
#include "ui/SectionPage.h"

namespace {

// Presses Tab until Name has the focus (at most a round of the chain); false if it never does.
bool TabTo(QWidget& Window, const QString& Name, int MaxPresses = 40)
{
    // Focus is checked before each press, so the function returns true with no press when Name
    // already has focus. MaxPresses bounds the loop, so a Name outside the chain ends in false
    // instead of looping forever.
    for (int i = 0; i < MaxPresses; ++i) {
        QWidget* Focused = QApplication::focusWidget();
        if (Focused && Focused->objectName() == Name)
            return true;
        // With no focused widget, the key goes to Window itself so the chain can start.
        QTest::keyClick(Focused ? Focused : &Window, Qt::Key_Tab);
    }
    return false;
}

} // namespace

TEST_F(WindowTest, TabWalksTheIconRowTheLeftColumnThenOnlyTheSectionOnScreen)
{
    const QStringList Column = {QStringLiteral("btnBindDevice"), QStringLiteral("btnLanguage"),
                                QStringLiteral("btnHelp"),       QStringLiteral("btnConfig"),
                                QStringLiteral("btnShutdown"),   QStringLiteral("btnDeviceState"),
                                QStringLiteral("btnSection1"),   QStringLiteral("btnSection2"),
                                QStringLiteral("btnSection3"),   QStringLiteral("btnSection4"),
                                QStringLiteral("btnSection5")};
    // Runs on sections 3 and 1, so the rule that Tab stays inside the shown section is checked on
    // two different pages.
    for (const int Section : {3, 1}) {
        SCOPED_TRACE(Section);
        Open("[Display]\nSectionIndex=" + std::to_string(Section)); // no controller bound
        // The window is activated and awaited because keyboard focus moves only inside an active
        // window.
        FForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        FinishSlide();
        // Page is the parent of a known button of the shown section; every control reached after
        // the column must lie under it.
        const QWidget* Page =
            Button(Section == 3 ? QStringLiteral("btnEffect1") : QStringLiteral("btnSyncMode1"))
                ->parentWidget();
        ASSERT_TRUE(TabTo(*FForm, Column[0]));

        // One round of the chain, back to where it started.
        QStringList Round;
        QWidget* Focused = QApplication::focusWidget();
        // Collects focused names until Column[0] comes round again. Round.isEmpty() lets the first
        // pass begin on Column[0] itself, and the limit of 60 ends the walk if the chain never
        // closes.
        for (int i = 0; i < 60 && (Round.isEmpty() || Focused->objectName() != Column[0]); ++i) {
            Round << Focused->objectName();
            if (auto* Styled = qobject_cast<TStyledButton*>(Focused)) {
                // Each styled button must show its ring while it holds keyboard focus.
                EXPECT_TRUE(Styled->FocusRingShown()) << Focused->objectName().toStdString();
            }
            QTest::keyClick(Focused, Qt::Key_Tab);
            Focused = QApplication::focusWidget();
            ASSERT_NE(Focused, nullptr);
        }
        ASSERT_EQ(Focused->objectName().toStdString(), Column[0].toStdString())
            << "the chain comes round";
        // Strictly greater, so the section must add at least one control after the column.
        ASSERT_GT(Round.size(), Column.size());
        // The first Column.size() names must be the column in exactly this order: btnBindDevice
        // first and btnSection5 eleventh.
        EXPECT_EQ(Round.mid(0, Column.size()).join(u' ').toStdString(),
                  Column.join(u' ').toStdString());
        // Any control after the column that lies outside the shown page fails here with its name.
        for (const QString& Name : Round.mid(Column.size())) {
            const auto* Control = FForm->findChild<QWidget*>(Name);
            EXPECT_TRUE(Control && Page->isAncestorOf(Control))
                << "Tab reached " << Name.toStdString();
        }
        // Backwards from the icon row: the section's last control.
        QTest::keyClick(Focused, Qt::Key_Backtab);
        // Backtab from Column[0] wraps to the last entry of Round, so the chain closes in both
        // directions.
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(),
                  Round.last().toStdString());
        // The arrow keys step between the section buttons.
        ASSERT_TRUE(TabTo(*FForm, QStringLiteral("btnSection2")));
        // From btnSection2, Down moves to 3 and Up twice moves back to 1, so each arrow press
        // moves focus by one step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "btnSection3");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "btnSection1");
        // The ring must also show when the focus came from an arrow key and not from Tab.
        EXPECT_TRUE(Button(QStringLiteral("btnSection1"))->FocusRingShown());
        // The window is destroyed so that the next pass opens a fresh one.
        FForm.reset();
    }
}

TEST_F(WindowTest, SpaceOrReturnOnTheIconRowAndTheLeftColumnDoesWhatAClickDoes)
{
    // These counters record how often the bind and config factories are called; both factories
    // return an empty pointer.
    int BindRuns = 0;
    int ConfigRuns = 0;
    // Checks that the section was stored, that only its button carries the active scheme, and that
    // focus and ring stay on that button.
    const auto SectionShown = [this](int Number) {
        EXPECT_EQ(Saved().SectionIndex, Number);
        FinishSlide();
        for (int n = 1; n <= SECTION_COUNT; ++n) {
            const TStyledButton* B = Button(QStringLiteral("btnSection%1").arg(n));
            EXPECT_EQ(B->StateStyle(TButtonState::bsNormal).FillColor,
                      ButtonColorSchemes[n == Number ? SCHEME_SECTION_ACTIVE : SCHEME_SECTION]
                          .NormalColor)
                << n;
        }
        const TStyledButton* Chosen = Button(QStringLiteral("btnSection%1").arg(Number));
        EXPECT_TRUE(Chosen->hasFocus() && Chosen->FocusRingShown())
            << "the focus stays where the keyboard is";
    };
    const struct {
        const char* Name;
        Qt::Key Key;
        bool LightOff; // switched off before the key
        std::function<void()> Check;
    } Cases[] = {
        {"btnSection2", Qt::Key_Space, false, [&] { SectionShown(2); }},
        {"btnSection5", Qt::Key_Return, false, [&] { SectionShown(5); }},
        {"btnSection1", Qt::Key_Enter, false, [&] { SectionShown(1); }},
        {"btnHelp", Qt::Key_Space, false,
         [&] {
             // Help records exactly one URL, and that URL carries a lang query.
             ASSERT_EQ(FUrls.size(), 1u);
             EXPECT_TRUE(FUrls[0].contains(QStringLiteral("/halovane.html?lang=")));
         }},
        {"btnLanguage", Qt::Key_Return, false,
         [&] {
             EXPECT_TRUE(FForm->LanguageMenu()->isVisible());
             // The menu is hidden again once it has been checked.
             FForm->LanguageMenu()->hide();
         }},
        {"btnShutdown", Qt::Key_Space, false,
         [&] { EXPECT_TRUE(FForm->Session().Loop().ShutdownFlag()); }},
        {"btnBindDevice", Qt::Key_Enter, false, [&] { EXPECT_EQ(BindRuns, 1); }},
        {"btnConfig", Qt::Key_Return, false, [&] { EXPECT_EQ(ConfigRuns, 1); }},
        // The status button offers binding while none is bound, switching on while off.
        {"btnDeviceState", Qt::Key_Space, false, [&] { EXPECT_EQ(BindRuns, 1); }},
        {"btnDeviceState", Qt::Key_Return, true,
         [&] {
             // With the light switched off beforehand, the key must neither set the shutdown flag
             // nor ask for binding.
             EXPECT_FALSE(FForm->Session().Loop().ShutdownFlag());
             EXPECT_EQ(BindRuns, 0);
         }},
    };
    // Set before any Open, so every window built in the loop gets the counting factories.
    FCustomize = [&](TMainWindowServices& S) {
        S.Setup.MakeBindDevice = [&](QWidget*, TAmbientConfig&, IFirewallRepair&) {
            ++BindRuns;
            return std::unique_ptr<QDialog>();
        };
        S.Setup.MakeConfig = [&](QWidget*, TAmbientConfig&, IAutoStart&) {
            ++ConfigRuns;
            return std::unique_ptr<QDialog>();
        };
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + (C.LightOff ? ", light off" : ""));
        // Reset for each case, because every case opens its own window and expects at most one
        // run.
        BindRuns = ConfigRuns = 0;
        FUrls.clear();
        // Starts on section 3, so the section cases for 2, 5 and 1 each change the section.
        Open("[Display]\nSectionIndex=3");
        FForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        FinishSlide();
        if (C.LightOff)
            FForm->Session().ToggleLight();
        const QString Name = QString::fromLatin1(C.Name);
        ASSERT_TRUE(TabTo(*FForm, Name));
        // The key goes straight to the named button that Tab has just reached.
        QTest::keyClick(Button(Name), C.Key);
        C.Check();
        FForm.reset();
    }
}

TEST_F(WindowTest, SpaceOrReturnOnAnEffectMovesTheHighlightAndStoresIt)
{
    const struct {
        Qt::Key Key;
        int Effect;
    } Cases[] = {{Qt::Key_Space, 5}, {Qt::Key_Return, 7}, {Qt::Key_Enter, 2}};
    // One window serves all three cases: effect 1 starts out playing, then Space moves it to 5,
    // Return to 7 and Enter to 2.
    Open("[Display]\nSectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1");
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    FinishSlide();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Effect);
        const QString Name = QStringLiteral("btnEffect%1").arg(C.Effect);
        // Tabs onward from wherever the previous case left the focus.
        ASSERT_TRUE(TabTo(*FForm, Name));
        TStyledButton* Focused = Button(Name);
        EXPECT_TRUE(Focused->FocusRingShown());
        QTest::keyClick(Focused, C.Key);

        const TAmbientConfig S = Saved();
        EXPECT_EQ(S.SectionSubIndex[3], C.Effect);
        EXPECT_EQ(S.EffectIndex, C.Effect);
        for (int n = 1; n <= TEffectsSection::EFFECT_COUNT; ++n) {
            const auto& Scheme =
                ButtonColorSchemes[n == C.Effect ? SCHEME_EFFECT_ACTIVE : SCHEME_EFFECT];
            const TStyledButton* B = Button(QStringLiteral("btnEffect%1").arg(n));
            // Reads the style of the state each button is in now, the focused button included, and
            // still expects the scheme's normal fill.
            EXPECT_EQ(B->StateStyle(B->CurrentState()).FillColor, Scheme.NormalColor) << n;
        }
        // Focus stays on the button that was pressed.
        EXPECT_TRUE(Focused->hasFocus());
        EXPECT_TRUE(Focused->FocusRingShown()) << "the ring stays where the keyboard is";
    }
}

namespace {

// What a user can tell of a section after an action: what was stored and asked for (the
// settings file, the title, the dialogs), and the looks (every button's state, the focus).
struct TPageState {
    // Names the step in the failure output.
    std::string Label;
    // The ini text from disk plus the caption, the colour request count and the message count.
    std::string Stored;
    // One line per styled button with its state, down, selected and fill values, then the focused
    // widget's name.
    std::string Looks;
};

} // namespace

// For each section, collects the Tab order inside the page and checks that it covers every visible
// button and combo box. It then runs every control once by keyboard and once by mouse, each run on
// a fresh window, and compares the snapshots step by step.
TEST_F(WindowTest, EveryControlOfEverySectionIsReachedByTabAndItsKeysDoWhatTheMouseDoes)
{
    // Each section starts with its last item chosen, so every first action changes something.
    const struct {
        int Section;
        const char* Ini;
    } Sections[] = {
        {1, "SyncMode=4"},
        {2, "SectionSubIndex_2=8"},
        {3, "SectionSubIndex_3=8\nEffectIndex=8"},
        {4, "SectionSubIndex_4=24"},
        {5, "SectionSubIndex_5=21"},
    };
    // Two monitors give the shown list more than one entry.
    FMonitors = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}; // the monitor list is shown
    QImage Picture(60, 40, QImage::Format_RGB32);
    Picture.fill(QColor(200, 40, 90));
    // FNextPicture names a small solid picture saved under the app data folder, so any request for
    // a picture gets a real file.
    FNextPicture = FAppData.filePath(QStringLiteral("scheme.png"));
    ASSERT_TRUE(Picture.save(FNextPicture));
    // Colour requests return this colour, so an action that asks for one changes what is stored.
    FNextColor = 0x123456;
    // Taken by control index modulo 3; for example, the fourth control (i = 3) gets Space again.
    const Qt::Key ClickKeys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};

    for (const auto& S : Sections) {
        SCOPED_TRACE(S.Section);
        const TSectionPage* Page = nullptr;
        // Reads config.ini from disk, so the snapshot holds what was actually saved, together with
        // the looks of Page's styled buttons.
        const auto State = [&] {
            TPageState Result;
            std::ifstream Ini(GetConfigPath("config.ini"));
            std::ostringstream Stored;
            Stored << Ini.rdbuf() << "\ntitle "
                   << FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"))
                          ->text()
                          .toStdString()
                   << "\ncolour asks " << FColorAsks << "\nmessages " << FMessages.size();
            Result.Stored = Stored.str();
            std::ostringstream Looks;
            for (const TStyledButton* B : Page->findChildren<TStyledButton*>())
                Looks << B->objectName().toStdString() << ' ' << static_cast<int>(B->CurrentState())
                      << B->ShownDown() << B->Selected() << ' '
                      << B->StateStyle(TButtonState::bsNormal).FillColor << '\n';
            const QWidget* Focused = QApplication::focusWidget();
            Looks << "focus " << (Focused ? Focused->objectName().toStdString() : "");
            Result.Looks = Looks.str();
            return Result;
        };
        // Clears the counters, opens the section from its ini and finds the page whose
        // SectionNumber matches. An ASSERT inside a lambda leaves only the lambda, which is why
        // the callers wrap this one in ASSERT_NO_FATAL_FAILURE.
        const auto OpenSection = [&] {
            FColorAsks = 0;
            FMessages.clear();
            Open("[Display]\nSectionIndex=" + std::to_string(S.Section) + "\n" + S.Ini);
            FForm->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
            FinishSlide();
            for (const TSectionPage* P : FForm->findChildren<TSectionPage*>())
                if (SectionNumber(P->Section()) == S.Section)
                    Page = P;
            ASSERT_NE(Page, nullptr);
        };

        // The keyboard: one round of the Tab chain reaches every control the page shows.
        ASSERT_NO_FATAL_FAILURE(OpenSection());
        // btnBindDevice starts the chain, so the loop below sees one full round; 120 presses leave
        // room for the larger sections.
        ASSERT_TRUE(TabTo(*FForm, QStringLiteral("btnBindDevice"), 120));
        QStringList Order;
        for (int i = 0; i < 120; ++i) {
            QWidget* Focused = QApplication::focusWidget();
            ASSERT_NE(Focused, nullptr);
            // Only focus inside Page is recorded, in the order Tab reaches it.
            if (Page->isAncestorOf(Focused)) {
                Order << Focused->objectName();
                if (const auto* Styled = qobject_cast<TStyledButton*>(Focused)) {
                    EXPECT_TRUE(Styled->FocusRingShown()) << Focused->objectName().toStdString();
                }
            }
            QTest::keyClick(Focused, Qt::Key_Tab);
            // Checked after the press, so the round ends when btnBindDevice comes back.
            if (QApplication::focusWidget()->objectName() == QStringLiteral("btnBindDevice"))
                break;
        }
        // Every visible button or combo box under Page must appear in Order; hidden ones are
        // skipped.
        for (const QWidget* Control : Page->findChildren<QWidget*>()) {
            const bool Clickable = qobject_cast<const QAbstractButton*>(Control) ||
                                   qobject_cast<const QComboBox*>(Control);
            if (Clickable && Control->isVisible()) {
                EXPECT_TRUE(Order.contains(Control->objectName()))
                    << Control->objectName().toStdString() << " is not reached by Tab";
            }
        }

        // Every control in chain order: Space / Return / Enter, then the menu key; on a fresh
        // window the same controls get a left and a right click.
        const auto Run = [&](bool Keyboard) {
            std::vector<TPageState> States;
            for (int i = 0; i < Order.size(); ++i) {
                const std::string Name = Order[i].toStdString();
                SCOPED_TRACE(Name + (Keyboard ? " by key" : " by mouse"));
                auto* Control = Page->findChild<QWidget*>(Order[i]);
                // A snapshot taken before the action, to prove that the action changed what is
                // stored.
                const TPageState Before = State();
                if (Keyboard) {
                    // In the keyboard run, focus is tabbed to the control from wherever the
                    // previous action left it.
                    EXPECT_TRUE(TabTo(*FForm, Order[i], 120));
                }
                if (qobject_cast<QComboBox*>(Control)) {
                    // A list opens on a click: both runs pick the next entry with the arrow key.
                    if (!Keyboard)
                        Control->setFocus(Qt::MouseFocusReason);
                    QTest::keyClick(Control, Qt::Key_Down);
                } else if (Keyboard) {
                    QTest::keyClick(Control, ClickKeys[i % 3]);
                } else {
                    QTest::mouseClick(Control, Qt::LeftButton);
                }
                States.push_back(State());
                States.back().Label = Name;
                // Only Stored is compared here, so an action that changes nothing but looks fails.
                EXPECT_NE(States.back().Stored, Before.Stored) << "the action changed nothing";
                // The menu key is the keyboard's match for the right click; that snapshot is kept
                // whether or not it changed anything.
                if (Keyboard)
                    QTest::keyClick(Control, Qt::Key_Menu);
                else
                    QTest::mouseClick(Control, Qt::RightButton);
                States.push_back(State());
                States.back().Label = Name + " context";
            }
            return States;
        };
        const std::vector<TPageState> ByKey = Run(true);
        // Each run gets its own fresh window from the same ini, so both runs start from the same
        // state.
        FForm.reset();
        ASSERT_NO_FATAL_FAILURE(OpenSection());
        const std::vector<TPageState> ByMouse = Run(false);
        FForm.reset();
        // Each control adds two snapshots per run, so the sizes match unless a fatal failure cut
        // one run short.
        ASSERT_EQ(ByKey.size(), ByMouse.size());
        // The first step that differs is the fault; the later ones follow from it.
        for (std::size_t i = 0; i < ByKey.size(); ++i) {
            SCOPED_TRACE(ByKey[i].Label);
            EXPECT_EQ(ByKey[i].Stored, ByMouse[i].Stored);
            EXPECT_EQ(ByKey[i].Looks, ByMouse[i].Looks);
            // Stops at the first step that differs.
            if (ByKey[i].Stored != ByMouse[i].Stored || ByKey[i].Looks != ByMouse[i].Looks)
                break;
        }
    }
}
