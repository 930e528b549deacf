/*
 * Draws the scrolling rainbow of a TColorFlow in a widget. The QTimer calls DoTimer, which steps
 * the flow, rebuilds the off-screen image and asks for a repaint; paintEvent only copies that
 * image. resizeEvent recreates the image at the widget's size, so nothing is drawn before the
 * first resize. The timer runs only while the bar is visible and FAnimate is set: showEvent and
 * hideEvent start and stop it, and Start and Stop set FAnimate.
 */
#include "ui/ColorFlowBar.h"

#include <algorithm>
#include <cstring>

#include <QPainter>
#include <QResizeEvent>

#include "ui/QtColor.h"

TColorFlowBar::TColorFlowBar(QWidget* Parent) : QWidget(Parent)
{
    // The image covers every pixel of the widget, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(width(), DEFAULT_HEIGHT);
    FTimer.setInterval(TIMER_INTERVAL_MS);
    connect(&FTimer, &QTimer::timeout, this, &TColorFlowBar::DoTimer);
}

void TColorFlowBar::Start()
{
    FAnimate = true;
    // A bar that is not shown yet starts its timer later, in showEvent.
    if (isVisible())
        FTimer.start();
}

void TColorFlowBar::Stop()
{
    FAnimate = false;
    FTimer.stop();
}

void TColorFlowBar::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FAnimate)
        FTimer.start();
}

void TColorFlowBar::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    FTimer.stop();
}

void TColorFlowBar::SetDirection(TFlowDirection Value)
{
    if (!FFlow.SetDirection(Value))
        return;
    UpdateBuffer();
    update();
}

void TColorFlowBar::DoTimer()
{
    FFlow.Step();
    UpdateBuffer();
    update();
}

QSize TColorFlowBar::sizeHint() const
{
    return QSize(TColorFlow::RAINBOW_SIZE, DEFAULT_HEIGHT);
}

void TColorFlowBar::paintEvent(QPaintEvent*)
{
    if (FBuffer.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, FBuffer);
}

void TColorFlowBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Taking at least 1 means a zero-sized widget still gets a 1 x 1 image instead of a null one.
    FBuffer = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    FBuffer.fill(Qt::black);
    UpdateBuffer();
}

void TColorFlowBar::UpdateBuffer()
{
    if (FBuffer.isNull() || FBuffer.width() == 0 || FBuffer.height() == 0)
        return;
    // Fill the first row column by column from the rainbow strip, then copy it down.
    const int w = FBuffer.width();
    // Format_RGB32 keeps each pixel as one 32-bit QRgb, so a scan line is written as a QRgb array;
    // a 360-wide row is copied as 1440 bytes.
    auto* first = reinterpret_cast<QRgb*>(FBuffer.scanLine(0));
    for (int i = 0; i < w; ++i)
        first[i] = ToQRgb(FFlow.ColumnColor(i, w));
    const auto bytes = static_cast<std::size_t>(w) * sizeof(QRgb);
    for (int y = 1; y < FBuffer.height(); ++y)
        std::memcpy(FBuffer.scanLine(y), first, bytes);
}
