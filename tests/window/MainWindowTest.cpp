// The shell of the main window: the section buttons slide the body to their column, the
// shown section's choice applies again, the frame interval follows the section shown at start
// and a hovered section button shows what its section does.
#include "WindowFixture.h"

#include <QLabel>

#include "engine/AmbientLight.h"
#include "i18n/Language.h"
#include "session/LightSession.h"
#include "ui/ButtonColorSchemes.h"
#include "ui/MainLayout.h"

using namespace MainLayout;

namespace {

QString Title(int Section)
{
    return QString::fromStdString(GetText("frmMain.Section" + std::to_string(Section), ""));
}

bool AnyLit(const std::vector<TColor>& Colors)
{
    for (TColor C : Colors)
        if (C != 0)
            return true;
    return false;
}

} // namespace

TEST_F(WindowTest, SectionButtonsSlideToTheirColumnAndSave)
{
    Open("[Display]\nSectionIndex=1");
    FinishSlide();
    ASSERT_EQ(FForm->Body()->x(), PANEL_LEFT);
    for (int Section : {5, 1, 3, 4, 2}) {
        Button(QStringLiteral("btnSection%1").arg(Section))->click();
        EXPECT_TRUE(FForm->SlideRunning()) << Section;
        FinishSlide();
        EXPECT_EQ(FForm->Body()->x(), PANEL_LEFT - (Section - 1) * PANEL_WIDTH) << Section;
        EXPECT_EQ(Saved().SectionIndex, Section);
        if (Section != 4) {
            EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"))->text(),
                      Title(Section));
        }
        for (int n = 1; n <= SECTION_COUNT; ++n) {
            const auto& Scheme =
                ButtonColorSchemes[n == Section ? SCHEME_SECTION_ACTIVE : SCHEME_SECTION];
            EXPECT_EQ(Button(QStringLiteral("btnSection%1").arg(n))
                          ->StateStyle(TButtonState::bsNormal)
                          .FillColor,
                      Scheme.NormalColor)
                << Section << " / " << n;
        }
    }
}

TEST_F(WindowTest, ShownSectionStartsNoSlideButAppliesItsChoiceAgain)
{
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=5");
    FinishSlide();
    ASSERT_EQ(FForm->Body()->x(), PANEL_LEFT - 3 * PANEL_WIDTH);
    FForm->Session().Strip().SetColorAll(0);
    Button(QStringLiteral("btnSection4"))->click();
    EXPECT_FALSE(FForm->SlideRunning());
    EXPECT_EQ(FForm->Slide().MoveDirection, TMoveDirection::mdNone);
    EXPECT_TRUE(AnyLit(FForm->Session().Strip().Colors())) << "scheme 5 applied again at once";
    EXPECT_TRUE(Button(QStringLiteral("btnColorCombo5"))->Selected());
}

// Also when the program starts silent and the window is not shown: the light must not run at
// the start interval, faster than the user chose.
TEST_F(WindowTest, FrameIntervalFollowsTheSavedSectionShownOrSilent)
{
    const struct {
        const char* Ini;
        int Interval;
    } Cases[] = {
        {"[Display]\nSectionIndex=1\nSyncMode=4", 400},
        {"[Display]\nSectionIndex=2", 100},
        {"[Display]\nSectionIndex=3", 100},
        {"[Display]\nSectionIndex=4", 50}, // the colour sections keep the start interval
        {"[Display]\nSectionIndex=5", 50},
    };
    for (const auto& C : Cases)
        for (const bool Shown : {true, false}) {
            Open(C.Ini, Shown);
            EXPECT_EQ(FForm->FrameTimer().interval(), C.Interval)
                << C.Ini << (Shown ? "" : " (silent)");
            FForm.reset();
        }
}

TEST_F(WindowTest, HoveringASectionButtonShowsItsDescriptionBesideIt)
{
    Open();
    auto* Hint = FForm->findChild<QWidget*>(QStringLiteral("pnlHint"));
    auto* Section2 = Button(QStringLiteral("btnSection2"));
    Enter(Section2);
    EXPECT_TRUE(Hint->isVisible());
    EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblHint"))->text(),
              QString::fromStdString(GetText("frmMain.Hint2", "")));
    EXPECT_EQ(Hint->x(), 14 + 229 + 8);
    EXPECT_EQ(Hint->y(), Section2->mapTo(FForm.get(), QPoint(0, 0)).y());
    EXPECT_EQ(Hint->height(), 44);
    Leave(Section2);
    EXPECT_FALSE(Hint->isVisible());
}
