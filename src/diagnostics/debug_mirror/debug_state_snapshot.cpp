/*
 * Turns a finished snapshot into one JSON object, section by section, with nothing read from live
 * stores. One Writer is passed by reference through all the helpers, so a number without a JSON
 * form anywhere in the tree is remembered until debugStateJSON looks at it last. In that case the
 * whole document is given up instead of being returned with a false value in it. Optional fields
 * that are unset leave their key out, while the lists are written even when empty, so a reader can
 * tell "not known" from "none".
 */
#include "debug_state_snapshot.h"

#include "diagnostics/debug_mirror/debug_event.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

// Writes one record's members; remembers whether a number had no JSON form.
class Writer
{
public:
    // Starts true, is cleared by the first number that does not fit and is never set again. A
    // second Writer made inside a helper would lose that failure.
    bool ok = true;

    // The overload is chosen by the field's C++ type. Pass text as a QString: a plain string
    // literal as the value would pick the bool overload, because pointer to bool is a built-in
    // conversion and is preferred to building a QString.
    void put(QJsonObject &to, const char *key, const QString &value)
    {
        to.insert(QLatin1String(key), value);
    }
    void put(QJsonObject &to, const char *key, bool value) { to.insert(QLatin1String(key), value); }
    void put(QJsonObject &to, const char *key, qint64 value)
    {
        to.insert(QLatin1String(key), value);
    }
    // Needed beside the 64-bit overloads: without it an int would convert equally well to bool,
    // qint64, quint64 or double, and the call would be ambiguous.
    void put(QJsonObject &to, const char *key, int value) { to.insert(QLatin1String(key), value); }
    // The limit is applied while the value is still unsigned. Casting first would turn
    // 9223372036854775808 into a negative number; this way it is written as 9223372036854775807.
    void put(QJsonObject &to, const char *key, quint64 value)
    {
        // JSON numbers here hold signed 64-bit integers; larger tallies stop at the largest.
        to.insert(QLatin1String(key),
                  qint64(std::min<quint64>(value, quint64(std::numeric_limits<qint64>::max()))));
    }
    // JSON has no infinity or NaN. The value is still inserted, but with ok cleared the caller
    // discards the document it sits in.
    void put(QJsonObject &to, const char *key, double value)
    {
        if (!std::isfinite(value))
            ok = false;
        to.insert(QLatin1String(key), value);
    }
    // Dates take the form that debugJSONDate gives them, so do not format one by hand elsewhere in
    // this document.
    void put(QJsonObject &to, const char *key, const QDateTime &value)
    {
        to.insert(QLatin1String(key), debugJSONDate(value));
    }
    void put(QJsonObject &to, const char *key, const QStringList &value)
    {
        to.insert(QLatin1String(key), QJsonArray::fromStringList(value));
    }
    // Hands a value that is present to the overload for its type, so the same checks apply: an
    // optional double holding NaN also clears ok. An unset one writes no key at all, not a null; a
    // terminal without an exit code simply has no "exitCode".
    template<typename T> void put(QJsonObject &to, const char *key, const std::optional<T> &value)
    {
        if (value)
            put(to, key, *value);
    }
};

// The three caches share this shape, so a tally added here appears for each of them.
QJsonObject entry(Writer &w, const DebugStateSnapshot::CacheCounters::Entry &e)
{
    QJsonObject o;
    w.put(o, "hits", e.hits);
    w.put(o, "misses", e.misses);
    w.put(o, "bypasses", e.bypasses);
    return o;
}

QJsonObject settingsJSON(Writer &w, const DebugStateSnapshot::Settings &s)
{
    QJsonObject o;
    w.put(o, "workspaceId", s.workspaceId);
    w.put(o, "deviceUserID", s.deviceUserID);
    w.put(o, "apiBaseURL", s.apiBaseURL);
    w.put(o, "useDevAuth", s.useDevAuth);
    w.put(o, "approvalMode", s.approvalMode);
    w.put(o, "appManagedDelivery", s.appManagedDelivery);
    w.put(o, "debugMirrorEnabled", s.debugMirrorEnabled);
    w.put(o, "remoteDebuggerEnabled", s.remoteDebuggerEnabled);
    w.put(o, "embeddedEnabled", s.embeddedEnabled);
    w.put(o, "resolvedPATH", s.resolvedPATH);
    // Keyed by tool kind, holding only the tools for which build() found flags. With none of them
    // set it is still written, as an empty object.
    QJsonObject flags;
    for (auto it = s.launchFlags.cbegin(); it != s.launchFlags.cend(); ++it)
        flags.insert(it.key(), it.value());
    o.insert(QStringLiteral("launchFlags"), flags);
    w.put(o, "hostingMode", s.hostingMode);
    w.put(o, "hostingLaunch", s.hostingLaunch);
    w.put(o, "loginItemStatus", s.loginItemStatus);
    w.put(o, "dashboardOpen", s.dashboardOpen);
    return o;
}

