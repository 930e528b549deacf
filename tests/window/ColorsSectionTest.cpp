// The common colours section: a click sends its colour at once, a right click changes only
// the user's own colours.
#include "WindowFixture.h"

#include <QTest>

#include "engine/AmbientLight.h"
#include "session/LightSession.h"
#include "settings/AppConstants.h"

TEST_F(WindowTest, ColourButtonsSendTheirColourAndSaveTheirSlot)
{
    Open("[Display]\nSectionIndex=5\nSectionSubIndex_5=1");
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
        EXPECT_EQ(FForm->Session().Strip().Colors(),
                  SentBuffer(*FConfig, [&](TAmbientLight& A) { A.SetColorAll(C.Color); }))
            << C.Name;
        EXPECT_EQ(Button(QString::fromLatin1(C.Name))->StateStyle(TButtonState::bsNormal).FillColor,
                  C.Color);
    }
}

TEST_F(WindowTest, RightClickEditsOnlyUserColours)
{
    Open("[Display]\nSectionIndex=5\nSectionSubIndex_5=4");
    // A fixed colour: no dialog.
    QTest::mouseClick(Button(QStringLiteral("btnCustColor2")), Qt::RightButton);
    EXPECT_EQ(FColorAsks, 0);

    // Cancelled: slot, settings and light unchanged.
    FNextColor.reset();
    FForm->Session().Strip().SetColorAll(0x010203);
    QTest::mouseClick(Button(QStringLiteral("btnCustColorEx2")), Qt::RightButton);
    EXPECT_EQ(FColorAsks, 1);
    EXPECT_EQ(Saved().CustColors[2], CustColorArray[2]);
    EXPECT_EQ(FForm->Session().Strip().Colors().front(), TColor{0x010203});

    // Chosen: stored, button restyled, applied at once; the slot number stays.
    FNextColor = 0x123456;
    QTest::mouseClick(Button(QStringLiteral("btnCustColorEx2")), Qt::RightButton);
    const TAmbientConfig S = Saved();
    EXPECT_EQ(S.CustColors[2], TColor{0x123456});
    EXPECT_EQ(S.SectionSubIndex[5], 4);
    EXPECT_EQ(
        Button(QStringLiteral("btnCustColorEx2"))->StateStyle(TButtonState::bsNormal).FillColor,
        TColor{0x123456});
    EXPECT_EQ(FForm->Session().Strip().Colors(),
              SentBuffer(*FConfig, [](TAmbientLight& A) { A.SetColorAll(0x123456); }));
}
