// The music section: the mode buttons and the spectrum view's drawing modes.
#include "WindowFixture.h"

#include "ui/MusicSection.h"

TEST_F(WindowTest, MusicModeButtonsLatchTheChosenModeAndSave)
{
    Open("[Display]\nSectionIndex=2\nSectionSubIndex_2=1");
    EXPECT_TRUE(Button(QStringLiteral("btnMusicEffect1"))->ShownDown());
    Button(QStringLiteral("btnMusicEffect6"))->click();
    // Index 2 of SectionSubIndex is the music section's slot, so the saved value is the mode
    // number.
    EXPECT_EQ(Saved().SectionSubIndex[2], 6);
    for (int n = 1; n <= TMusicSection::MODE_COUNT; ++n)
        EXPECT_EQ(Button(QStringLiteral("btnMusicEffect%1").arg(n))->ShownDown(), n == 6) << n;
    // The music section runs the frame timer at 100.
    EXPECT_EQ(FForm->FrameTimer().interval(), 100);
}

TEST_F(WindowTest, VisualizerModeButtonsCycleAndSave)
{
    Open("[Display]\nSectionIndex=2\nVisualizerMode=2");
    // Starting at mode 2, Next wraps to 0; two steps back then go 0 to 2 to 1, so the modes cycle
    // in both directions.
    Button(QStringLiteral("btnNextMode"))->click();
    EXPECT_EQ(Saved().VisualizerMode, 0);
    Button(QStringLiteral("btnPreviousMode"))->click();
    Button(QStringLiteral("btnPreviousMode"))->click();
    EXPECT_EQ(Saved().VisualizerMode, 1);
}