// Copies the findings as they are; the status words were already chosen in healthState().
QJsonObject healthJSON(Writer &w, const DebugStateSnapshot::Health &h)
{
    QJsonObject o;
    w.put(o, "helperExecutable", h.helperExecutable);
    w.put(o, "runtimeExecutable", h.runtimeExecutable);
    w.put(o, "helperGroup", h.helperGroup);
    w.put(o, "helperEntitled", h.helperEntitled);
    w.put(o, "helperError", h.helperError);
    w.put(o, "provisionError", h.provisionError);
    w.put(o, "degradedFallback", h.degradedFallback);
    // Empty both when there is no workspace and when no agent on the roster has a kind, so check
    // workspaceId in the settings before reading it as "no agents".
    QJsonArray credentials;
    for (const auto &c : h.credentials) {
        QJsonObject e;
        w.put(e, "agentId", c.agentId);
        w.put(e, "requiresOwnKey", c.requiresOwnKey);
        w.put(e, "status", c.status);
        credentials.append(e);
    }
    o.insert(QStringLiteral("credentials"), credentials);
    QJsonArray clients;
    for (const auto &c : h.clients) {
        QJsonObject e;
        w.put(e, "clientId", c.clientId);
        w.put(e, "installed", c.installed);
        w.put(e, "status", c.status);
        w.put(e, "configuredWorkspace", c.configuredWorkspace);
        w.put(e, "helperPathOK", c.helperPathOK);
        w.put(e, "repairSkipped", c.repairSkipped);
        clients.append(e);
    }
    o.insert(QStringLiteral("clients"), clients);
    return o;
}

// One past or running blank spell of the feed, written field by field with nothing recomputed. A
// measurement that is not finite in a single episode is enough to lose the whole snapshot.
QJsonObject episodeJSON(Writer &w, const DebugStateSnapshot::BlankEpisode &e)
{
    QJsonObject o;
    w.put(o, "reason", e.reason);
    w.put(o, "startedAt", e.startedAt);
    w.put(o, "endedAt", e.endedAt);
    w.put(o, "samples", e.samples);
    w.put(o, "worstOvershoot", e.worstOvershoot);
    w.put(o, "viewportHeight", e.viewportHeight);
    w.put(o, "contentHeight", e.contentHeight);
    w.put(o, "rawEvents", e.rawEvents);
    w.put(o, "visibleRows", e.visibleRows);
    w.put(o, "drawnRows", e.drawnRows);
    w.put(o, "placeholder", e.placeholder);
    w.put(o, "followTail", e.followTail);
    w.put(o, "hasGap", e.hasGap);
    w.put(o, "gapEverArmed", e.gapEverArmed);
    w.put(o, "typingRows", e.typingRows);
    w.put(o, "worstShrink", e.worstShrink);
    w.put(o, "scopeAgeMsAtStart", e.scopeAgeMsAtStart);
    w.put(o, "rowBuildsDuring", e.rowBuildsDuring);
    w.put(o, "windowOccluded", e.windowOccluded);
    return o;
}

// scrollOffset, maxOffset and parkedPastEnd are taken as given. They are derived by
// fillFeedGeometry, which build() runs beforehand; a feed that skipped it would be written with
// whatever those fields held.
QJsonObject feedJSON(Writer &w, const DebugStateSnapshot::FeedState &f)
{
    QJsonObject o;
    w.put(o, "scope", f.scope);
    w.put(o, "viewportHeight", f.viewportHeight);
    w.put(o, "contentHeight", f.contentHeight);
    w.put(o, "sentinelInViewport", f.sentinelInViewport);
    w.put(o, "scrollOffset", f.scrollOffset);
    w.put(o, "maxOffset", f.maxOffset);
    w.put(o, "parkedPastEnd", f.parkedPastEnd);
    w.put(o, "atBottom", f.atBottom);
    w.put(o, "followTail", f.followTail);
    w.put(o, "hasGap", f.hasGap);
    w.put(o, "rawEvents", f.rawEvents);
    w.put(o, "visibleRows", f.visibleRows);
    w.put(o, "drawnRows", f.drawnRows);
    w.put(o, "unknownDrops", f.unknownDrops);
    w.put(o, "placeholder", f.placeholder);
    w.put(o, "phase", f.phase);
    w.put(o, "switchingScope", f.switchingScope);
    w.put(o, "at", f.at);
    w.put(o, "rowBuildsSinceLastSample", f.rowBuildsSinceLastSample);
    w.put(o, "rowBuildsThisScope", f.rowBuildsThisScope);
    w.put(o, "typingRows", f.typingRows);
    w.put(o, "windowOccluded", f.windowOccluded);
    // Episodes keep the order of the list they came in.
    QJsonArray episodes;
    for (const auto &e : f.blankEpisodes)
        episodes.append(episodeJSON(w, e));
    o.insert(QStringLiteral("blankEpisodes"), episodes);
    return o;
}

