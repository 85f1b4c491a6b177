/*
 * Holds one decision profile in memory and mirrors it to a JSON file. Loading goes from path to
 * raw bytes to decode to setProfile; saving encodes the held profile and writes it back. The
 * methods that change the profile finish both the swap and their disk work before they emit
 * changed, so a listener never runs halfway through. The directive getters compile from the held
 * profile at each call, so no derived copy has to be refreshed.
 */
#include "user_profile_store.h"

#include "foundation/snapshot_file.h"
#include "memory/decision_profile/intake_deck.h"
#include "memory/decision_profile/profile_file.h"
#include "tallowin_kit/clock.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserProfile, "com.tallowin.desktop.user-profile")

namespace {

UserDecisionProfile readProfile(const QString &path)
{
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(path);
    if (!bytes)
        return {};
    return DecisionProfileFile::decode(*bytes).value_or(UserDecisionProfile {});
}

} // namespace

// filePath() runs while the members are still being initialised: m_directory must stay declared
// before m_profile, or the path would be built from an unconstructed string. The clock is held by
// reference and must outlive the store.
UserProfileStore::UserProfileStore(QString directory, const TallowinKit::Clock &clock,
                                   QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_clock(clock)
    , m_profile(readProfile(filePath()))
{ }

UserProfileStore::~UserProfileStore() = default;

QString UserProfileStore::filePath() const
{
    return m_directory + QStringLiteral("/profile.json");
}

// Emits nothing: each caller signals once its own disk step is done.
void UserProfileStore::setProfile(UserDecisionProfile profile)
{
    m_profile = std::move(profile);
}

void UserProfileStore::loadFromDisk()
{
    setProfile(readProfile(filePath()));
    Q_EMIT changed();
}

void UserProfileStore::save()
{
    // Owner-only from its first byte: the temporary file is made 0600 before it is written.
    if (const std::optional<QString> failed = SnapshotFile::writeBytesFailure(
            filePath(), DecisionProfileFile::encode(m_profile), SnapshotFile::Privacy::OwnerOnly))
        qCCritical(lcUserProfile).noquote() << "could not write decision profile:" << *failed;
}

void UserProfileStore::clear()
{
    setProfile({});
    QFile::remove(filePath());
    qCInfo(lcUserProfile) << "decision profile cleared";
    Q_EMIT changed();
}

void UserProfileStore::completeIntake(const QMap<DecisionAxis, double> &stated,
                                      const QList<IntakeAnswer> &answers)
{
    setProfile(UserDecisionProfile::fromIntake(stated, answers, m_clock.now()));
    save();
    Q_EMIT changed();
}

QList<ProfileCompiler::Directive> UserProfileStore::directives() const
{
    return ProfileCompiler::directives(m_profile, false);
}

QList<UserProfileStore::ScopeGroup> UserProfileStore::directivesByScope() const
{
    // Compiled once and then filtered per scope, so the axis order survives inside each group.
    const QList<ProfileCompiler::Directive> all = directives();
    QList<ScopeGroup> groups;
    for (const AxisScope scope :
         {AxisScope::Process, AxisScope::Communication, AxisScope::Output}) {
        ScopeGroup group {scope, {}};
        for (const ProfileCompiler::Directive &directive : all) {
            if (scopeOf(directive.axis) == scope)
                group.directives.append(directive);
        }
        if (!group.directives.isEmpty())
            groups.append(std::move(group));
    }
    return groups;
}

// The returned function captures this, so it must not be called after the store is destroyed.
DecisionProfileInstructions UserProfileStore::instructions() const
{
    return [this](bool personaAppended) {
        return ProfileCompiler::instructions(m_profile, personaAppended);
    };
}
