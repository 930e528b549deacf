#pragma once

#include <array>
#include <memory>

#include "ui/SectionPage.h"

class QPainter;
class TPaintBox;
class TVisualizer;

// The music section: the spectrum view with its drawing modes and the music mode buttons.
class TMusicSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int MODE_COUNT = 8;

    // Restores the stored drawing mode of the spectrum view.
    TMusicSection(TSectionContext Context, QWidget* Body);
    ~TMusicSection() override;

    // 100 ms frames, the chosen mode's button shown down.
    void ShowChoice() override;
    // The page's texts and the mode buttons' names in the current language.
    void Retranslate() override;
    // Paints the spectrum view again with the analyser's latest levels.
    void RepaintSpectrum();

private:
    void ModeClick(int Mode);
    void StepDrawingMode(bool Forward);
    void PaintSpectrum(QPainter& Canvas, const QRect& ClientRect);

    std::unique_ptr<TVisualizer> FVisualizer;
    TPaintBox* pbSpectrum = nullptr;
    std::array<TStyledButton*, MODE_COUNT> FModeButtons{};
};