// Fields from the working entry and from the horizon sit side by side, and either source may be
// absent. horizonMinutes without horizonFill means that the horizon has run out or has no length,
// not that it has just begun, which would be 0.
QJsonObject workJSON(Writer &w, const DebugStateSnapshot::WorkState &s)
{
    QJsonObject o;
    w.put(o, "agentId", s.agentId);
    w.put(o, "startedAt", s.startedAt);
    w.put(o, "lastProgressAt", s.lastProgressAt);
    w.put(o, "unobservedSince", s.unobservedSince);
    w.put(o, "scope", s.scope);
    w.put(o, "horizonMinutes", s.horizonMinutes);
    w.put(o, "horizonDeclaredAt", s.horizonDeclaredAt);
    w.put(o, "horizonUntil", s.horizonUntil);
    w.put(o, "horizonFill", s.horizonFill);
    w.put(o, "horizonEstimatedBy", s.horizonEstimatedBy);
    w.put(o, "barShown", s.barShown);
    w.put(o, "awaitingBackgroundTask", s.awaitingBackgroundTask);
    return o;
}

// Read workspaceDefault together with workspaceDefaultResolved: the first may be missing either
// because no default is set or because it is not known yet.
QJsonObject coordinationJSON(Writer &w, const DebugStateSnapshot::Coordination &c)
{
    QJsonObject o;
    w.put(o, "workspaceDefault", c.workspaceDefault);
    w.put(o, "workspaceDefaultResolved", c.workspaceDefaultResolved);
    w.put(o, "selectedTeamId", c.selectedTeamId);
    w.put(o, "selectedTeamName", c.selectedTeamName);
    w.put(o, "selectedTeamLead", c.selectedTeamLead);
    // The seats come sorted by room id from build() and keep that order here.
    QJsonArray rooms;
    for (const auto &r : c.rooms) {
        QJsonObject seat;
        w.put(seat, "room", r.room);
        w.put(seat, "roomTitle", r.roomTitle);
        w.put(seat, "boundTeam", r.boundTeam);
        w.put(seat, "boundLead", r.boundLead);
        w.put(seat, "pin", r.pin);
        w.put(seat, "liveLead", r.liveLead);
        w.put(seat, "persistedLead", r.persistedLead);
        // An empty cast is written as an empty array, so the key is present for each room.
        w.put(seat, "reachCast", r.reachCast);
        w.put(seat, "held", r.held);
        w.put(seat, "recordState", r.recordState);
        w.put(seat, "recordReason", r.recordReason);
        w.put(seat, "recordSetBy", r.recordSetBy);
        w.put(seat, "recordSetAt", r.recordSetAt);
        rooms.append(seat);
    }
    o.insert(QStringLiteral("rooms"), rooms);
    w.put(o, "roomRecordsResolved", c.roomRecordsResolved);
    return o;
}

} // namespace

