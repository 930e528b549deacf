#pragma once

#include "ports/AutoStart.h"

#include <filesystem>
#include <string>

// What an autostart entry is called: its file id (<Id>.desktop), the name and icon it shows,
// and the file id that earlier versions wrote (empty: none).
struct TAutostartIdentity {
    std::string Id;
    std::string Name;
    std::string Icon;
    std::string LegacyId;
};

// Starting with the session through the desktop's autostart folder: the entry
// <id>.desktop runs the quoted program path with the parameters. Enabled means the
// entry file exists; enabling writes it at once (temporary file renamed over it),
// disabling deletes it. An entry under the earlier id counts as this one: writing replaces it
// and disabling deletes it too. Failures are silent: the entry simply stays as it was.
class TAutoRunManager final : public IAutoStart {
public:
    // The entry Name (file id and shown name) for the running program in the user's
    // autostart folder.
    explicit TAutoRunManager(std::string Name);
    // The entry Name for Program in Folder (an empty folder stores nothing).
    TAutoRunManager(std::string Name, std::string Program, std::filesystem::path Folder);
    // The entry Identity for the running program in the user's autostart folder.
    explicit TAutoRunManager(TAutostartIdentity Identity);
    // The entry Identity for Program in Folder (an empty folder stores nothing).
    TAutoRunManager(TAutostartIdentity Identity, std::string Program, std::filesystem::path Folder);

    // Whether the entry file exists; also makes that the remembered state.
    bool IsAutoRunEnabled() override;
    // Stores Value and, when it differs from the remembered state, writes or deletes.
    void SetStartWithSession(bool Value) override;
    // Stores Parameters and, when they differ and the entry is on, rewrites the entry.
    void SetParameters(const std::string& Parameters) override;
    // Writes the entry when on, deletes it when off; gives up silently on any failure.
    void UpdateEntry() override;

    // The full path of the entry file; empty when there is no autostart folder.
    std::filesystem::path EntryPath() const;
    // The full path of the earlier versions' entry file; empty when there is none.
    std::filesystem::path LegacyEntryPath() const;

private:
    void WriteEntry() const;
    void DeleteEntry() const;

    std::string FAppName;
    std::string FShownName;
    std::string FIcon;
    std::string FLegacyName;
    std::string FAppPath;
    bool FStartWithSession = true;
    std::string FParameters;
    std::filesystem::path FFolder;
};
