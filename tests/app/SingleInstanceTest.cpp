/*
 * Tests the single-instance guard: a TSingleInstance claims a Unix socket in a per-user folder, a
 * second claim on the same path fails while the owner lives, and TSingleInstance::Send delivers a
 * text message that the owner raises as MessageReceived. Each test works inside the fixture's
 * temporary folder. Raw POSIX sockets stand in for an owner that crashed and for one that still
 * listens. The cases cover the folder choice from XDG variables, tightening and refusing folders,
 * taking over stale files, and removing the socket file at destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/SingleInstance.h"
#include "support/TempFolder.h"

namespace {

// A socket file in a private folder of this test, so a running program is never disturbed.
class SingleInstance : public ::testing::Test {
protected:
    // Builds a path in the halovane folder under the temporary folder; a first Claim there makes
    // that folder.
    QString Name(const char* Tag) const
    {
        return QString::fromStdString(FTemp / "halovane") + u'/' + QString::fromLatin1(Tag);
    }

    TTempFolder FTemp;
};

// The permission bits of Path (-1 when it cannot be read).
int ModeOf(const std::string& Path)
{
    struct stat St {};
    // Keeps only the permission, setuid, setgid and sticky bits; lstat reports on a link itself,
    // not its target.
    return ::lstat(Path.c_str(), &St) == 0 ? static_cast<int>(St.st_mode & 07777) : -1;
}

// Leaves a socket file at Path as a crashed owner would: bound, listening, then closed
// without removing the file. With Listening, the socket stays open and listening instead.
int LeaveSocketFile(const QString& Path, bool Listening)
{
    // Returns -1 on any failure, 0 when the file is left with nothing listening, or the open
    // descriptor when Listening is set.
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    const QByteArray Bytes = QFile::encodeName(Path);
    // The path must fit in sun_path with a byte to spare; the zero-initialised A supplies the
    // terminating zero.
    std::copy(Bytes.begin(), Bytes.end(), A.sun_path);
    if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
        ::listen(Fd, 4) != 0)
        return -1;
    // The caller owns the returned descriptor and must close it.
    if (Listening)
        return Fd;
    ::close(Fd);
    return 0;
}

} // namespace

// Runtime exists and the third case's folder is never made, so only the first case may use
// XDG_RUNTIME_DIR; the others fall back to XDG_CACHE_HOME.
TEST_F(SingleInstance, TheSocketLivesInAPrivateFolderOfTheUser)
{
    const std::string Runtime = FTemp / "runtime";
    const std::string Cache = FTemp / "cache";
    ::mkdir(Runtime.c_str(), 0700);
    const struct {
        const char* Label;
        std::optional<std::string> RuntimeDir;
        std::string Folder;
    } Cases[] = {
        {"in the runtime folder", Runtime, Runtime + "/halovane"},
        {"no runtime folder: the cache folder", std::nullopt, Cache + "/halovane"},
        {"a runtime folder that does not exist", FTemp / "gone", Cache + "/halovane"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        // The guards live in the loop body, so each case sets its own environment.
        const TEnvGuard RuntimeEnv("XDG_RUNTIME_DIR", C.RuntimeDir);
        const TEnvGuard CacheEnv("XDG_CACHE_HOME", Cache);
        ASSERT_EQ(TSingleInstance::FolderForUser().toStdString(), C.Folder);
        EXPECT_EQ(TSingleInstance::NameForUser().toStdString(),
                  C.Folder + "/HalovaneLightControlPanel");
        {
            // The inner scope destroys Owner before the check below, so removal of the socket file
            // at the end can be seen.
            TSingleInstance Owner;
            ASSERT_TRUE(Owner.Claim());
            // Claim makes the folder private to the user.
            EXPECT_EQ(ModeOf(C.Folder), 0700);
            EXPECT_TRUE(QFileInfo(TSingleInstance::NameForUser()).exists());
        }
        EXPECT_FALSE(QFileInfo(TSingleInstance::NameForUser()).exists())
            << "a clean end removes the socket file";
    }
}

TEST_F(SingleInstance, FolderOpenToOthersIsTightenedAndAForeignOneRefused)
{
    const std::string Folder = FTemp / "halovane";
    // mkdir's mode is cut by the umask, so chmod follows to really open the folder to everyone.
    ASSERT_EQ(::mkdir(Folder.c_str(), 0777), 0);
    ::chmod(Folder.c_str(), 0777);
    TSingleInstance Owner(Name("open"));
    ASSERT_TRUE(Owner.Claim());
    // Claim tightens an over-open folder of its own rather than refusing it.
    EXPECT_EQ(ModeOf(Folder), 0700);

    // A link put in the folder's place (it could lead into someone else's folder).
    const std::string Elsewhere = FTemp / "elsewhere";
    ::mkdir(Elsewhere.c_str(), 0700);
    const std::string Link = FTemp / "linked";
    ASSERT_EQ(::symlink(Elsewhere.c_str(), Link.c_str()), 0);
    // The parent of this path is a symlink, so Claim must fail and create nothing in the link's
    // target.
    TSingleInstance Linked(QString::fromStdString(Link + "/name"));
    EXPECT_FALSE(Linked.Claim());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Elsewhere + "/name")));
}

TEST_F(SingleInstance, OnlyTheFirstClaimWinsAndNothingStaysBehind)
{
    const QString Path = Name("claim");
    // Held in a unique_ptr so reset can end the owner midway through the test.
    auto First = std::make_unique<TSingleInstance>(Path);
    TSingleInstance Second(Path);
    ASSERT_TRUE(First->Claim());
    EXPECT_FALSE(Second.Claim());
    EXPECT_TRUE(QFileInfo::exists(Path)) << "a losing claim leaves the owner's socket alone";
    First.reset();
    // Once the first owner is gone and its socket file removed, the same path can be claimed
    // again.
    EXPECT_TRUE(Second.Claim());
}

TEST_F(SingleInstance, SocketFileThatNobodyAnswersIsTakenOver)
{
    const QString Path = Name("stale");
    // The temporary instance claims and is destroyed at once, leaving only the 0700 folder for
    // LeaveSocketFile to bind in.
    ASSERT_TRUE(TSingleInstance(Name("folder")).Claim()); // makes the private folder
    ASSERT_EQ(LeaveSocketFile(Path, false), 0);
    ASSERT_TRUE(QFileInfo::exists(Path));

    TSingleInstance Owner(Path);
    ASSERT_TRUE(Owner.Claim()) << "the stale socket file must not block the start";
    QSignalSpy Received(&Owner, &TSingleInstance::MessageReceived);
    // A message that arrives shows the new owner really listens on the taken-over path; qWaitFor
    // runs the event loop for up to 3000 ms.
    EXPECT_TRUE(TSingleInstance::Send(Path, QString::fromLatin1(ACTIVATE_MESSAGE)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() == 1; }, 3000));
}

TEST_F(SingleInstance, LiveListenerIsNeverTakenOver)
{
    const QString Path = Name("live");
    ASSERT_TRUE(TSingleInstance(Name("folder")).Claim());
    const int Fd = LeaveSocketFile(Path, true);
    // Greater than 0 rules out both -1 and the 0 that stands for a closed socket.
    ASSERT_GT(Fd, 0);
    TSingleInstance Second(Path);
    EXPECT_FALSE(Second.Claim());
    // A refused claim must not delete a live listener's file.
    EXPECT_TRUE(QFileInfo::exists(Path));
    ::close(Fd);
}

TEST_F(SingleInstance, SecondStartsMessageReachesTheOwner)
{
    const QString Path = Name("send");
    TSingleInstance Owner(Path);
    ASSERT_TRUE(Owner.Claim());
    QSignalSpy Received(&Owner, &TSingleInstance::MessageReceived);

    // Two sends must give exactly two signals, neither merged nor dropped.
    EXPECT_TRUE(TSingleInstance::Send(Path, QString::fromLatin1(ACTIVATE_MESSAGE)));
    EXPECT_TRUE(TSingleInstance::Send(Path, QString::fromLatin1(ACTIVATE_MESSAGE)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() >= 2; }, 3000));
    ASSERT_EQ(Received.size(), 2);
    // ACTIVATE_MESSAGE must arrive as the text HALO_ACTIVATE.
    EXPECT_EQ(Received.at(0).at(0).toString(), QStringLiteral("HALO_ACTIVATE"));
}

TEST_F(SingleInstance, SendingWithoutAnOwnerFails)
{
    // Nothing is listening at this path, so Send must give up and return false.
    EXPECT_FALSE(TSingleInstance::Send(Name("nobody"), QStringLiteral("HALO_ACTIVATE"), 500));
}
