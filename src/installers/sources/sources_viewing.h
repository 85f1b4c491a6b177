#pragma once

#include "api/client_id.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>

// What the setup wizard uses of the sources view: the AI tools' rows, connecting one tool to the
// workspace, waiting for the person's decision on the plan a connect left, and reloading the
// rows. No call fails towards the caller; a failed connect is recorded by the sources view
// itself. Main thread.
class SourcesViewing
{
public:
    struct Row
    {
        ClientID client = ClientID::Claude;
        bool connected = false;
        // The tool is on this computer, by the one rule the setup page reads too.
        bool installed = false;
        // Why the tool is not connected, as the sources view last heard it (empty: nothing
        // failed, its changes were never applied).
        QString problem;
        bool operator==(const Row &) const = default;
    };

    virtual ~SourcesViewing() = default;
    virtual QList<Row> rows() const = 0;
    virtual QCoro::Task<> connect(ClientID client) = 0;
    // Returns once no change plan of the tool waits for the person: at once when none waits,
    // else once the person approved it and the tool was checked, or dismissed it.
    virtual QCoro::Task<> decided(ClientID client) = 0;
    virtual QCoro::Task<> refresh() = 0;
};

// Whether a tool on this computer is connected: setup is done once one is, not once one is
// found.
inline bool anyInstalledToolConnected(const QList<SourcesViewing::Row> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const SourcesViewing::Row &row) {
        return row.installed && row.connected;
    });
}

// No sources view: no rows, and connecting or refreshing does nothing.
class NoSourcesViewing final : public SourcesViewing
{
public:
    QList<Row> rows() const override { return {}; }
    QCoro::Task<> connect(ClientID) override { co_return; }
    QCoro::Task<> decided(ClientID) override { co_return; }
    QCoro::Task<> refresh() override { co_return; }
};
