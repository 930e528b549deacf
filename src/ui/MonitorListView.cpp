/*
 * Builds the monitor list's view from the monitor count and saved choice, one translated entry per
 * monitor.
 */
#include "ui/MonitorListView.h"

#include "i18n/Language.h"

TMonitorListView MakeMonitorListView(std::size_t Count, int Stored)
{
    TMonitorListView View;
    View.Shown = Count != 1;
    if (!View.Shown)
        return View;
    const std::string Format = GetText("Msg.Monitor", "显示器 %d");
    for (std::size_t k = 1; k <= Count; ++k) {
        const std::string Number = std::to_string(k);
        std::string Entry = Format;
        // Each %d becomes the number, and the search resumes after the inserted digits, so a
        // number is never scanned again.
        for (std::size_t At = Entry.find("%d"); At != std::string::npos;
             At = Entry.find("%d", At + Number.size()))
            Entry.replace(At, 2, Number);
        View.Entries.push_back(std::move(Entry));
    }
    // With zero monitors the list is shown but empty, and Selected stays -1.
    if (!View.Entries.empty())
        View.Selected = Stored >= 0 && Stored < static_cast<int>(Count) ? Stored : 0;
    return View;
}
