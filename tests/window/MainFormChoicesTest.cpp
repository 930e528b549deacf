/*
 * Drives the main window's section choices by click and hover, then checks what each choice
 * stores, how the buttons are styled, the frame timer's interval and what the strip model holds.
 * Each test opens the window from an ini text that names the starting section and sub-choice, acts
 * on it, and reads the stored settings back through Saved(). Expected strip colours come from
 * SentBuffer, which builds a fresh TAmbientLight from the same config and applies the same fill,
 * so no LED count is written into the tests. SchemeTitle builds the caption a colour scheme shows
 * from the translated section name and that scheme's translated colour name.
 */
#include "WindowFixture.h"

#include <QLabel>
#include <QTest>

#include "engine/AmbientLight.h"
#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AppConstants.h"
#include "settings/ImageEdgeColors.h"
#include "ui/ButtonColorSchemes.h"

namespace {

// The strip model's buffer after Fill; sending a frame corrects a copy and leaves it so.
template <typename TFill> std::vector<TColor> SentBuffer(const TAmbientConfig& Config, TFill Fill)
{
    // Built from the config's four edge LED counts, so its buffer has the same length and order as
    // the window's strip.
    TAmbientLight Expected(Config.LEDCountLeft, Config.LEDCountTop, Config.LEDCountRight,
                           Config.LEDCountBottom, Config);
    Fill(Expected);
    return Expected.Colors();
}

QString SchemeTitle(int Index)
{
    // The English colour name becomes the translation key once its spaces are dropped; for example
    // "Deep Blue" would give "EdgeColor.DeepBlue". The index is not checked, and the callers here
    // pass 3 and 7.
    std::string Key = DefaultEdgeColors[static_cast<std::size_t>(Index)].ColorNameEN;
    std::erase(Key, ' ');
    return QString::fromStdString(GetText("frmMain.Section4", "") + " - " +
                                  GetText("EdgeColor." + Key, ""));
}

} // namespace

TEST_F(WindowTest, SyncSpeedButtonsSetIntervalLabelAndSave)
{
    Open("[Display]\nSectionIndex=1\nSyncMode=1");
    const int Intervals[] = {150, 200, 300, 400};
    // The speeds are clicked out of order, so each click changes from a different speed. Speed n
    // expects Intervals[n - 1]; for example, speed 3 expects 300 ms.
    for (int Speed : {3, 1, 4, 2}) {
        auto* B = Button(QStringLiteral("btnSyncMode%1").arg(Speed));
        B->click();
        EXPECT_EQ(Saved().SyncMode, Speed);
        EXPECT_EQ(FForm->Timer1().interval(), Intervals[Speed - 1]);
        // The label copies the clicked button's caption.
        EXPECT_EQ(FForm->Control<QLabel>(QStringLiteral("lblSyncMode"))->text(), B->text());
        EXPECT_TRUE(B->Selected());
    }
}

TEST_F(WindowTest, MusicModeButtonsLatchTheChosenModeAndSave)
{
    Open("[Display]\nSectionIndex=2\nSectionSubIndex_2=1");
    // Because SectionSubIndex_2=1, mode 1 is latched down from the start.
    EXPECT_TRUE(Button(QStringLiteral("btnMusicEffect1"))->ShownDown());
    Button(QStringLiteral("btnMusicEffect6"))->click();
    EXPECT_EQ(Saved().SectionSubIndex[2], 6);
    // Exactly one button, number 6, may be shown down afterwards.
    for (int n = 1; n <= MUSIC_MODE_COUNT; ++n)
        EXPECT_EQ(Button(QStringLiteral("btnMusicEffect%1").arg(n))->ShownDown(), n == 6) << n;
    // After a music mode is picked, the frame timer is expected at 100 ms, which is none of the
    // four sync intervals.
    EXPECT_EQ(FForm->Timer1().interval(), 100);
}

TEST_F(WindowTest, VisualizerModeButtonsCycleAndSave)
{
    Open("[Display]\nSectionIndex=2\nVisualizerMode=2");
    // Next from 2 gives 0, and Previous twice goes 0 to 2 to 1; both are consistent with modes 0
    // to 2 that wrap around.
    Button(QStringLiteral("btnNextMode"))->click();
    EXPECT_EQ(Saved().VisualizerMode, 0);
    Button(QStringLiteral("btnPreviousMode"))->click();
    Button(QStringLiteral("btnPreviousMode"))->click();
    EXPECT_EQ(Saved().VisualizerMode, 1);
}

TEST_F(WindowTest, EffectButtonsColourThePlayingEffectAndSave)
{
    Open("[Display]\nSectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1");
    // Moves the effect from 1 to 5, and both the section slot and EffectIndex must follow.
    Button(QStringLiteral("btnEffect5"))->click();
    const TAmbientConfig S = Saved();
    EXPECT_EQ(S.SectionSubIndex[3], 5);
    EXPECT_EQ(S.EffectIndex, 5);
    // Every button is checked, so only button 5 may carry the active scheme.
    for (int n = 1; n <= EFFECT_COUNT; ++n) {
        const auto& Scheme = ButtonColorSchemes[n == 5 ? SCHEME_EFFECT_ACTIVE : SCHEME_EFFECT];
        const auto* B = Button(QStringLiteral("btnEffect%1").arg(n));
        EXPECT_EQ(B->StateStyle(TButtonState::bsNormal).FillColor, Scheme.NormalColor) << n;
        EXPECT_EQ(B->StateStyle(TButtonState::bsHot).BorderColor, Scheme.HotBorderColor) << n;
    }
}

