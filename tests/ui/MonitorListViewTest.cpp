// What the monitor list shows for the monitors there are and the stored choice.
#include <gtest/gtest.h>

#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "ui/MonitorListView.h"

TEST(MonitorListView, ShownOnlyUnlessThereIsOneMonitorWithTheStoredChoiceInRange)
{
    const struct {
        std::size_t Count;
        int Stored;
        TMonitorListView Expected;
    } Cases[] = {
        {1, 0, {false, {}, -1}},
        {2, 1, {true, {"显示器 1", "显示器 2"}, 1}},
        {2, 5, {true, {"显示器 1", "显示器 2"}, 0}}, // out of range: the first
        {3, -1, {true, {"显示器 1", "显示器 2", "显示器 3"}, 0}},
        {0, 0, {true, {}, -1}}, // no monitor known: an empty list
    };
    for (const auto& C : Cases)
        EXPECT_EQ(MakeMonitorListView(C.Count, C.Stored), C.Expected)
            << C.Count << " monitors, stored " << C.Stored;
}

TEST(MonitorListView, EntriesAreInTheCurrentLanguage)
{
    TAmbientConfig Scratch("unused.ini");
    ApplyLanguage(TLanguageType::ltEN, Scratch);
    const TMonitorListView View = MakeMonitorListView(2, 0);
    ApplyLanguage(TLanguageType::ltZH, Scratch);
    EXPECT_EQ(View.Entries, (std::vector<std::string>{"Monitor 1", "Monitor 2"}));
}
