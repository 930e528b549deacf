/*
 * Base of every section page: places the page in its column of the sliding body and hands derived
 * pages the shared settings, session, dialogs and save function. Shown, Caption and
 * StoreShownChoice all key off the section's number, and FocusChoice marks one of a row of choice
 * buttons.
 */
#include "ui/SectionPage.h"

#include <string>

#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "ui/MainLayout.h"
#include "ui/StyledButton.h"
#include "ui/WindowTexts.h"

TSectionPage::TSectionPage(TSection Section, TSectionContext Context, QWidget* Body)
    : QWidget(Body), FSection(Section), FContext(std::move(Context))
{
    // Section n's page sits at x = (n - 1) × PANEL_WIDTH, so section 3 starts two panel widths to
    // the right.
    setGeometry((SectionNumber(Section) - 1) * MainLayout::PANEL_WIDTH, 0, MainLayout::PANEL_WIDTH,
                MainLayout::BODY_HEIGHT);
}

bool TSectionPage::Shown() const noexcept
{
    // Compares the stored index rather than visibility, which is why this is already true while
    // the body is still sliding.
    return FContext.Config.SectionIndex == SectionNumber(FSection);
}

QString TSectionPage::Caption() const
{
    const auto Number = static_cast<std::size_t>(SectionNumber(FSection));
    return TableText("frmMain.Section" + std::to_string(Number), arrSesionCaption[Number]);
}

void TSectionPage::Retranslate()
{
    TranslateWindowPart(this);
}

bool TSectionPage::StoreShownChoice(int Choice) const
{
    const int Shown = FContext.Config.SectionIndex;
    // For a stored index outside 0..6, Choice is dropped and false is returned.
    if (Shown < 0 || Shown > 6)
        return false;
    FContext.Config.SectionSubIndex[static_cast<std::size_t>(Shown)] = Choice;
    return true;
}

void TSectionPage::FocusChoice(std::span<TStyledButton* const> Buttons, int Index)
{
    // The selected look marks the choice even while the focus is elsewhere.
    for (std::size_t n = 0; n < Buttons.size(); ++n)
        Buttons[n]->SetSelected(static_cast<int>(n) + 1 == Index);
    // With an out-of-range Index, every button loses the selected look and none takes the focus.
    if (Index >= 1 && Index <= static_cast<int>(Buttons.size()))
        Buttons[static_cast<std::size_t>(Index - 1)]->setFocus();
}
