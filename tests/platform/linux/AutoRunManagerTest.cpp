/*
 * Drives the autostart manager against a fresh temporary folder per test and checks the exact
 * desktop entry text it writes and deletes. The tests call IsAutoRunEnabled first, then
 * SetStartWithSession, then SetParameters, the order a settings dialog uses. Switching on while
 * already on leaves the file alone, while setting parameters rewrites it with the current program
 * path. Further cases cover escaping, folders that cannot be written, the folder and program taken
 * from the environment, taking over an entry under an earlier name, and rejecting names that are
 * not plain file names.
 */
#include "platform/linux/AutoRunManager.h"

#include "base/ProgramPath.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Has a space, so even with no parameters the expected Exec value wraps it in double quotes.
const std::string PROGRAM = "/opt/halo vane/bin/halovane";

// The expected entry for a plain name has no Icon line, and Exec holds the already formatted value
// passed in.
std::string EntryFor(const std::string& Exec)
{
    return "[Desktop Entry]\nType=Application\nName=Halavane\nExec=" + Exec + "\nTerminal=false\n";
}

// Every name in Folder, so a left-over temporary file shows.
std::vector<std::string> Names(const fs::path& Folder)
{
    std::vector<std::string> names;
    // directory_iterator throws if Folder is missing, so this is only called once an entry has
    // been written.
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class AutoRunManager : public ::testing::Test {
protected:
    TTempFolder FTemp;
    // Relies on FTemp being declared first. Neither folder exists yet, so the manager has to
    // create both when it writes.
    fs::path FFolder = FTemp.Path() / "config" / "autostart"; // not there yet
    fs::path FEntry = FFolder / "Halavane.desktop";
};

TEST_F(AutoRunManager, TickingWritesTheEntryAndClearingDeletesIt)
{
    TAutoRunManager manager("Halavane", PROGRAM, FFolder);
    // Reports off while the folder is still missing.
    EXPECT_FALSE(manager.IsAutoRunEnabled());
    EXPECT_EQ(manager.EntryPath(), FEntry);

    // What the dialog does on a tick: switch on, then the parameters.
    manager.SetStartWithSession(true);
    // Switching on alone writes the entry with no parameters, so Exec is the quoted path by
    // itself.
    EXPECT_EQ(ReadText(FEntry), EntryFor("\"" + PROGRAM + "\""));
    manager.SetParameters("/silent");
    EXPECT_EQ(ReadText(FEntry), EntryFor("\"" + PROGRAM + "\" /silent"));
    EXPECT_TRUE(manager.IsAutoRunEnabled());
    // Exactly one name, so writing leaves no temporary file behind.
    EXPECT_EQ(Names(FFolder), std::vector<std::string>{"Halavane.desktop"});

    manager.SetStartWithSession(false);
    // Switching off deletes the file rather than emptying it.
    EXPECT_FALSE(fs::exists(FEntry));
    EXPECT_FALSE(manager.IsAutoRunEnabled());

    // Parameters while switched off are only remembered.
    manager.SetParameters("/other");
    EXPECT_FALSE(fs::exists(FEntry));
}

TEST_F(AutoRunManager, OpeningWithAnOldEntryRewritesItWithTheCurrentPath)
{
    fs::create_directories(FFolder);
    WriteText(FEntry, EntryFor("/old/place/halovane"));

    TAutoRunManager manager("Halavane", PROGRAM, FFolder);
    ASSERT_TRUE(manager.IsAutoRunEnabled());
    manager.SetStartWithSession(true); // the check box set from the state: no change
    // The old Exec stays because switching on while already on is no change; only the
    // SetParameters call rewrites it with the current path.
    EXPECT_EQ(ReadText(FEntry), EntryFor("/old/place/halovane"));
    manager.SetParameters("/silent");
    EXPECT_EQ(ReadText(FEntry), EntryFor("\"" + PROGRAM + "\" /silent"));
    EXPECT_EQ(Names(FFolder), std::vector<std::string>{"Halavane.desktop"});
}

TEST_F(AutoRunManager, PathWithQuotesAndDollarIsEscaped)
{
    TAutoRunManager manager("Halavane", R"(/home/u/"my" $apps/halovane)", FFolder);
    manager.IsAutoRunEnabled();
    manager.SetStartWithSession(true);
    manager.SetParameters("/silent");
    // The quote and the dollar each get a backslash, and the file's string escaping then doubles
    // it, giving two backslashes before each.
    EXPECT_EQ(ReadText(FEntry), EntryFor(R"("/home/u/\\"my\\" \\$apps/halovane" /silent)"));
}

TEST_F(AutoRunManager, UnwritableFolderFailsSilently)
{
    // The folder's parent is a file, so the folder cannot be made.
    WriteText(FTemp.Path() / "config", "not a folder");
    // Creating the folder fails because its parent is a file; the manager swallows that and keeps
    // reporting off.
    TAutoRunManager manager("Halavane", PROGRAM, FFolder);
    EXPECT_FALSE(manager.IsAutoRunEnabled());
    EXPECT_NO_THROW(manager.SetStartWithSession(true));
    EXPECT_NO_THROW(manager.SetParameters("/silent"));
    EXPECT_FALSE(manager.IsAutoRunEnabled());

    // An empty folder path, as when no autostart folder can be worked out, behaves the same way:
    // nothing is thrown and the state stays off.
    TAutoRunManager nowhere("Halavane", PROGRAM, fs::path());
    EXPECT_FALSE(nowhere.IsAutoRunEnabled());
    EXPECT_NO_THROW(nowhere.SetStartWithSession(true));
    EXPECT_FALSE(nowhere.IsAutoRunEnabled());
}

TEST_F(AutoRunManager, EnvironmentChoosesTheFolderAndTheRunningProgram)
{
    TEnvGuard xdg("XDG_CONFIG_HOME", FTemp.Path().string());
    // Given only a name, the manager takes the folder from XDG_CONFIG_HOME plus autostart and the
    // program from the running executable.
    TAutoRunManager manager("Halavane");
    ASSERT_EQ(manager.EntryPath(), FTemp.Path() / "autostart" / "Halavane.desktop");
    manager.IsAutoRunEnabled();
    manager.SetStartWithSession(true);
    manager.SetParameters("/silent");
    const std::string self = RunningProgramPath().string();
    // Searched for rather than compared whole because the test binary's path varies; with
    // parameters present the path is quoted regardless.
    EXPECT_NE(ReadText(manager.EntryPath()).find("Exec=\"" + self + "\" /silent\n"),
              std::string::npos);
}

TEST_F(AutoRunManager, DesktopIdEntryTakesOverTheEarlierVersionsEntry)
{
    // The id gives both the file name and the Icon line, the second field gives the Name line, and
    // the last field is the earlier entry's name, whose file is FEntry.
    const TAutostartIdentity identity{"io.example.App", "Halovane", "io.example.App", "Halavane"};
    const fs::path entry = FFolder / "io.example.App.desktop";
    fs::create_directories(FFolder);
    WriteText(FEntry, EntryFor("/old/place/halovane"));

    // The earlier entry means "on"; the dialog's rewrite puts the new one in its place.
    TAutoRunManager manager(identity, PROGRAM, FFolder);
    ASSERT_TRUE(manager.IsAutoRunEnabled());
    manager.SetStartWithSession(true);
    manager.SetParameters("/silent");
    // After the rewrite only the id-named entry is left; the earlier file is gone.
    EXPECT_EQ(Names(FFolder), std::vector<std::string>{"io.example.App.desktop"});
    EXPECT_EQ(ReadText(entry), "[Desktop Entry]\nType=Application\nName=Halovane\n"
                               "Icon=io.example.App\nExec=\"" +
                                   PROGRAM + "\" /silent\nTerminal=false\n");

    // Switching off removes both, so neither starts the program any more.
    WriteText(FEntry, EntryFor("/old/place/halovane"));
    // The earlier entry was written again just before, so switching off has to remove it as well
    // as the id-named one.
    manager.SetStartWithSession(false);
    EXPECT_TRUE(Names(FFolder).empty());
    EXPECT_FALSE(manager.IsAutoRunEnabled());
}

TEST(AutoRunManagerName, MustBeAPlainFileName)
{
    // Each name is empty, a dot entry, or holds a slash or a newline. All of them throw
    // std::invalid_argument, both as a plain name and as the earlier id of an identity.
    for (const char* name : {"", ".", "..", "a/b", "a\nb"}) {
        EXPECT_THROW(TAutoRunManager(name, PROGRAM, "/tmp"), std::invalid_argument) << name;
        if (*name != '\0') { // an empty earlier id means there is none
            EXPECT_THROW(TAutoRunManager(TAutostartIdentity{"ok", "ok", "", name}, PROGRAM, "/tmp"),
                         std::invalid_argument)
                << name;
        }
    }
}

} // namespace
