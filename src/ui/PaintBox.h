#pragma once

#include <functional>

#include <QWidget>

class QPainter;

// An opaque drawing surface whose picture comes from a handler (the spectrum view).
class TPaintBox : public QWidget {
    Q_OBJECT

public:
    // Paints the whole client rectangle; called from every paint event.
    using TPaintHandler = std::function<void(QPainter& Canvas, const QRect& ClientRect)>;

    explicit TPaintBox(QWidget* Parent = nullptr);

    // The handler that draws the box; without one the box shows the window colour.
    void SetOnPaint(TPaintHandler Handler) { FOnPaint = std::move(Handler); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TPaintHandler FOnPaint;
};
