/*
 * Holds the rules in a map by scope and mirrors that map to one JSON file. The constructor loads
 * the file, and from then on the map is what counts: a save writes the whole map, never a part. An
 * edit changes the map, emits rulesChanged, then saves, so listeners already read the new rules
 * while the file may still be the old one. Run counts take the same path but save through a
 * cancellable wait. The map never keeps an empty list, which lets an empty map mean that no rule
 * is left.
 */
#include "rooms/supervision/room_rules_store.h"

#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "rooms/rooms_logging.h"
#include "tallowin_kit/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

using RoomBoardRules::RoomRule;

// decode accepts this number alone, so raising it makes existing files count as unreadable unless
// decode also learns to read the old form.
constexpr int schemaVersion = 1;
constexpr TallowinKit::Milliseconds delayedSave {2000};

const QString schemaKey = QStringLiteral("schemaVersion");
const QString rulesKey = QStringLiteral("rulesByScope");

struct Loaded
{
    QMap<QString, QList<RoomRule>> rulesByScope;
    bool unreadable = false; // the file is there but does not read as a whole
};

Loaded decode(const QByteArray &bytes)
{
    Loaded loaded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(schemaKey);
    const QJsonValue scopes = root.value(rulesKey);
    // A version with a fraction is refused: for 1.5 toInteger gives 0, and 1.5 is not 0. A version
    // written as 1.0 passes as 1.
    const bool wellFormed = error.error == QJsonParseError::NoError && document.isObject()
        && version.isDouble() && version.toDouble() == double(version.toInteger())
        && scopes.isObject();
    // Starting from wellFormed keeps the loop from running on a bad file. A single scope whose
    // value is not an array makes the whole file unreadable, before any rule is taken from it.
    bool arrays = wellFormed;
    const QJsonObject byScope = scopes.toObject();
    for (auto it = byScope.begin(); arrays && it != byScope.end(); ++it)
        arrays = it.value().isArray();
    if (!arrays || version.toInteger() != schemaVersion) {
        loaded.unreadable = true;
        return loaded;
    }
    for (auto it = byScope.begin(); it != byScope.end(); ++it) {
        QList<RoomRule> rules;
        const QJsonArray items = it.value().toArray();
        for (const QJsonValue &item : items) {
            // One rule that does not read never hides the others.
            if (auto reading = RoomBoardRules::readRule(item); reading.rule)
                rules.append(*reading.rule);
        }
        // A scope with no readable rule gets no entry, as in remove, so the map's isEmpty stays a
        // true test for "no rules".
        if (!rules.isEmpty())
            loaded.rulesByScope.insert(it.key(), rules);
    }
    return loaded;
}

} // namespace

RoomRulesStore::RoomRulesStore(QString path, const TallowinKit::Clock &clock,
                               TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_clock(clock)
    , m_sleeper(sleeper)
{
    load();
}

RoomRulesStore::~RoomRulesStore()
{
    // Cancelling may resume saveLater at once, while its QPointer still holds this object; the
    // cancelled token is then what keeps it from writing.
    if (m_pendingSave)
        m_pendingSave->cancel();
}

QString RoomRulesStore::defaultPath()
{
    return AppPaths::applicationSupportFile(QStringLiteral("rooms/board-rules.json"));
}

void RoomRulesStore::load()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(m_path);
    if (!bytes)
        return;
    Loaded loaded = decode(*bytes);
    m_rulesByScope = std::move(loaded.rulesByScope);
    m_unreadableOnDisk = loaded.unreadable;
    if (m_unreadableOnDisk)
        qCWarning(lcRooms) << "The board rules file does not read; it is kept aside at the next "
                              "save:"
                           << m_path;
}

QList<RoomRule> RoomRulesStore::rules(const QString &scope) const
{
    if (scope.isEmpty())
        return {};
    return m_rulesByScope.value(scope);
}

// The pointer leads into the list inside the map. Use it before anything else changes the map, and
// not after rulesChanged, since a listener may edit the store.
RoomRule *RoomRulesStore::firstRule(const QString &ruleID, const QString &scope)
{
    if (scope.isEmpty())
        return nullptr;
    auto found = m_rulesByScope.find(scope);
    if (found == m_rulesByScope.end())
        return nullptr;
    for (RoomRule &rule : *found) {
        if (rule.id == ruleID)
            return &rule;
    }
    return nullptr;
}

