#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

// What the helper hands the runtime in its environment: the workspace key and address, the
// workspace, the agent, the scope and the access level.
struct RuntimeSettings
{
    QString apiKey;
    QString apiUrl;
    QString workspaceId;
    QString agentId; // empty: the key acts for no agent of its own
    QString scopeId;
    QString scopeFile;
    bool fullAccess = true; // "recall": the tools only read

    static RuntimeSettings fromEnvironment(const QProcessEnvironment &environment);

    // The first variable a call needs that is not set, or "" when all are.
    QString missingVariable() const;
    // The API's base address; a bare host is taken as https.
    QUrl baseUrl() const;
    // The room the tools act on: the scope file's "roomId" (read at each call, since the
    // application repoints a running agent by rewriting the file), else the scope id; "" for
    // none.
    QString room() const;
};
