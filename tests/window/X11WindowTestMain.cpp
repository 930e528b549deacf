// The window tests that need a real window system: one private Xvfb for this program, so
// modality, exposure and mouse input go through the X server as in a real session.
#include <cstdio>
#include <exception>
#include <optional>

#include <QApplication>
#include <gtest/gtest.h>

#include "X11WindowTest.h"
#include "support/XvfbServer.h"

bool GHaveDisplay = false;
std::string GDisplay;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no server
    std::optional<TXvfbServer> X;
    try {
        X.emplace(TXvfbServer::Start(1280, 720));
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
    int Result = 0;
    {
        QApplication App(argc, argv);
        Result = RUN_ALL_TESTS();
    }
    if (X)
        X->Stop();
    return Result;
}
