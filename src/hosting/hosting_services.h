#pragma once

#include "hosted_projects_store.h"
#include "hosted_publish_center.h"
#include "hosted_request_payloads.h"
#include "hosted_send_ledger.h"
#include "login_item_service.h"

// The hosted publishing engine, built once for the run in this order: the readers of publish
// requests and receipts, the person's send ledger, the hosted-projects store, the publish
// centre over them and the login item of the hosting start. Main thread.
struct HostingServices
{
    // What the centre reads of the areas built after it (each read when a request is acted on).
    struct Around
    {
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        std::function<std::optional<HostedPublishCenter::AgentPane>(const QString &agentId)>
            agentPane;
        std::function<DiscussionServicing &()> discussions;
        std::function<QString()> workspacesFolder;
        // The hosting start's autostart entry, and where its failures are logged.
        LoginItemService::Place loginItem;
        std::function<void(const QString &line)> diag;
    };

    explicit HostingServices(Around around)
        : store(around.sleeper)
        , center({store, sendLedger, around.clock, around.sleeper, std::move(around.agentPane),
                  std::move(around.discussions), std::move(around.workspacesFolder)})
        , loginItem(std::move(around.loginItem), std::move(around.diag))
    { }
    HostingServices(const HostingServices &) = delete;
    HostingServices &operator=(const HostingServices &) = delete;

    HostedStampReader stamps;
    HostedSendLedger sendLedger;
    HostedProjectsStore store;
    HostedPublishCenter center;
    LoginItemService loginItem;
};
