#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message is one short line; anything longer is not ours and the connection is dropped.
constexpr qint64 MAX_MESSAGE_BYTES = 256;
// How long a claim waits for an answer on a socket file that is already there.
constexpr int PROBE_TIMEOUT_MS = 1000;
// The folder's name in the runtime or cache folder.
constexpr const char* FOLDER_NAME = "halovane";

// True when the peer of Socket runs as this process's user.
bool PeerIsThisUser(const QLocalSocket& Socket)
{
    ucred Cred{};
    socklen_t Len = sizeof Cred;
    const auto Fd = static_cast<int>(Socket.socketDescriptor());
    if (Fd < 0 || ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0)
        return false;
    return Cred.uid == ::getuid();
}

// Folder exists as a real folder of this user that nobody else may enter (made with mode
// 0700 when missing, tightened to 0700 when it is ours but open to others).
bool EnsurePrivateFolder(const QString& Folder)
{
    const QByteArray Path = QFile::encodeName(Folder);
    const QString Parent = QFileInfo(Folder).absolutePath();
    if (!QDir().mkpath(Parent))
        return false;
    if (::mkdir(Path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat St {};
    if (::lstat(Path.constData(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::getuid())
        return false;
    if ((St.st_mode & 07777) != 0700 && ::chmod(Path.constData(), 0700) != 0)
        return false;
    return true;
}

// Serialises claims of one name among this user's starts, so that two starts never both take
// a stale socket file for their own. Released when the object goes.
class TClaimLock {
public:
    explicit TClaimLock(const QString& Name)
        : FFd(::open(QFile::encodeName(Name + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        while (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TClaimLock()
    {
        if (FFd >= 0)
            ::close(FFd); // also releases the lock
    }
    TClaimLock(const TClaimLock&) = delete;
    TClaimLock& operator=(const TClaimLock&) = delete;
    bool Held() const { return FFd >= 0; }

private:
    int FFd;
};

// Whether a process answers on the socket file Name. Only a refused connection (the file
// is left over from a process that is gone, or is no socket at all) counts as no answer; a
// busy listener that does not accept in time counts as alive.
bool SomebodyAnswers(const QString& Name)
{
    QLocalSocket Probe;
    Probe.connectToServer(Name);
    if (Probe.waitForConnected(PROBE_TIMEOUT_MS)) {
        Probe.abort();
        return true;
    }
    return Probe.error() != QLocalSocket::ConnectionRefusedError &&
           Probe.error() != QLocalSocket::ServerNotFoundError;
}

} // namespace

QString TSingleInstance::FolderForUser()
{
    QString Base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(Base) || !QFileInfo(Base).isDir()) {
        Base = qEnvironmentVariable("XDG_CACHE_HOME");
        if (!QDir::isAbsolutePath(Base))
            Base = QDir::homePath() + QStringLiteral("/.cache");
    }
    return QDir::cleanPath(Base + u'/' + QString::fromLatin1(FOLDER_NAME));
}

QString TSingleInstance::NameForUser()
{
    return FolderForUser() + u'/' + QString::fromLatin1(SINGLE_INSTANCE_BASE);
}

TSingleInstance::TSingleInstance(QString Name, QObject* Parent)
    : QObject(Parent), FName(std::move(Name))
{
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
    if (FServer)
        return true;
    if (!EnsurePrivateFolder(QFileInfo(FName).absolutePath()))
        return false;
    const TClaimLock Lock(FName);
    if (!Lock.Held())
        return false;
    // The folder keeps other users out, so the socket needs no options of its own (those make
    // Qt put the socket in place by renaming, which would replace a live owner's file).
    auto Server = std::make_unique<QLocalServer>();
    if (!Server->listen(FName)) {
        if (Server->serverError() != QAbstractSocket::AddressInUseError || SomebodyAnswers(FName))
            return false;
        // Left behind by a crash: nobody listens any more.
        QLocalServer::removeServer(FName);
        if (!Server->listen(FName))
            return false;
    }
    connect(Server.get(), &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    FServer = std::move(Server);
    return true;
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
        connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*Socket)) {
            Socket->abort();
            continue;
        }
        connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { ReadLines(Socket); });
        ReadLines(Socket);
    }
}

void TSingleInstance::ReadLines(QLocalSocket* Socket)
{
    while (Socket->canReadLine()) {
        const QByteArray Line = Socket->readLine(MAX_MESSAGE_BYTES + 1).trimmed();
        if (!Line.isEmpty())
            emit MessageReceived(QString::fromUtf8(Line));
    }
    if (Socket->bytesAvailable() > MAX_MESSAGE_BYTES)
        Socket->abort();
}

bool TSingleInstance::Send(const QString& Name, const QString& Message, int TimeoutMs)
{
    QLocalSocket Socket;
    Socket.connectToServer(Name);
    if (!Socket.waitForConnected(TimeoutMs))
        return false;
    Socket.write(Message.toUtf8() + '\n');
    const bool Written = Socket.waitForBytesWritten(TimeoutMs);
    Socket.disconnectFromServer();
    if (Socket.state() != QLocalSocket::UnconnectedState)
        Socket.waitForDisconnected(TimeoutMs);
    return Written;
}
