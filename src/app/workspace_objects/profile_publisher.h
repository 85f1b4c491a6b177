#pragma once

#include "memory/decision_profile/decision_profile.h"
#include "workspace_object_member.h"
#include "workspace_object_reconcile.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

class APIClient;
class UserProfileStore;
namespace TallowinKit {
class Clock;
}

Q_DECLARE_LOGGING_CATEGORY(lcProfilePublishing) // "com.tallowin.desktop.user-profile"

// The decision profile as the one "user_decision_profile" workspace object of this user, keyed
// "self.v1": its directives (no persona filter, in axis order), its readings and its change time,
// so agents on other computers read the same profile. Main thread.
namespace ProfilePublisher {

inline const QString objectType = QStringLiteral("user_decision_profile");
inline const QString title = QStringLiteral("How this person prefers decisions made");
inline const QString profileKey = QStringLiteral("self.v1");

// One content value read leniently: a text, a list of texts, a number or a Boolean, tried in that
// order; anything else (an object, null, a mixed list) reads as the empty text.
struct AnyJSONValue
{
    std::variant<QString, QStringList, double, bool> value;

    static AnyJSONValue fromJson(const QJsonValue &json);
    bool operator==(const AnyJSONValue &) const = default;
};

// A listed copy as the profile reads it.
struct PublishedProfile
{
    QString id;
    std::optional<QString> type;
    std::optional<QString> updatedAt;
    std::optional<QMap<QString, AnyJSONValue>> content;

    // None without a text id, or when the type, "updated_at" or content is of another kind.
    static std::optional<PublishedProfile> fromJson(const QJsonValue &json);
    static QMap<QString, AnyJSONValue> readContent(const QJsonObject &content);
};

// The copy's "directives" when it is a list of texts; otherwise empty.
QStringList directives(const PublishedProfile &copy);
// Whether the content names the "self.v1" profile.
bool isProfileContent(const QMap<QString, AnyJSONValue> &content);

// The texts of the profile's directives: every axis with a stated or inferred value, in axis
// order, with no persona filter (tentative texts keep their prefix).
QStringList directiveTexts(const UserDecisionProfile &profile);
// The content written: the key, the texts, the readings and the profile's change time (`now`
// when it has none).
QJsonObject content(const QStringList &texts, const UserDecisionProfile &profile,
                    const QDateTime &now);
// UTC, "Z", whole seconds: 2025-03-04T10:15:00Z.
QString internetDateTime(const QDateTime &at);

// Creates the copy, or replaces `existingId` whole, stamped for `userId`; a failure is logged.
QCoro::Task<> publish(APIClient &api, QString workspaceId, QString userId, QStringList texts,
                      UserDecisionProfile profile, std::optional<QString> existingId,
                      QDateTime now);
// Marks the copy deleted; a failure is logged.
QCoro::Task<> retire(APIClient &api, QString workspaceId, QString objectId);

} // namespace ProfilePublisher

// The profile as a member of the workspace-object reconcile: one local item ("self.v1") while
// the profile yields a directive, none otherwise (its copy is then retired). The profile is read
// when the run starts; a copy is unchanged while its directive texts are the same, whatever its
// readings or time say.
class ProfileObjectsMember final : public WorkspaceObjectMember
{
public:
    using ReadProfile = std::function<UserDecisionProfile()>;
    using Now = std::function<QDateTime()>;

    ProfileObjectsMember(ReadProfile profile, Now now);

    QString objectType() const override { return ProfilePublisher::objectType; }
    QString oneWord() const override { return QStringLiteral("profile"); }
    QString manyWord() const override { return QStringLiteral("objects"); }
    const QLoggingCategory &logCategory() const override { return lcProfilePublishing(); }
    std::optional<QString> key(const QJsonObject &content) const override;
    QStringList localKeys() override;
    Written build(const QString &key) override;
    bool unchanged(const PublishedObject &keeper, const Written &built) const override;

    QString skippedLine() const override;
    QString retireFailedLine(const QString &key, const QString &error) const override;
    QString publishFailedLine(const QString &key, const QString &error) const override;
    std::optional<QString> reportLine(const WorkspaceObjectCounts &counts) const override;

    // One pass over the store's profile of the moment.
    static QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>>
    publish(WorkspaceObjectReconcile::Run run, const UserProfileStore &store,
            const TallowinKit::Clock &clock);

private:
    ReadProfile m_read;
    Now m_now;
    UserDecisionProfile m_profile;
    QStringList m_texts;
};
