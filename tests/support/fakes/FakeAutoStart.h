#pragma once

#include <optional>
#include <string>

#include "ports/AutoStart.h"

// Starting with the session, with the real one's rules over an entry held in memory: Entry is the
// stored command line, absent when there is no entry.
class TFakeAutoStart final : public IAutoStart {
public:
    bool IsAutoRunEnabled() override
    {
        StartWithSession = Entry.has_value();
        return StartWithSession;
    }
    void SetStartWithSession(bool Value) override
    {
        if (Value == StartWithSession)
            return;
        StartWithSession = Value;
        UpdateEntry();
    }
    void SetParameters(const std::string& Value) override
    {
        if (Value == Parameters)
            return;
        Parameters = Value;
        if (StartWithSession)
            UpdateEntry();
    }
    void UpdateEntry() override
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
