#pragma once

#include "agents/adapters/cli_readiness_store.h"

namespace TestSupport {

// CLI probes that answer at once from a table: the present tools and their sign-in.
class TableCLIProbes final : public CLIReadinessProbes
{
public:
    QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds) override
    {
        QSet<QString> answer;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            answer.insert(it.key());
        co_return answer;
    }
    QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>> signIn(QSet<QString> kinds,
                                                                TallowinKit::Milliseconds) override
    {
        QHash<QString, CLIAuthProbe::AuthState> answer;
        for (const QString &kind : kinds)
            answer.insert(kind, states.value(kind));
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> version(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QStringList>> models(QString, std::optional<QStringList>) override
    {
        co_return std::nullopt;
    }

    QHash<QString, CLIAuthProbe::AuthState> states; // present tools and their sign-in
};

} // namespace TestSupport
