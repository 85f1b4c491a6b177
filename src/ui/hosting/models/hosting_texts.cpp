/*
 * Words the list of hosted projects, its link buttons and the login-item group of the settings, as
 * plain functions that hold no state and touch no window. Each one turns the values passed to it
 * into finished text or a small struct. The link choice leans on HostedProjectPresentation for its
 * https rule, and the usage line on formatMegabytes for sizes. The login-item summary works
 * through its cases in a fixed order, where an earlier match hides the later ones.
 */
#include "hosting_texts.h"

#include "hosted_project_presentation.h"
#include "hosting/build_output_inspector.h"

QString hostingUsageLine(const HostingPolicyDTO &policy)
{
    return QString::number(policy.projectsUsed) + QStringLiteral(" of ")
        + QString::number(policy.policy.maxProjectsPerOwner)
        + QStringLiteral(" used. Each project can be up to ")
        + formatMegabytes(policy.policy.maxSiteBytes)
        + QStringLiteral(". Only built files are published — never your source.");
}

QString hostedProjectsHint(bool hasProjects)
{
    if (hasProjects)
        return QStringLiteral("To publish something new, open a page an agent made and choose "
                              "Publish, or ask the agent that built it — its Publish card appears "
                              "in the room.");
    return QStringLiteral("Nothing published yet. Open a page an agent made and choose Publish, or "
                          "ask the agent to publish what it built — its Publish card appears in "
                          "the room. The project then shows up here.");
}

HostedProjectLinkActions hostedProjectLinkActions(const HostedProjectDTO &project)
{
    // The empty braces take the struct's defaults, so a project that isn't live offers neither
    // action.
    if (!project.isLive())
        return {};
    // The values fill the struct by position, `open` and then `copyLink`. A live project with an
    // http link gives {false, true}: its link can be copied but not opened from here.
    return {HostedProjectPresentation::openableLink(project.url).has_value(), true};
}

LoginItemSummary loginItemSummary(bool hostingOn, LoginItemStatus status,
                                  const std::optional<QString> &lastError)
{
    using S = LoginItemStatus;
    if (!hostingOn) {
        // With hosting off, an entry that is still enabled is the one case that needs the person
        // to act, so only it offers the folder button. A stored error isn't looked at in this
        // branch.
        if (status == S::Enabled)
            return {QStringLiteral("Still in Startup Applications"),
                    QStringLiteral("Dizuri will keep starting at login until it is removed from "
                                   "Startup Applications."),
                    true};
        return {QStringLiteral("Off"), QStringLiteral("Dizuri starts only when you open it."),
                false};
    }
    switch (status) {
    // Enabled returns before lastError is read, so an error kept from an earlier attempt can't
    // hide that the item now works.
    case S::Enabled:
        return {QStringLiteral("On"),
                QStringLiteral("Dizuri starts when you log in to this computer."), false};
    case S::NotRegistered:
    case S::NotFound:
    case S::Unknown:
        break;
    }
    // An error outranks the remaining states: NotRegistered with an error reads "Couldn’t turn on"
    // and shows the error's own text, not "Off in Startup Applications".
    if (lastError)
        return {QStringLiteral("Couldn’t turn on"), *lastError, true};
    if (status == S::NotRegistered)
        return {QStringLiteral("Off in Startup Applications"),
                QStringLiteral("Dizuri was removed from Startup Applications, so it won’t start "
                               "at login. Turn this off and on again to add it back."),
                true};
    if (status == S::NotFound)
        return {QStringLiteral("Needs turning on again"),
                QStringLiteral("Dizuri has moved since this was turned on. Turn this off and on "
                               "again."),
                false};
    return {QStringLiteral("Unknown"),
            QStringLiteral("The system didn’t say whether Dizuri will start at login."), true};
}
