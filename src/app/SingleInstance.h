#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The base name of the per-user single-instance channel.
inline constexpr const char* SINGLE_INSTANCE_BASE = "HalovaneLightControlPanel";
// What a second start sends to the running instance.
inline constexpr const char* ACTIVATE_MESSAGE = "HALO_ACTIVATE";

// One running instance per user: the first start owns a local socket named after the user,
// later starts find it taken and pass a message to its owner instead. On Linux the socket lives
// in the abstract namespace, so it vanishes with its process (nothing stale after a crash) and
// a second listener fails atomically. Messages from another user's process are ignored.
// UI thread only; needs the application object.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // The channel's name for this user: the base name, a hyphen and the user id.
    static QString NameForUser();

    // Nothing is claimed yet.
    explicit TSingleInstance(QString Name = NameForUser(), QObject* Parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Starts listening under the name: true for the first instance, false when another
    // process holds the name (or the channel cannot be made; treated the same).
    bool Claim();
    // Sends Message (one line) to the instance holding Name; true when it was delivered to
    // the socket within TimeoutMs.
    static bool Send(const QString& Name, const QString& Message, int TimeoutMs = 2000);

signals:
    // A line sent by another start of the program (of this user).
    void MessageReceived(const QString& Message);

private:
    void Accept();
    void ReadLines(QLocalSocket* Socket);

    QString FName;
    std::unique_ptr<QLocalServer> FServer;
};
