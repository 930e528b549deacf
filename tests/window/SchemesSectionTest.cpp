// The colour schemes section: preset schemes apply at once, the title names the chosen or
// hovered one, and an unreadable picture keeps the stored image scheme.
#include "WindowFixture.h"

#include <fstream>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "engine/AmbientLight.h"
#include "i18n/Language.h"
#include "session/LightSession.h"
#include "settings/ImageEdgeColors.h"

namespace {

// Builds the title expected for a preset: the section's caption, a dash, then the scheme's English
// name with every space removed and used as the key under EdgeColor., so a name "A B" is looked up
// as "EdgeColor.AB".
QString SchemeTitle(int Index)
{
    std::string Key = DefaultEdgeColors[static_cast<std::size_t>(Index)].ColorNameEN;
    std::erase(Key, ' ');
    return QString::fromStdString(GetText("frmMain.Section4", "") + " - " +
                                  GetText("EdgeColor." + Key, ""));
}

// A picture with a distinct colour along each edge and grey inside.
QImage EdgePicture()
{
    QImage Image(120, 80, QImage::Format_RGB32);
    Image.fill(QColor(128, 128, 128));
    QPainter P(&Image);
    P.fillRect(0, 0, 10, 80, QColor(255, 0, 0));     // left
    P.fillRect(0, 0, 120, 10, QColor(0, 255, 0));    // top
    P.fillRect(110, 0, 10, 80, QColor(0, 0, 255));   // right
    P.fillRect(0, 70, 120, 10, QColor(255, 255, 0)); // bottom
    return Image;
}

} // namespace

TEST_F(WindowTest, SchemeButtonsApplyAtOnceAndSave)
{
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=1");
    auto* B7 = Button(QStringLiteral("btnColorCombo7"));
    // Presets sit in a grid inside the body at 1966 + 104 * column, 19 + 74 * row, each 82 x 60;
    // scheme 7 is in column 0 of row 1, so its top left is (1966, 93).
    EXPECT_EQ(QRect(B7->mapTo(FForm->Body(), QPoint(0, 0)), B7->size()),
              QRect(1966 + 104 * 0, 19 + 74 * 1, 82, 60));
    // A preset's button shows its scheme's average colour as its normal fill.
    EXPECT_EQ(B7->StateStyle(TButtonState::bsNormal).FillColor, DefaultEdgeColors[7].AverageColor);
    // One click both applies and saves; no separate confirm step exists.
    B7->click();
    EXPECT_EQ(Saved().SectionSubIndex[4], 7);

    // The strip's colours must equal what the fixture's SentBuffer gives for the same config with
    // scheme 7 applied to the light.
    EXPECT_EQ(FForm->Session().Strip().Colors(), SentBuffer(*FConfig, [](TAmbientLight& A) {
                  A.ApplyEdgeColors(DefaultEdgeColors[7]);
              }));
    EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"))->text(),
              SchemeTitle(7));
}

TEST_F(WindowTest, HoveringOrFocusingASchemePreviewsItsNameInTheTitle)
{
    // Scheme 3 is the stored choice, so the title falls back to it whenever nothing is hovered.
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=3");
    auto* Title = FForm->findChild<QLabel*>(QStringLiteral("lblSectionCaption"));
    EXPECT_EQ(Title->text(), SchemeTitle(3));
    Enter(Button(QStringLiteral("btnColorCombo7")));
    EXPECT_EQ(Title->text(), SchemeTitle(7));
    Leave(Button(QStringLiteral("btnColorCombo7")));
    EXPECT_EQ(Title->text(), SchemeTitle(3));

    // Choosing the picture swatch stores COLORCOMBO_INDEX, and its title is the section caption
    // alone, with no scheme name after it.
    Button(QStringLiteral("btnColorComboCust"))->click();
    EXPECT_EQ(Saved().SectionSubIndex[4], COLORCOMBO_INDEX);
    EXPECT_EQ(Title->text(), QString::fromStdString(GetText("frmMain.Section4", "")));

    // The keyboard's hover: Tab onto a scheme names it, Tab off names the chosen one again.
    FForm->activateWindow();
    // Focus changes reach the buttons only once the window is active, so the wait must succeed
    // before setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    Button(QStringLiteral("btnColorCombo8"))->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Title->text(), SchemeTitle(8));
    // Tab moves the focus from scheme 8 to scheme 9, and the title follows the focus.
    QTest::keyClick(Button(QStringLiteral("btnColorCombo8")), Qt::Key_Tab);
    EXPECT_EQ(Title->text(), SchemeTitle(9));
    // The picture swatch is still the chosen scheme, so leaving the schemes shows the bare
    // caption.
    Button(QStringLiteral("btnSection5"))->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Title->text(), QString::fromStdString(GetText("frmMain.Section4", "")));
    // Choosing another section while a scheme has the focus leaves that section's title.
    Button(QStringLiteral("btnColorCombo8"))->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(Button(QStringLiteral("btnSection5")), Qt::LeftButton);
    // Lets the section slide finish before the title is read.
    FinishSlide();
    EXPECT_EQ(Title->text(), QString::fromStdString(GetText("frmMain.Section5", "")));
}

