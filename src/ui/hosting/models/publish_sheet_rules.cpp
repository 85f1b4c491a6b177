/*
 * Decides when the publish sheet may publish and words its lines, as functions of their arguments
 * with no state between calls. The sheet's phase drives two of them: canPublish refuses while it
 * is busy, and progressLine turns it into a line of text. Name checks go through trimmedName, so
 * surrounding white space doesn't count towards the length. The access wording comes from
 * HostedProjectPresentation, which keeps it the same as elsewhere in the app.
 */
#include "publish_sheet_rules.h"

#include "hosted_project_presentation.h"

#include "tallowin_kit/text_rules.h"

#include <algorithm>

namespace PublishSheetRules {

QString trimmedName(const QString &name)
{
    return name.trimmed();
}

bool canPublish(const InspectedBuild &build, const PublishCoordinator::Phase &phase,
                bool downloading, bool updateMode, const QString &name)
{
    // These conditions block an update as much as a new project, so they come before the
    // updateMode shortcut.
    if (!build.problems.isEmpty() || phase.isBusy() || downloading)
        return false;
    // An update leaves the name unchecked, so an empty or overlong one doesn't stop it.
    if (updateMode)
        return true;
    // Counts graphemes, not QString's UTF-16 units, so an emoji built from several code points
    // counts as one. A name of spaces only trims to 0 and is refused; 80 passes and 81 doesn't.
    const qsizetype length = TallowinKit::TextRules::graphemeCount(trimmedName(name));
    return length >= 1 && length <= maxNameLength;
}

QString title(bool updateMode)
{
    return updateMode ? QStringLiteral("Publish update") : QStringLiteral("Publish project");
}

QString subtitle(bool updateMode)
{
    return updateMode ? QStringLiteral("Same link. Saved data stays.")
                      : QStringLiteral("You get a link that works in any browser.");
}

QString publishTitle(bool updateMode)
{
    return updateMode ? QStringLiteral("Publish update") : QStringLiteral("Publish");
}

QString siteSize(qint64 totalBytes, qint64 maxSiteBytes)
{
    return formatMegabytes(totalBytes) + QStringLiteral(" of ") + formatMegabytes(maxSiteBytes);
}

double siteFraction(qint64 totalBytes, qint64 maxSiteBytes)
{
    // The limit is raised to at least 1 so that a limit of 0 can't divide by zero, and the casts
    // avoid integer division. 60 MB against a limit of 50 MB gives 1.2; nothing is clamped here.
    return double(totalBytes) / double(std::max<qint64>(1, maxSiteBytes));
}

QString savedData(bool usesProjectData)
{
    return usesProjectData ? QStringLiteral("Each visitor has their own saved data")
                           : QStringLiteral("Doesn't save data");
}

QString projectsUsed(qint64 used, qint64 maxProjects)
{
    return QString::number(used) + QStringLiteral(" of ") + QString::number(maxProjects)
        + QStringLiteral(" used, ") + QString::number(used + 1) + QStringLiteral(" with this one");
}

QString findingPath(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("Build") : path;
}

bool showsReport(const std::optional<HostedPageTransformer::Report> &report)
{
    // A report can be present and still have nothing to say: with all three lists empty the
    // section stays hidden.
    return report
        && (!report->adapted.isEmpty() || !report->leftOut.isEmpty()
            || !report->wontWork.isEmpty());
}

std::optional<QString> downloadTitle(qsizetype downloadable)
{
    if (downloadable < 1)
        return std::nullopt;
    return downloadable == 1 ? QStringLiteral("Download a copy")
                             : QStringLiteral("Download copies");
}

std::optional<QString> progressLine(const PublishCoordinator::Phase &phase)
{
    using Kind = PublishCoordinator::Phase::Kind;
    switch (phase.kind) {
    case Kind::Preparing:
        return QStringLiteral("Preparing…");
    case Kind::Uploading:
        // The first arg() fills %1 and the second %2, so 3 done of 14 reads "Uploading 3 of 14…".
        return QStringLiteral("Uploading %1 of %2…").arg(phase.done).arg(phase.total);
    case Kind::Activating:
        return QStringLiteral("Going live…");
    case Kind::Failed:
        // A failure uses the same line as the progress, with the text the phase carries.
        return phase.text;
    case Kind::Idle:
    case Kind::Published:
        break;
    }
    return std::nullopt;
}

QString readyLine(const QString &name)
{
    return name + QStringLiteral(" is ready");
}

QString resultAccess(bool updateMode, HostedVisibility visibility)
{
    // An update ignores the visibility passed in and speaks only of the link.
    if (updateMode)
        return QStringLiteral("The link stays the same.");
    return HostedProjectPresentation::accessWord(visibility) + QStringLiteral(" · ")
        + HostedProjectPresentation::accessCaption(visibility).toLower();
}

} // namespace PublishSheetRules
