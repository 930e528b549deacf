#pragma once

#include <QRect>
#include <QString>

#include "settings/Color.h"

class QLabel;
class QWidget;
class TStyledButton;

// A white (or coloured) label of the window's font at a fixed place; the text is the designed
// (Chinese) caption that the translation walk replaces.
QLabel* MakeLabel(QWidget* Parent, const QString& Name, const QString& Text, const QRect& Geometry,
                  int PixelSize, TColor Color = 0xFFFFFF, bool Bold = false);

// A styled button at a fixed place, with a name and a tag, in the window's font.
TStyledButton* MakeButton(QWidget* Parent, const QString& Name, int Tag, const QRect& Geometry,
                          int PixelSize = 19);

// Sets a widget's background to the window colour and its text to Color.
void PaintDark(QWidget* Widget, TColor TextColor = 0xFFFFFF);
