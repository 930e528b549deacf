#pragma once

#include <array>

#include <QString>

#include "ui/SectionPage.h"

// The colour schemes section: 24 preset schemes and the scheme taken from the user's picture.
// The window title names the chosen scheme, or the one under the mouse or with the focus.
class TSchemesSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int SCHEME_COUNT = 24;

    // The scheme buttons' hints are in the language current now.
    TSchemesSection(TSectionContext Context, QWidget* Body);

    // The stored scheme marked and applied.
    void ShowChoice() override;
    // The section's title with the chosen scheme's name.
    QString Caption() const override;
    // The page's texts and the image scheme button's hint in the current language.
    void Retranslate() override;
    // Loads Path as the image scheme and applies it; on failure the stored scheme stays and
    // the user is told. True when the picture was read.
    bool LoadImageScheme(const QString& Path);

private:
    // The title with scheme Shown's name (1..24), or the bare title for any other number.
    QString CaptionFor(int Shown) const;
    void SchemeClick(int Index);
    void OpenImageClick();
    // Paints the image scheme button with the stored image scheme's average colour; while no
    // picture has been loaded it shows the picture icon and a hint on how to load one.
    void PaintImageSchemeButton();

    std::array<TStyledButton*, SCHEME_COUNT> FSchemeButtons{};
    TStyledButton* btnColorComboCust = nullptr;
};
