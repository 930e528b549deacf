/*
 * Checks that WebPageUrl joins host, path and a lang query over https, and returns empty without a
 * host.
 */
#include <gtest/gtest.h>

#include "dialogs/WebAddress.h"

TEST(WebAddress, TutorialPageCarriesTheLanguageAndNeedsAHost)
{
    EXPECT_EQ(WebPageUrl("pages.example", "/tutorialvideo.html", "zh-CN"),
              "https://pages.example/tutorialvideo.html?lang=zh-CN");
    EXPECT_EQ(WebPageUrl("", "/tutorialvideo.html", "en"), "");
}
