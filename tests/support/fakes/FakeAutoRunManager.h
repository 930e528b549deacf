#pragma once

#include <optional>
#include <string>

#include "ports/AutoRun.h"

// An autostart manager with the real one's rules over an entry held in memory: Entry is the
// stored command line, absent when there is no entry.
class TFakeAutoRunManager final : public IAutoRunManager {
public:
    bool IsAutoRunEnabled() override
    {
        StartWithSession = Entry.has_value();
        return StartWithSession;
    }
    void SetStartWithWindows(bool AValue) override
    {
        if (AValue == StartWithSession)
            return;
        StartWithSession = AValue;
        UpdateRegistry();
    }
    void SetParameters(const std::string& AParameters) override
    {
        if (AParameters == Parameters)
            return;
        Parameters = AParameters;
        if (StartWithSession)
            UpdateRegistry();
    }
    void UpdateRegistry() override
    {
        if (StartWithSession)
            Entry = Parameters.empty() ? Path : "\"" + Path + "\" " + Parameters;
        else
            Entry.reset();
    }

    std::string Path = "/opt/halovane/halovane";
    std::optional<std::string> Entry;
    bool StartWithSession = true;
    std::string Parameters;
};
