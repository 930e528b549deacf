#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A message is one short line; anything longer is not ours and the connection is dropped.
constexpr qint64 MAX_MESSAGE_BYTES = 256;

// True when the peer of Socket runs as this process's user (always true where the platform
// cannot tell; there the name's file permissions keep other users out).
bool PeerIsThisUser(const QLocalSocket& Socket)
{
#ifdef Q_OS_LINUX
    ucred Cred{};
    socklen_t Len = sizeof Cred;
    const auto Fd = static_cast<int>(Socket.socketDescriptor());
    if (Fd < 0 || ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0)
        return false;
    return Cred.uid == ::getuid();
#else
    Q_UNUSED(Socket);
    return true;
#endif
}

} // namespace

QString TSingleInstance::NameForUser()
{
#ifdef Q_OS_UNIX
    const QString User = QString::number(::getuid());
#else
    const QString User = qEnvironmentVariable("USERNAME");
#endif
    return QString::fromLatin1(SINGLE_INSTANCE_BASE) + u'-' + User;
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
    auto Server = std::make_unique<QLocalServer>();
#ifdef Q_OS_LINUX
    Server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
#else
    Server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
    // No removeServer first: a name that is taken belongs to a live process.
    if (!Server->listen(FName))
        return false;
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
#ifdef Q_OS_LINUX
    Socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
#endif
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