TEST_F(WindowTest, SchemeButtonsApplyAtOnceAndSave)
{
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=1");
    auto* B7 = Button(QStringLiteral("btnColorCombo7"));
    // Button 7 sits in the first column and second row of the grid: x = 1966 + 104 * 0 = 1966, y =
    // 19 + 74 * 1 = 93, with a size of 82 by 60.
    EXPECT_EQ(B7->geometry(), QRect(1966 + 104 * 0, 19 + 74 * 1, 82, 60));
    // A scheme button is filled with that scheme's average colour.
    EXPECT_EQ(B7->StateStyle(TButtonState::bsNormal).FillColor, DefaultEdgeColors[7].AverageColor);
    B7->click();
    EXPECT_EQ(Saved().SectionSubIndex[4], 7);

    // Matching SentBuffer shows the scheme reached the strip model at the click itself.
    EXPECT_EQ(FForm->Amb()->Colors(), SentBuffer(*FConfig, [](TAmbientLight& A) {
                  A.ApplyEdgeColors(DefaultEdgeColors[7]);
              }));
    // The caption becomes the section name followed by the chosen scheme's name.
    EXPECT_EQ(FForm->Control<QLabel>(QStringLiteral("lblSesionCaption"))->text(), SchemeTitle(7));
}

TEST_F(WindowTest, HoveringASchemePreviewsItsNameInTheTitle)
{
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=3");
    auto* Title = FForm->Control<QLabel>(QStringLiteral("lblSesionCaption"));
    EXPECT_EQ(Title->text(), SchemeTitle(3));
    // Hovering previews scheme 7 in the caption, and leaving restores the caption of the stored
    // scheme 3.
    Enter(Button(QStringLiteral("btnColorCombo7")));
    EXPECT_EQ(Title->text(), SchemeTitle(7));
    Leave(Button(QStringLiteral("btnColorCombo7")));
    EXPECT_EQ(Title->text(), SchemeTitle(3));

    // The custom scheme stores COLORCOMBO_INDEX, and the caption shows the section name alone,
    // with no scheme suffix.
    Button(QStringLiteral("btnColorComboCust"))->click();
    EXPECT_EQ(Saved().SectionSubIndex[4], COLORCOMBO_INDEX);
    EXPECT_EQ(Title->text(), QString::fromStdString(GetText("frmMain.Section4", "")));
}

TEST_F(WindowTest, ColourButtonsSendTheirColourAndSaveTheirSlot)
{
    Open("[Display]\nSectionIndex=5\nSectionSubIndex_5=1");
    // Tag is the slot number each button stores. The user's btnCustColorEx3 maps to slot 24, which
    // follows the fixed slots up to 21.
    const struct {
        const char* Name;
        int Tag;
        TColor Color;
    } Cases[] = {
        {"btnCustColor9", 9, ColorArray[9]},
        {"btnCustColor21", 21, ColorArray[21]},
        {"btnCustColorEx3", 24, CustColorArray[3]},
    };
    for (const auto& C : Cases) {
        Button(QString::fromLatin1(C.Name))->click();
        EXPECT_EQ(Saved().SectionSubIndex[5], C.Tag) << C.Name;
        // Sent at once, without the power limit of the frame loop's ticks.
        EXPECT_EQ(FForm->Amb()->Colors(),
                  SentBuffer(*FConfig, [&](TAmbientLight& A) { A.SetColorAll(C.Color); }))
            << C.Name;
        // Each button is filled with the colour it sends.
        EXPECT_EQ(Button(QString::fromLatin1(C.Name))->StateStyle(TButtonState::bsNormal).FillColor,
                  C.Color);
    }
}

TEST_F(WindowTest, RightClickEditsOnlyUserColours)
{
    // Starts on slot 4, so the last part can show that editing a colour does not move the slot.
    Open("[Display]\nSectionIndex=5\nSectionSubIndex_5=4");
    // A fixed colour: no dialog.
    QTest::mouseClick(Button(QStringLiteral("btnCustColor2")), Qt::RightButton);
    // FColorAsks counts the colour requests, so zero means the fixed colour opened none.
    EXPECT_EQ(FColorAsks, 0);

    // Cancelled: slot, settings and light unchanged.
    FNextColor.reset();
    // Paints the strip with a marker colour, so a cancelled request can be shown to leave the
    // light alone.
    FForm->Amb()->SetColorAll(0x010203);
    // With FNextColor empty, the colour request returns no choice.
    QTest::mouseClick(Button(QStringLiteral("btnCustColorEx2")), Qt::RightButton);
    EXPECT_EQ(FColorAsks, 1);
    EXPECT_EQ(Saved().CustColors[2], CustColorArray[2]);
    EXPECT_EQ(FForm->Amb()->Colors().front(), TColor{0x010203});

    // Chosen: stored, button restyled, applied at once; the slot number stays.
    FNextColor = 0x123456;
    QTest::mouseClick(Button(QStringLiteral("btnCustColorEx2")), Qt::RightButton);
    const TAmbientConfig S = Saved();
    EXPECT_EQ(S.CustColors[2], TColor{0x123456});
    // The stored slot stays 4, even though the user colour Ex2 was the one edited.
    EXPECT_EQ(S.SectionSubIndex[5], 4);
    EXPECT_EQ(
        Button(QStringLiteral("btnCustColorEx2"))->StateStyle(TButtonState::bsNormal).FillColor,
        TColor{0x123456});
    // The new colour goes to the whole strip at once.
    EXPECT_EQ(FForm->Amb()->Colors(),
              SentBuffer(*FConfig, [](TAmbientLight& A) { A.SetColorAll(0x123456); }));
}
