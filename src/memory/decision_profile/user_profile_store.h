#pragma once

#include "agents/adapters/agent_identity_prompt.h"
#include "memory/decision_profile/decision_profile.h"

#include <QObject>

namespace TallowinKit {
class Clock;
}

// This computer's one decision profile, kept in "profile.json" of the data folder's "profile"
// folder. It belongs to the operating system's user, not to a workspace: the identity purge
// deletes the file and reloads the store. Main thread.
class UserProfileStore : public QObject
{
    Q_OBJECT

public:
    struct ScopeGroup
    {
        AxisScope scope = AxisScope::Process;
        QList<ProfileCompiler::Directive> directives;
        bool operator==(const ScopeGroup &) const = default;
    };

    // Reads the file of `directory` once, announcing nothing.
    UserProfileStore(QString directory, const TallowinKit::Clock &clock, QObject *parent = nullptr);
    ~UserProfileStore() override;

    const UserDecisionProfile &profile() const { return m_profile; }
    QString filePath() const;

    // Reads the file again (missing or unreadable: the empty profile) and announces it, changed
    // or not.
    void loadFromDisk();
    // Writes the profile whole; failures are logged and the in-memory profile stays.
    void save();
    // Forgets the profile and deletes the file.
    virtual void clear();
    // Replaces the profile with the one the intake's answers make, saves and announces it.
    virtual void completeIntake(const QMap<DecisionAxis, double> &stated,
                                const QList<IntakeAnswer> &answers);

    // The current directives with no persona filter, in axis order.
    QList<ProfileCompiler::Directive> directives() const;
    // The same grouped process, communication, output; empty groups left out.
    QList<ScopeGroup> directivesByScope() const;
    // The instruction block of the profile current at each call, for an identity prompt.
    DecisionProfileInstructions instructions() const;

Q_SIGNALS:
    // After each change and each reload from disk.
    void changed();

private:
    void setProfile(UserDecisionProfile profile);

    QString m_directory;
    const TallowinKit::Clock &m_clock;
    UserDecisionProfile m_profile;
};
