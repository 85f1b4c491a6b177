#pragma once

#include "hosting/hosted_wire_records.h"
#include "hosting/login_item_service.h"

#include <QString>

// The texts and choices of the hosted-projects list, its section and the Published page, and
// of the hosting settings group: pure, tested without a window.

// "2 of 5 used. Each project can be up to 25 MB. Only built files are published — never your
// source."
QString hostingUsageLine(const HostingPolicyDTO &policy);

// The hint under the list: how to publish the first thing, or the next one.
QString hostedProjectsHint(bool hasProjects);

// Which link actions a project's row offers besides "Details…": both only while the project is
// live; "Open" only for an https link, as the link comes from the server and other schemes can
// start programs here.
struct HostedProjectLinkActions
{
    bool open = false;
    bool copyLink = false;
    bool operator==(const HostedProjectLinkActions &) const = default;
};
HostedProjectLinkActions hostedProjectLinkActions(const HostedProjectDTO &project);

// What the hosting settings group shows of the login item.
struct LoginItemSummary
{
    QString title;
    QString detail;
    // Whether the button that opens the autostart folder shows.
    bool offersLoginItems = false;
    bool operator==(const LoginItemSummary &) const = default;
};
LoginItemSummary loginItemSummary(bool hostingOn, LoginItemStatus status,
                                  const std::optional<QString> &lastError);
