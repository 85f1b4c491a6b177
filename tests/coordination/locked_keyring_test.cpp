// The live check on a locked keyring, in a D-Bus session and keyring of its own (the collection is
// locked, which no other test may see): the agent's credential reads as unreachable, no prompt
// is ever asked for, and the main thread keeps running.
#include "coordination/supervision/workspace_coordinator_observation.h"
#include "observation_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QTimer>

namespace locked_keyring_test {

using namespace observation_fixture;
using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

const QString secrets = QStringLiteral("org.freedesktop.secrets");
const QString secretPath = QStringLiteral("/org/freedesktop/secrets");
const QString secretService = QStringLiteral("org.freedesktop.Secret.Service");

// Stands in for the keyring's prompters on this session bus and counts every call to them:
// a keyring asked to unlock a collection would call one of them to ask the person.
class Prompters final : public QDBusVirtualObject
{
public:
    int calls = 0;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++calls;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, "no prompts here"));
        return true;
    }
};

// The relay's world, with this session's prompters stood in for.
class LockedKeyring : public LiveCheckFixture
{
protected:
    void SetUp() override
    {
        LiveCheckFixture::SetUp();
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (const char *name :
             {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"})
            ASSERT_TRUE(bus.registerService(QString::fromLatin1(name)));
        ASSERT_TRUE(bus.registerVirtualObject("/", &prompters, QDBusConnection::SubPath));
    }

    void TearDown() override
    {
        QDBusConnection::sessionBus().unregisterObject("/", QDBusConnection::UnregisterTree);
        LiveCheckFixture::TearDown();
    }

    // Locks the keyring's default collection; locking asks nobody.
    static bool lockDefaultCollection()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage alias
            = QDBusMessage::createMethodCall(secrets, secretPath, secretService, "ReadAlias");
        alias << QStringLiteral("default");
        const QDBusReply<QDBusObjectPath> collection = bus.call(alias);
        if (!collection.isValid() || collection.value().path() == u"/")
            return false;
        QDBusMessage lock
            = QDBusMessage::createMethodCall(secrets, secretPath, secretService, "Lock");
        lock << QVariant::fromValue(QList<QDBusObjectPath> {collection.value()});
        const QDBusMessage locked = bus.call(lock);
        return locked.type() == QDBusMessage::ReplyMessage;
    }

    Prompters prompters;
};

} // namespace

TEST_F(LockedKeyring, TheLiveCheckNeverPromptsAndFindsTheCredentialUnreachable)
{
    // Unlocked, the credential is there.
    serverNote("n0", "codex-7");
    TestSupport::processEventsFor(100ms);
    for (const QJsonObject &check : liveChecks())
        EXPECT_FALSE(check.value("payload").toObject().value("text").toString().contains(
            "cannot reach its credentials"));
    const qsizetype before = liveChecks().size();

    ASSERT_TRUE(lockDefaultCollection());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);

    serverNote("n1", "codex-7");

    ASSERT_TRUE(waitUntil([&] { return liveChecks().size() == before + 1; }));
    EXPECT_GT(ticks, 0) << "the main thread kept running";
    EXPECT_EQ(prompters.calls, 0) << "nobody was asked to unlock the keyring";
    const QJsonArray findings
        = liveChecks().last().value("payload").toObject().value("findings").toArray();
    EXPECT_TRUE(findings.contains(QJsonObject {
        {"code", "credential_unreachable"}, {"agent_id", "codex-7"}, {"subject", "Codex"}}));
}

} // namespace locked_keyring_test
