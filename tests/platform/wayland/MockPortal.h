#pragma once

#include <map>
#include <memory>
#include <set>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QVariantMap>

// How the mock desktop answers.
struct TMockPortalScenario {
    uint Version = 4;
    uint SourceTypes = 1 | 2;      // monitor, window
    uint CursorModes = 1 | 2;      // hidden, embedded
    uint PickerResponse = 0;       // what the user does in the picker: 0 share, 1 cancel, 2 failure
    std::set<QString> ValidTokens; // tokens restored without a picker
    bool RejectUnknownTokens = true; // an unknown token fails Start instead of showing the picker
    QString IssueToken = QStringLiteral("token-1"); // handed out by each granted Start
    bool SessionHandleAsString = true;              // as some portal versions send it
    uint NodeId = 0;
    QString PipeWireSocket;                  // OpenPipeWireRemote connects here
    int X = 0, Y = 0, Width = 0, Height = 0; // the stream's place (size 0: not given)
};

// A ScreenCast portal of our own on a private bus: answers each request with a Response signal
// sent before the method's reply (so a client that subscribes late misses it), hands out a
// connection to the private PipeWire, and counts what it was asked.
class TMockPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableSourceTypes READ AvailableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ AvailableCursorModes)

public:
    // Owns the portal's name on the bus at Address.
    explicit TMockPortal(const QString& Address);
    ~TMockPortal() override;

    TMockPortalScenario Scenario;
    int Pickers = 0;        // Starts that showed the picker
    int Starts = 0;         // Start calls
    int ClosedSessions = 0; // Session.Close calls
    QVariantMap LastSelect; // the options of the last SelectSources
    QString LastSession;

    uint version() const { return Scenario.Version; }
    uint AvailableSourceTypes() const { return Scenario.SourceTypes; }
    uint AvailableCursorModes() const { return Scenario.CursorModes; }

    // The desktop ends the last session (output unplugged, compositor stopping).
    void CloseSessionFromDesktop();

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& Options, const QDBusMessage& Message);
    QDBusObjectPath SelectSources(const QDBusObjectPath& Session, const QVariantMap& Options,
                                  const QDBusMessage& Message);
    QDBusObjectPath Start(const QDBusObjectPath& Session, const QString& ParentWindow,
                          const QVariantMap& Options, const QDBusMessage& Message);
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath& Session,
                                               const QVariantMap& Options);

private:
    QDBusObjectPath Respond(const QDBusMessage& Message, const QVariantMap& Options, uint Code,
                            const QVariantMap& Results);

    QString FName;
    QDBusConnection FBus;
    std::map<QString, std::unique_ptr<QObject>> FSessions;
    QString FPendingToken; // the restore token of the session being selected
};

// The Session object of one mock session.
class TMockSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit TMockSession(TMockPortal& Portal) : FPortal(Portal) {}
public slots:
    void Close() { ++FPortal.ClosedSessions; }

private:
    TMockPortal& FPortal;
};
