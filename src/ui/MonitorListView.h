#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the screen section's monitor list shows. Decided without the toolkit.
struct TMonitorListView {
    bool Shown = false;               // the list is shown only unless there is one monitor
    std::vector<std::string> Entries; // "Monitor 1", ... in the current language
    int Selected = -1;                // the stored choice, the first entry when out of range

    friend bool operator==(const TMonitorListView&, const TMonitorListView&) = default;
};

// The list for Count monitors with Stored as the saved choice. With a single monitor the list
// is hidden and keeps whatever it held.
TMonitorListView MakeMonitorListView(std::size_t Count, int Stored);