// Ids are not checked for duplicates. If two rules in a scope share an id, replace, setEnabled and
// recordRun reach the earlier one, while remove takes both.
void RoomRulesStore::append(const RoomRule &rule, const QString &scope)
{
    if (scope.isEmpty())
        return;
    m_rulesByScope[scope].append(rule);
    Q_EMIT rulesChanged();
    saveNow();
}

void RoomRulesStore::replace(const RoomRule &rule, const QString &scope)
{
    RoomRule *stored = firstRule(rule.id, scope);
    if (!stored || *stored == rule)
        return;
    *stored = rule;
    Q_EMIT rulesChanged();
    saveNow();
}

void RoomRulesStore::remove(const QString &ruleID, const QString &scope)
{
    if (!firstRule(ruleID, scope))
        return;
    // The check above has shown that the scope exists; without it, operator[] would add an empty
    // list. The reference dies when the scope is removed below.
    QList<RoomRule> &list = m_rulesByScope[scope];
    list.removeIf([&ruleID](const RoomRule &rule) { return rule.id == ruleID; });
    if (list.isEmpty())
        m_rulesByScope.remove(scope);
    Q_EMIT rulesChanged();
    saveNow();
}

void RoomRulesStore::setEnabled(bool enabled, const QString &ruleID, const QString &scope)
{
    RoomRule *stored = firstRule(ruleID, scope);
    if (!stored || stored->enabled == enabled)
        return;
    stored->enabled = enabled;
    Q_EMIT rulesChanged();
    saveNow();
}

// A run of a rule that has been removed in the meantime finds nothing and is not counted.
void RoomRulesStore::recordRun(const QString &ruleID, const QString &scope)
{
    RoomRule *stored = firstRule(ruleID, scope);
    if (!stored)
        return;
    ++stored->runCount;
    Q_EMIT rulesChanged();
    scheduleSave();
}

void RoomRulesStore::saveNow()
{
    if (m_pendingSave) {
        m_pendingSave->cancel();
        m_pendingSave.reset();
    }
    write();
}

// Each call gets a fresh token, so a burst ends in one write: runs at 0, 1.5 and 3 s cancel the
// first two waits and write at 5 s.
void RoomRulesStore::scheduleSave()
{
    if (m_pendingSave)
        m_pendingSave->cancel();
    m_pendingSave = TallowinKit::Cancellation::create();
    saveLater(m_pendingSave);
}

// The token is taken by value because m_pendingSave may hold a newer one by the time the wait
// ends.
QCoro::Task<> RoomRulesStore::saveLater(TallowinKit::CancellationToken token)
{
    QPointer<RoomRulesStore> self(this);
    TallowinKit::Sleeper &sleeper = m_sleeper;
    QCoro::Task<bool> pause = sleeper.sleep(delayedSave, token);
    const bool waited = co_await pause;
    // self is tested first, as the store may be gone. The token is asked as well, for a cancel
    // that came after the sleep had finished but before this resumed.
    if (!self || !waited || token->isCancelled())
        co_return;
    // The map as it stands now, not as it stood when the save was asked for.
    self->m_pendingSave.reset();
    self->write();
}

void RoomRulesStore::moveUnreadableAside()
{
    if (!m_unreadableOnDisk)
        return;
    m_unreadableOnDisk = false;
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = m_path + QStringLiteral(".bak-") + stamp;
    // A name already taken within the same second gets "-2", then "-3", because QFile::rename does
    // not replace an existing file.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".bak-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_path, aside))
        qCWarning(lcRooms) << "Kept the unreadable board rules file aside as" << aside;
    else
        qCWarning(lcRooms) << "Could not keep the unreadable board rules file aside:" << m_path;
}

void RoomRulesStore::write()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // This must come before the removal below as well as before the write: with an empty map, the
    // unreadable file would otherwise be deleted instead of kept.
    moveUnreadableAside();
    if (m_rulesByScope.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    QJsonObject byScope;
    for (auto it = m_rulesByScope.cbegin(); it != m_rulesByScope.cend(); ++it) {
        QJsonArray rules;
        for (const RoomRule &rule : it.value())
            rules.append(RoomBoardRules::toJson(rule));
        byScope.insert(it.key(), rules);
    }
    // QJsonObject keeps its keys sorted, so the compact form is sorted at every level.
    const QJsonObject root {{schemaKey, schemaVersion}, {rulesKey, byScope}};
    SnapshotFile::writeBytes(m_path, QJsonDocument(root).toJson(QJsonDocument::Compact),
                             SnapshotFile::Privacy::OwnerOnly);
}
