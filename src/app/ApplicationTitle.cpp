/*
 * Builds the caption for message boxes: the product name, with the web host added when the build
 * defines one.
 */
#include "app/ApplicationTitle.h"

#ifndef HALOVANE_WEB_HOST
#define HALOVANE_WEB_HOST ""
#endif

QString ApplicationTitle()
{
    const QString Host = QStringLiteral(HALOVANE_WEB_HOST);
    return Host.isEmpty() ? QStringLiteral("Halovane") : QStringLiteral("Halovane - ") + Host;
}
