#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One shortcut as the portal takes it: (sa{sv}).
struct TMockShortcut {
    QString Id;
    QVariantMap Props;
};
Q_DECLARE_METATYPE(TMockShortcut)

// A GlobalShortcuts portal of our own on a private bus: binds what it is asked (or refuses, as
// a user saying no would), counts what it was asked, and presses shortcuts on request. Lives on
// a thread of its own (TMockShortcutsThread), since the client asks its first question blocking.
class TMockShortcuts final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit TMockShortcuts(const QString& Address);
    ~TMockShortcuts() override;

    std::atomic<uint> BindResponse = 0; // 0 bound, 1 the user declined, 2 failed
    std::atomic<int> Binds = 0;
    std::atomic<int> ClosedSessions = 0;
    // The trigger and description of the last binding.
    QString LastTrigger() const;
    QString LastDescription() const;

    uint version() const { return 1; }
    // The user presses shortcut Id of the last session (from any thread).
    void Press(const QString& Id);

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& Options, const QDBusMessage& Message);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& Session,
                                  const QList<TMockShortcut>& Shortcuts, const QString& Parent,
                                  const QVariantMap& Options, const QDBusMessage& Message);

private:
    mutable std::mutex FLock;
    QString FLastTrigger;
    QString FLastDescription;
    QString FSession;
    QString FName;
    QDBusConnection FBus;
    QObject FSessionObject;
};

// Runs a TMockShortcuts on a thread of its own for as long as it lives.
class TMockShortcutsThread {
public:
    explicit TMockShortcutsThread(const QString& Address);
    ~TMockShortcutsThread();
    TMockShortcuts& operator*() { return *FMock; }
    TMockShortcuts* operator->() { return FMock; }

private:
    std::unique_ptr<class QThread> FThread;
    std::unique_ptr<QObject> FContext; // lives on the thread: calls to it run there
    TMockShortcuts* FMock = nullptr;
};

// The Session object of the mock's sessions.
class TMockShortcutSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit TMockShortcutSession(TMockShortcuts& Portal) : FPortal(Portal) {}
public slots:
    void Close() { ++FPortal.ClosedSessions; }

private:
    TMockShortcuts& FPortal;
};