TEST_F(WindowTest, UnreadablePictureKeepsTheStoredSchemeAndTellsTheUser)
{
    // Starts on preset 5 so that loading a picture is what moves the choice to COLORCOMBO_INDEX.
    Open("[Display]\nSectionIndex=4\nSectionSubIndex_4=5");
    // First a real scheme, so "unchanged" is not just "still black".
    const QString Good = FAppData.filePath(QStringLiteral("edges.png"));
    ASSERT_TRUE(EdgePicture().save(Good));
    // FNextPicture is the path the picture dialog hands back; an empty one stands for a cancelled
    // dialog.
    FNextPicture = Good;
    Button(QStringLiteral("btnOpenImage"))->click();
    const TAmbientConfig Before = Saved();
    ASSERT_NE(Before.ImageEdgeColors.AverageColor, 0u);
    ASSERT_EQ(Before.SectionSubIndex[4], COLORCOMBO_INDEX);
    // The left edge is red, which TColor holds as 0x0000FF.
    EXPECT_EQ(Before.ImageEdgeColors.LeftColors[7], TColor{0x0000FF});
    EXPECT_EQ(
        Button(QStringLiteral("btnColorComboCust"))->StateStyle(TButtonState::bsNormal).FillColor,
        Before.ImageEdgeColors.AverageColor);
    EXPECT_TRUE(FMessages.empty());
    // Kept apart from the saved copy so each failed load can be checked against both the file and
    // the live config.
    const TImageEdgeColors InMemory = FConfig->ImageEdgeColors; // with the file's name

    // Each entry is one way a load can fail: a PNG signature over garbage, an empty file, a text
    // file, and a file that never exists because Bytes is null.
    const struct {
        const char* Name;
        const char* Bytes;
    } Bad[] = {
        {"broken.png", "\x89PNG\r\n\x1a\n this is not a picture"},
        {"empty.jpg", ""},
        {"notes.txt", "plain text"},
        {"missing.bmp", nullptr},
    };
    for (const auto& B : Bad) {
        const QString Path = FAppData.filePath(QString::fromLatin1(B.Name));
        if (B.Bytes)
            std::ofstream(Path.toStdString(), std::ios::binary) << B.Bytes;
        FNextPicture = Path;
        FMessages.clear();
        Button(QStringLiteral("btnOpenImage"))->click();
        // Every failure must produce exactly one message, and neither the saved nor the in-memory
        // scheme may change.
        EXPECT_EQ(FMessages.size(), 1u) << B.Name;
        EXPECT_EQ(Saved().ImageEdgeColors, Before.ImageEdgeColors) << B.Name;
        EXPECT_EQ(FConfig->ImageEdgeColors, InMemory) << B.Name;
    }

    // Cancelling the dialog does nothing at all.
    FNextPicture.clear();
    FMessages.clear();
    // With the path cleared the click opens nothing, so no message may appear.
    Button(QStringLiteral("btnOpenImage"))->click();
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(WindowTest, TheEmptyPictureSwatchHintsHowToFillItUntilAPictureIsLoaded)
{
    // Language=1 selects English, which the tooltip text checked below relies on.
    Open("[Device]\nLanguage=1\n[Display]\nSectionIndex=4");
    TStyledButton* Swatch = Button(QStringLiteral("btnColorComboCust"));
    // The hint names the button beside it.
    EXPECT_TRUE(Swatch->toolTip().contains(Button(QStringLiteral("btnOpenImage"))->text()))
        << Swatch->toolTip().toStdString();
    // While no picture scheme is stored, the swatch shows a hint icon instead of a colour.
    EXPECT_FALSE(Swatch->icon().isNull());

    FNextPicture = FAppData.filePath(QStringLiteral("edges.png"));
    ASSERT_TRUE(EdgePicture().save(FNextPicture));
    Button(QStringLiteral("btnOpenImage"))->click();
    EXPECT_EQ(Swatch->toolTip(), QStringLiteral("Picture scheme"));
    EXPECT_TRUE(Swatch->icon().isNull()) << "the picture's colour shows, not the hint's icon";

    // Reopening with the saved scheme passed as EdgeColors shows that the hint depends on the
    // stored scheme, not on a load in this session.
    FForm.reset(); // a stored picture scheme needs no hint at the next start
    Open("[Device]\nLanguage=1\n[Display]\nSectionIndex=4\nEdgeColors=" +
         TImageEdgeColorsToString(Saved().ImageEdgeColors));
    EXPECT_TRUE(Button(QStringLiteral("btnColorComboCust"))->icon().isNull());
}
