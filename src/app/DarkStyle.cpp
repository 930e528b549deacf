/*
 * Gives the whole application the Fusion style and a dark palette. Window and alternate rows share
 * the darkest colour, inputs and tooltips a slightly lighter base, and buttons a lighter one
 * still. Text is white throughout, and one blue serves both highlights and links. Disabled window
 * text, text and button text turn the same mid grey as placeholder text.
 */
#include "app/DarkStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void ApplyDarkStyle(QApplication& App)
{
    App.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor Window(0x19, 0x1A, 0x2F);
    const QColor Base(0x22, 0x24, 0x3D);
    const QColor Button(0x2A, 0x2C, 0x48);
    const QColor Highlight(0x00, 0x78, 0xD4);
    QPalette P;
    P.setColor(QPalette::Window, Window);
    P.setColor(QPalette::WindowText, Qt::white);
    P.setColor(QPalette::Base, Base);
    P.setColor(QPalette::AlternateBase, Window);
    P.setColor(QPalette::ToolTipBase, Base);
    P.setColor(QPalette::ToolTipText, Qt::white);
    P.setColor(QPalette::Text, Qt::white);
    P.setColor(QPalette::Button, Button);
    P.setColor(QPalette::ButtonText, Qt::white);
    P.setColor(QPalette::BrightText, Qt::red);
    P.setColor(QPalette::Link, Highlight);
    P.setColor(QPalette::Highlight, Highlight);
    P.setColor(QPalette::HighlightedText, Qt::white);
    P.setColor(QPalette::PlaceholderText, QColor(0x89, 0x89, 0x89));
    for (auto Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        P.setColor(QPalette::Disabled, Role, QColor(0x89, 0x89, 0x89));
    App.setPalette(P);
}
