#pragma once

#include "hosted_projects_store.h"
#include "hosted_publish_center.h"
#include "hosted_request_payloads.h"
#include "hosted_send_ledger.h"
#include "login_item_service.h"

// What the publishing engine keeps that needs nothing, built before the conversations, which
// stamp and ledger their sends in it: the readers of publish requests and receipts, and the
// person's send ledger. Main thread.
struct HostingLeaves
{
    HostedStampReader stamps;
    HostedSendLedger sendLedger;
};

// The hosted publishing engine, built once for the run after the conversations and the panes it
// reads, in this order: the hosted-projects store, the publish centre over it and the leaves'
// send ledger, and the login item of the hosting start. Main thread.
struct HostingServices
{
    struct Around
    {
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        HostedSendLedger &sendLedger;
        // The agent's pane here, none without one.
        std::function<std::optional<HostedPublishCenter::AgentPane>(const QString &agentId)>
            agentPane;
        // Where the receipt is posted.
        DiscussionServicing &discussions;
        // "<application data>/workspaces".
        std::function<QString()> workspacesFolder;
        // The hosting start's autostart entry, and where its failures are logged.
        LoginItemService::Place loginItem;
        std::function<void(const QString &line)> diag;
    };

    explicit HostingServices(Around around)
        : store(around.sleeper)
        , center({store, around.sendLedger, around.clock, around.sleeper,
                  std::move(around.agentPane),
                  [discussions = &around.discussions]() -> DiscussionServicing & {
                      return *discussions;
                  },
                  std::move(around.workspacesFolder)})
        , loginItem(std::move(around.loginItem), std::move(around.diag))
    { }
    HostingServices(const HostingServices &) = delete;
    HostingServices &operator=(const HostingServices &) = delete;

    HostedProjectsStore store;
    HostedPublishCenter center;
    LoginItemService loginItem;
};
