#pragma once

#include "cloud_calls.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The workspace tools the agents' texts name, each a thin call of the cloud API.
class WorkspaceTools
{
public:
    // A tool's answer: its data as JSON text, or the reason it failed.
    struct Outcome
    {
        bool isError = false;
        QString text;
    };
    using Done = std::function<void(const Outcome &)>;

    explicit WorkspaceTools(CloudCalls &cloud);

    // The tools this runtime serves, as "tools/list" describes them. With recall access only
    // the tools that read.
    QJsonArray list() const;
    bool serves(const QString &name) const;
    // Whether the tool's calls change the workspace (a card, its moves, an event): each carries
    // an idempotency key, and its requests go again under it when they find no server.
    bool writes(const QString &name) const;
    // The tools that write, in the table's order.
    static QStringList writingTools();
    // What is wrong with `arguments` by the tool's own schema (`SchemaCheck`): a member it does
    // not take, one it requires left out, a value (or a list's item) of another type than its
    // property's; none when they fit.
    std::optional<QString> argumentsRefusal(const QString &name,
                                            const QJsonObject &arguments) const;
    // Runs a served tool with its arguments; `done` is called exactly once. The tool's requests
    // belong to `call`, when given, so a cancellation can stop them.
    void call(const QString &name, const QJsonObject &arguments, Done done,
              std::shared_ptr<CloudCalls::Call> call = {});

    struct Tool;

private:
    CloudCalls &m_cloud;
};
