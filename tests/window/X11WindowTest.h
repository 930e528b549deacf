#pragma once

#include <string>

#include <QApplication>
#include <QTest>

#include "WindowFixture.h"

// Whether the program's private X server runs (set by its main before any test).
extern bool GHaveDisplay;
// That server's display name, when it runs.
extern std::string GDisplay;
// Why no window manager runs on that server; empty when one does.
extern std::string GNoWindowManager;

// Presses Tab until Target has the focus, at most Presses times; whether it got there.
inline bool TabTo(const QWidget* Target, int Presses = 30)
{
    for (int i = 0; i < Presses && QApplication::focusWidget() != Target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == Target;
}

// The main window as a real X window on the private server.
class X11WindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (!GHaveDisplay)
            GTEST_SKIP() << "no private X server";
        WindowTest::SetUp();
    }
};

// The same under a window manager, which frames and places the windows.
class X11FramedWindowTest : public X11WindowTest {
protected:
    void SetUp() override
    {
        if (GHaveDisplay && !GNoWindowManager.empty())
            GTEST_SKIP() << "no window manager: " << GNoWindowManager;
        X11WindowTest::SetUp();
    }
};
