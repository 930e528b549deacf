#pragma once

#include <QWidget>

#include "settings/Color.h"

// A dotted rectangle drawn along the control's edge (the hint panel's frame).
class TShape : public QWidget {
    Q_OBJECT

public:
    explicit TShape(QWidget* Parent = nullptr);

    // Colour of the dotted line.
    void SetPenColor(TColor Color);
    TColor PenColor() const noexcept { return FPenColor; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FPenColor = 0x804000;
};
