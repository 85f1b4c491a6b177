/*
 * Converts the user's decision profile to the content of one workspace object, reads such content
 * back, and offers both to the workspace-object reconcile through ProfileObjectsMember. In a
 * reconcile pass localKeys() takes a snapshot of the profile and its directive texts, and build(),
 * unchanged() and reportLine() work from that snapshot, so it has to run before them. Reading back
 * is lenient for single content values, while a record of the wrong shape is refused. The free
 * functions publish() and retire() act on one object directly and take no snapshot.
 */
#include "profile_publisher.h"

#include "memory/decision_profile/user_profile_store.h"
#include "tallowin_kit/clock.h"

#include <QJsonArray>
#include <QTimeZone>

Q_LOGGING_CATEGORY(lcProfilePublishing, "com.tallowin.desktop.user-profile")

namespace ProfilePublisher {

namespace {

const QString directivesKey = QStringLiteral("directives");
const QString profileKeyKey = QStringLiteral("profile_key");

// All or nothing: ["a", "b"] gives both texts and [] gives an empty list, but ["a", 1] gives none,
// so a partly readable list is never shortened silently.
std::optional<QStringList> textList(const QJsonValue &json)
{
    if (!json.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &each : json.toArray()) {
        if (!each.isString())
            return std::nullopt;
        texts.append(each.toString());
    }
    return texts;
}

} // namespace

AnyJSONValue AnyJSONValue::fromJson(const QJsonValue &json)
{
    if (json.isString())
        return {json.toString()};
    if (const std::optional<QStringList> texts = textList(json))
        return {*texts};
    if (json.isDouble())
        return {json.toDouble()};
    if (json.isBool())
        return {json.toBool()};
    // Structure is lost here: the "readings" object that content() writes comes back as a text, so
    // readings can't be recovered through this type.
    return {QString()};
}

QMap<QString, AnyJSONValue> PublishedProfile::readContent(const QJsonObject &content)
{
    QMap<QString, AnyJSONValue> read;
    for (auto it = content.constBegin(); it != content.constEnd(); ++it)
        read.insert(it.key(), AnyJSONValue::fromJson(it.value()));
    return read;
}

std::optional<PublishedProfile> PublishedProfile::fromJson(const QJsonValue &json)
{
    // toObject() gives an empty object for any other kind of value, so the lookup of "id" is
    // harmless before the isObject() check.
    const QJsonObject record = json.toObject();
    const QJsonValue id = record.value(QStringLiteral("id"));
    if (!json.isObject() || !id.isString())
        return std::nullopt;
    bool bad = false;
    PublishedProfile copy;
    copy.id = id.toString();
    copy.type = WorkspaceObjectReconcile::optionalText(record, QStringLiteral("type"), &bad);
    copy.updatedAt
        = WorkspaceObjectReconcile::optionalText(record, QStringLiteral("updated_at"), &bad);
    const QJsonValue content = record.value(QStringLiteral("content"));
    // Missing or null content leaves the field unset and the record is still accepted; a number or
    // a list there refuses the whole record.
    if (content.isObject())
        copy.content = readContent(content.toObject());
    else if (!content.isUndefined() && !content.isNull())
        bad = true;
    if (bad)
        return std::nullopt;
    return copy;
}

QStringList directives(const PublishedProfile &copy)
{
    if (!copy.content)
        return {};
    const auto entry = copy.content->constFind(directivesKey);
    if (entry == copy.content->cend())
        return {};
    // get_if gives null when the value is of another kind. A published ["a", 2] was already read
    // as a text by fromJson(), so it ends here as no directives.
    const QStringList *texts = std::get_if<QStringList>(&entry->value);
    return texts ? *texts : QStringList();
}

bool isProfileContent(const QMap<QString, AnyJSONValue> &content)
{
    const auto entry = content.constFind(profileKeyKey);
    if (entry == content.cend())
        return false;
    // The match is exact, and a key published as a number or list doesn't count.
    const QString *text = std::get_if<QString>(&entry->value);
    return text && *text == profileKey;
}

QStringList directiveTexts(const UserDecisionProfile &profile)
{
    QStringList texts;
    for (const ProfileCompiler::Directive &directive : ProfileCompiler::directives(profile, false))
        texts.append(directive.text);
    return texts;
}

QString internetDateTime(const QDateTime &at)
{
    // The quoted 'Z' is plain text to the formatter, so the conversion to UTC must come first or
    // local time would be labelled as UTC. 12:15:30.900 at +02:00 becomes 10:15:30Z, the fraction
    // dropped.
    return at.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QJsonObject content(const QStringList &texts, const UserDecisionProfile &profile,
                    const QDateTime &now)
{
    QJsonObject readings;
    for (const DecisionAxis axis : decisionAxes) {
        const auto reading = profile.readings.constFind(axis);
        // An axis that has only a confidence is left out. One with only an inferred value gets no
        // "stated" entry at all, not a null one.
        if (reading == profile.readings.cend() || (!reading->stated && !reading->inferred))
            continue;
        QJsonObject values;
        if (reading->stated)
            values.insert(QStringLiteral("stated"), *reading->stated);
        if (reading->inferred)
            values.insert(QStringLiteral("inferred"), *reading->inferred);
        if (reading->confidence)
            values.insert(QStringLiteral("confidence"), *reading->confidence);
        readings.insert(decisionAxisName(axis), values);
    }
    return {{profileKeyKey, profileKey},
            {directivesKey, QJsonArray::fromStringList(texts)},
            {QStringLiteral("readings"), readings},
            {QStringLiteral("updated_at"), internetDateTime(profile.updatedAt.value_or(now))}};
}

QCoro::Task<> publish(APIClient &api, QString workspaceId, QString userId, QStringList texts,
                      UserDecisionProfile profile, std::optional<QString> existingId, QDateTime now)
{
    // The parameters are taken by value because the coroutine may be suspended after its caller's
    // arguments are gone; `api` is a reference and must outlive the write. localKeys() isn't
    // called on this member here, so the content is built from the arguments and not by build().
    ProfileObjectsMember member([profile] { return profile; }, [now] { return now; });
    const WorkspaceObjectMember::Written written {title, content(texts, profile, now)};
    co_await WorkspaceObjectReconcile::write(api, workspaceId, profileKey, written, userId,
                                             existingId, member);
}

QCoro::Task<> retire(APIClient &api, QString workspaceId, QString objectId)
{
    ProfileObjectsMember member([] { return UserDecisionProfile {}; }, [] { return QDateTime(); });
    co_await WorkspaceObjectReconcile::retire(api, workspaceId, objectId, profileKey, member);
}

} // namespace ProfilePublisher

ProfileObjectsMember::ProfileObjectsMember(ReadProfile profile, Now now)
    : m_read(std::move(profile))
    , m_now(std::move(now))
{ }

// Each object that holds this profile gets the same key, so duplicate copies share one; other
// content gets none.
std::optional<QString> ProfileObjectsMember::key(const QJsonObject &content) const
{
    if (!ProfilePublisher::isProfileContent(
            ProfilePublisher::PublishedProfile::readContent(content)))
        return std::nullopt;
    return ProfilePublisher::profileKey;
}

QStringList ProfileObjectsMember::localKeys()
{
    // Read once and kept, so that a profile changed while the pass is suspended can't make the
    // comparison and the written content disagree.
    m_profile = m_read();
    m_texts = ProfilePublisher::directiveTexts(m_profile);
    return m_texts.isEmpty() ? QStringList() : QStringList {ProfilePublisher::profileKey};
}

// The key is ignored since localKeys() offers only one.
WorkspaceObjectMember::Written ProfileObjectsMember::build(const QString &)
{
    return {ProfilePublisher::title, ProfilePublisher::content(m_texts, m_profile, m_now())};
}

bool ProfileObjectsMember::unchanged(const PublishedObject &keeper, const Written &) const
{
    ProfilePublisher::PublishedProfile copy;
    copy.id = keeper.id;
    copy.updatedAt = keeper.updatedAt;
    copy.content = ProfilePublisher::PublishedProfile::readContent(keeper.content);
    // Order counts as well as wording: ["a", "b"] against ["b", "a"] is a change. Unreadable
    // published directives compare as an empty list, which differs from the non-empty texts of a
    // profile that is being published.
    return ProfilePublisher::directives(copy) == m_texts;
}

QString ProfileObjectsMember::skippedLine() const
{
    return QStringLiteral("profile sync skipped: could not read published objects");
}

QString ProfileObjectsMember::retireFailedLine(const QString &, const QString &error) const
{
    return QStringLiteral("retire profile failed: %1").arg(error);
}

QString ProfileObjectsMember::publishFailedLine(const QString &, const QString &error) const
{
    return QStringLiteral("publish profile failed: %1").arg(error);
}

std::optional<QString> ProfileObjectsMember::reportLine(const WorkspaceObjectCounts &counts) const
{
    // With three texts, items=1, unchanged=0 and deduped=2 gives "wrote directives=3 deduped=2";
    // with unchanged=1 the deduped count isn't mentioned. With no items and nothing retired there
    // is no line.
    if (counts.items > 0) {
        if (counts.unchanged > 0)
            return QStringLiteral("profile sync: unchanged, skipped");
        return QStringLiteral("profile sync wrote directives=%1 deduped=%2")
            .arg(m_texts.size())
            .arg(counts.deduped);
    }
    if (counts.retired > 0)
        return QStringLiteral("profile sync: nothing to publish, retired the published copy");
    return std::nullopt;
}

QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>>
ProfileObjectsMember::publish(WorkspaceObjectReconcile::Run run, const UserProfileStore &store,
                              const TallowinKit::Clock &clock)
{
    // The member holds references to the store and the clock, so both must outlive the pass. It
    // lives in this coroutine's frame, and awaiting the run here, not handing its task back, keeps
    // it alive until the run ends.
    ProfileObjectsMember member([&store] { return store.profile(); },
                                [&clock] { return clock.now(); });
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> running
        = WorkspaceObjectReconcile::run(std::move(run), member);
    co_return co_await std::move(running);
}
