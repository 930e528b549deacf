// The main window with the keyboard: Tab walks only the controls of the section on screen,
// the focused button shows its ring, and Space or Return on a button does what a click does.
#include "WindowFixture.h"

#include <QApplication>
#include <QTest>

#include "ui/ButtonColorSchemes.h"
#include "ui/EffectsSection.h"

namespace {

// Presses Tab until Name has the focus (at most a round of the chain); false if it never does.
bool TabTo(QWidget& Window, const QString& Name)
{
    for (int i = 0; i < 40; ++i) {
        QWidget* Focused = QApplication::focusWidget();
        if (Focused && Focused->objectName() == Name)
            return true;
        QTest::keyClick(Focused ? Focused : &Window, Qt::Key_Tab);
    }
    return false;
}

} // namespace

TEST_F(WindowTest, TabNeverLeavesTheSectionOnScreen)
{
    for (const int Section : {3, 1}) {
        SCOPED_TRACE(Section);
        Open("[Display]\nSectionIndex=" + std::to_string(Section));
        FForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        FinishSlide();
        const QWidget* Page =
            Button(Section == 3 ? QStringLiteral("btnEffect1") : QStringLiteral("btnSyncMode1"))
                ->parentWidget();
        for (int i = 0; i < 24; ++i) {
            QWidget* Focused = QApplication::focusWidget();
            QTest::keyClick(Focused ? Focused : FForm.get(), Qt::Key_Tab);
            Focused = QApplication::focusWidget();
            ASSERT_NE(Focused, nullptr);
            EXPECT_TRUE(Page->isAncestorOf(Focused))
                << "Tab reached " << Focused->objectName().toStdString();
        }
        FForm.reset();
    }
}

TEST_F(WindowTest, SpaceOrReturnOnAnEffectMovesTheHighlightAndStoresIt)
{
    const struct {
        Qt::Key Key;
        int Effect;
    } Cases[] = {{Qt::Key_Space, 5}, {Qt::Key_Return, 7}, {Qt::Key_Enter, 2}};
    Open("[Display]\nSectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1");
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    FinishSlide();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Effect);
        const QString Name = QStringLiteral("btnEffect%1").arg(C.Effect);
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
            EXPECT_EQ(B->StateStyle(B->CurrentState()).FillColor, Scheme.NormalColor) << n;
        }
        EXPECT_TRUE(Focused->hasFocus());
        EXPECT_TRUE(Focused->FocusRingShown()) << "the ring stays where the keyboard is";
    }
}