// The order of the inserts has no effect on the output, since QJsonObject keeps its keys sorted.
// The key strings are what readers match on, so renaming one changes the document's format even
// when the C++ field keeps its name.
std::optional<QJsonObject> debugStateJSON(const DebugStateSnapshot &s)
{
    Writer w;
    QJsonObject o;
    w.put(o, "at", s.at);
    // Array order does matter, unlike key order: agents stay in roster order.
    QJsonArray agents;
    for (const auto &a : s.agents) {
        QJsonObject e;
        w.put(e, "id", a.id);
        w.put(e, "name", a.name);
        w.put(e, "isOnline", a.isOnline);
        w.put(e, "effectiveStatus", a.effectiveStatus);
        w.put(e, "kind", a.kind);
        w.put(e, "roles", a.roles);
        w.put(e, "hostedBy", a.hostedBy);
        w.put(e, "room", a.room);
        w.put(e, "roomTitle", a.roomTitle);
        agents.append(e);
    }
    o.insert(QStringLiteral("agents"), agents);
    w.put(o, "liveHostIDs", s.liveHostIDs);
    QJsonArray terminals;
    for (const auto &t : s.terminals) {
        QJsonObject e;
        w.put(e, "agentId", t.agentId);
        w.put(e, "isExited", t.isExited);
        w.put(e, "exitCode", t.exitCode);
        w.put(e, "hasLiveView", t.hasLiveView);
        w.put(e, "needsAttention", t.needsAttention);
        w.put(e, "lastActivity", t.lastActivity);
        terminals.append(e);
    }
    o.insert(QStringLiteral("terminals"), terminals);
    QJsonArray usage;
    for (const auto &u : s.usage) {
        QJsonObject e;
        w.put(e, "agentId", u.agentId);
        w.put(e, "model", u.model);
        // These two and usedPercent appear together or not at all, because build() fills them only
        // when both counts are known.
        w.put(e, "contextUsed", u.contextUsed);
        w.put(e, "contextWindow", u.contextWindow);
        w.put(e, "usedPercent", u.usedPercent);
        w.put(e, "lifetimeTokens", u.lifetimeTokens);
        usage.append(e);
    }
    o.insert(QStringLiteral("usage"), usage);
    w.put(o, "attention", s.attention);
    w.put(o, "paused", s.paused);
    w.put(o, "waking", s.waking);
    w.put(o, "busy", s.busy);
    w.put(o, "thinking", s.thinking);
    o.insert(QStringLiteral("health"), healthJSON(w, s.health));
    o.insert(QStringLiteral("settings"), settingsJSON(w, s.settings));
    // No realtime status leaves out the whole section, which differs from a section saying that
    // the socket is not connected.
    if (s.realtime) {
        QJsonObject r;
        w.put(r, "connected", s.realtime->connected);
        w.put(r, "framesReceived", s.realtime->framesReceived);
        w.put(r, "disconnects", s.realtime->disconnects);
        w.put(r, "lastFrameAt", s.realtime->lastFrameAt);
        w.put(r, "lastHandshakeStatus", s.realtime->lastHandshakeStatus);
        o.insert(QStringLiteral("realtime"), r);
    }
    QJsonObject delivery;
    w.put(delivery, "tickStartedAt", s.delivery.tickStartedAt);
    w.put(delivery, "tickFinishedAt", s.delivery.tickFinishedAt);
    w.put(delivery, "abandonedTicks", s.delivery.abandonedTicks);
    o.insert(QStringLiteral("delivery"), delivery);
    // The verdict was worked out in build() against the clock at that time. It is not recomputed
    // here, so writing the same snapshot later gives the same answer.
    w.put(o, "deliveryVerdict", s.deliveryVerdict);
    QJsonObject caches;
    caches.insert(QStringLiteral("markdownContent"), entry(w, s.caches.markdownContent));
    caches.insert(QStringLiteral("linkify"), entry(w, s.caches.linkify));
    caches.insert(QStringLiteral("linkableRanges"), entry(w, s.caches.linkableRanges));
    o.insert(QStringLiteral("caches"), caches);
    QJsonObject children;
    w.put(children, "owned", s.terminalChildren.owned);
    w.put(children, "spawned", s.terminalChildren.spawned);
    w.put(children, "exited", s.terminalChildren.exited);
    w.put(children, "unaccounted", s.terminalChildren.unaccounted);
    o.insert(QStringLiteral("terminalChildren"), children);
    QJsonArray arcs;
    for (const auto &a : s.replyArcs) {
        QJsonObject e;
        w.put(e, "eventId", a.eventId);
        w.put(e, "scope", a.scope);
        w.put(e, "stage", a.stage);
        // Tells a reader whether the arc is finished, so it need not know which stage names are
        // final: "answered" comes with true, "waking" with false.
        w.put(e, "terminal", a.terminal);
        arcs.append(e);
    }
    o.insert(QStringLiteral("replyArcs"), arcs);
    o.insert(QStringLiteral("coordination"), coordinationJSON(w, s.coordination));
    // Holds only agents with a working entry or a horizon; one missing here may still be listed
    // under agents.
    QJsonArray work;
    for (const auto &e : s.work)
        work.append(workJSON(w, e));
    o.insert(QStringLiteral("work"), work);
    if (s.feed)
        o.insert(QStringLiteral("feed"), feedJSON(w, *s.feed));
    // Must stay after the last use of the Writer, since each section above can clear ok. One
    // infinite height in the feed is enough to return nothing, and document() then answers with an
    // empty array.
    if (!w.ok)
        return std::nullopt;
    return o;
}
