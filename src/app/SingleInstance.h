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

// One running instance per user: the first start owns a local socket file in a folder only
// this user may enter, later starts find it answering and pass a message to its owner instead.
// A socket file left behind by a crash (nobody answers on it) is removed and taken over.
// Messages from another user's process are ignored. UI thread only; needs the application
// object.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // The private folder of the channel: "halovane" in $XDG_RUNTIME_DIR, or without a runtime
    // folder, in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
    static QString FolderForUser();
    // The channel's name for this user: the socket file's full path in FolderForUser().
    static QString NameForUser();

    // Nothing is claimed yet. Name is the socket file's full path.
    explicit TSingleInstance(QString Name = NameForUser(), QObject* Parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Makes the socket's folder (mode 0700, owned by this user) and starts listening: true for
    // the first instance, false when a live process answers on the name (or the channel
    // cannot be made; treated the same).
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
