// The window tests that need a real window system: one private Xvfb for this program, so
// modality, exposure and mouse input go through the X server as in a real session. Built with
// a window manager, the windows also get frames and are placed by it.
#include <cstdio>
#include <exception>
#include <optional>

#include <QApplication>
#include <gtest/gtest.h>

#include "X11WindowTest.h"
#include "support/WindowManager.h"
#include "support/XvfbServer.h"

#ifndef HALOVANE_TEST_SCREEN_WIDTH
#define HALOVANE_TEST_SCREEN_WIDTH 1280
#define HALOVANE_TEST_SCREEN_HEIGHT 720
#endif

bool GHaveDisplay = false;
std::string GDisplay;
std::string GNoWindowManager = "built without a window manager";

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no server
    std::optional<TXvfbServer> X;
    std::optional<TWindowManager> Manager;
    try {
        X.emplace(TXvfbServer::Start(HALOVANE_TEST_SCREEN_WIDTH, HALOVANE_TEST_SCREEN_HEIGHT));
        qputenv("DISPLAY", X->Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
#ifdef HALOVANE_TEST_SCALE_FACTOR
        qputenv("QT_SCALE_FACTOR", HALOVANE_TEST_SCALE_FACTOR);
#endif
        GDisplay = X->Display();
        GHaveDisplay = true;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "no private X server (%s): the tests are skipped\n", E.what());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef HALOVANE_TEST_WINDOW_MANAGER
    if (GHaveDisplay) {
        try {
            Manager.emplace(TWindowManager::Start(GDisplay));
            GNoWindowManager.clear();
        } catch (const std::exception& E) {
            GNoWindowManager = E.what();
            std::fprintf(stderr, "no window manager (%s): its tests are skipped\n", E.what());
        }
    }
#endif
    int Result = 0;
    {
        QApplication App(argc, argv);
        Result = RUN_ALL_TESTS();
    }
    if (Manager)
        Manager->Stop();
    if (X)
        X->Stop();
    return Result;
}
