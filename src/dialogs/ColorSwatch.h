#pragma once

#include <QFrame>

#include "settings/Color.h"

// A small coloured panel that reports clicks; the settings dialog's indicator colours.
class TColorSwatch : public QFrame {
    Q_OBJECT

public:
    TColorSwatch(TColor Color, int Tag, QWidget* Parent = nullptr);

    int Tag() const noexcept { return FTag; }
    // A raised 2-pixel bevel for the chosen swatch, no bevel otherwise.
    void SetChosen(bool Chosen);
    bool Chosen() const noexcept { return FChosen; }

signals:
    // The swatch was clicked with the left button.
    void Clicked(int Tag);

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    int FTag;
    bool FChosen = false;
};
