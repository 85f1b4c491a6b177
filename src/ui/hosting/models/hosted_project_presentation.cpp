/*
 * Turns hosted project data into the words, tones and dialogs the interface shows. The functions
 * keep no state and change nothing: each works from its arguments, apart from versionTime(), which
 * also reads the user's time zone and locale. The dialog functions share one builder and only
 * describe a dialog; the action they are given runs when its primary button is used.
 */
#include "hosted_project_presentation.h"

#include "hosting/build_output_inspector.h"

#include <QDateTime>
#include <QLocale>

namespace HostedProjectPresentation {

Pill statusPill(const HostedProjectDTO &project)
{
    switch (project.state) {
    case HostedProjectState::Active:
        // A live deployment settles the pill at once. Without one, "Not published" is said only if
        // liveKnown isn't false; otherwise the pill admits that the check gave no answer.
        if (project.activeDeploymentId)
            return {QStringLiteral("Live"), TWStatus::Success};
        if (project.liveKnown == false)
            return {QStringLiteral("Couldn't check"), TWStatus::Neutral};
        return {QStringLiteral("Not published"), TWStatus::Neutral};
    case HostedProjectState::Unpublished:
        return {QStringLiteral("Unpublished"), TWStatus::Neutral};
    case HostedProjectState::Suspended:
        return {QStringLiteral("Suspended"), TWStatus::Warning};
    case HostedProjectState::Deleting:
    case HostedProjectState::Deleted:
        return {QStringLiteral("Deleted"), TWStatus::Warning};
    case HostedProjectState::Unknown:
        break;
    }
    return {QStringLiteral("Unavailable"), TWStatus::Warning};
}

QString accessWord(HostedVisibility visibility)
{
    // Anything other than Public reads as private, here and in the caption, so the two halves of
    // accessLine() agree.
    return visibility == HostedVisibility::Public ? QStringLiteral("Public")
                                                  : QStringLiteral("Private");
}

QString accessCaption(HostedVisibility visibility)
{
    return visibility == HostedVisibility::Public ? QStringLiteral("Anyone signed in to Tallowin")
                                                  : QStringLiteral("Only you");
}

QString accessLine(HostedVisibility visibility)
{
    return accessWord(visibility) + QStringLiteral(" · ") + accessCaption(visibility);
}

std::optional<QUrl> openableLink(const QUrl &url)
{
    // Only an https address with a host may be opened; http and file addresses give none. QUrl
    // lower-cases the scheme when parsing, so one written in capitals passes too.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> openableLink(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    // Strict parsing makes malformed text invalid instead of repairing it. A raw space in the
    // path, for example, ends in none.
    return openableLink(QUrl(*url, QUrl::StrictMode));
}

QString formResponsesText(qint64 count)
{
    if (count == 0)
        return QStringLiteral("No form responses yet");
    if (count == 1)
        return QStringLiteral("1 form response");
    return QString::number(count) + QStringLiteral(" form responses");
}

// Gives the filled share and, from 80 percent, a warning. With a limit of 100, 79 bytes carry no
// message, 80 give the warning and 100 the error. The fraction isn't capped: 120 bytes give 1.2,
// so whoever draws it must allow for values above 1.
Fill savedDataFill(qint64 bytes, qint64 limit)
{
    // Limits below 2 divide by 1, which avoids a division by zero. A limit of 0 still counts as
    // full, even with 0 bytes, through the comparison below.
    const double divisor = limit >= 2 ? double(limit) : 1.0;
    Fill fill;
    fill.fraction = double(bytes) / divisor;
    if (bytes >= limit) {
        fill.tone = Fill::Tone::Error;
        fill.message = QStringLiteral("Full. Nobody can save new data until some is removed.");
    } else if (fill.fraction >= 0.8) {
        fill.tone = Fill::Tone::Warning;
        fill.message
            = QStringLiteral("Nearly full. Visitors can't save once it reaches the limit.");
    }
    return fill;
}

QString savedDataAmount(const HostedDataUsageDTO &usage)
{
    return formatMegabytes(usage.bytes) + QStringLiteral(" of ") + formatMegabytes(usage.limit);
}

QString versionFacts(const HostedDeploymentDTO &deployment)
{
    // The text opens with a separator because it is meant to follow something else on the same
    // line.
    return QStringLiteral("· ") + formatMegabytes(deployment.totalBytes) + QStringLiteral(" · ")
        + QString::number(deployment.fileCount)
        + (deployment.fileCount == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString versionTime(const HostedDeploymentDTO &deployment)
{
    // When the version was made: a restored one keeps its own date (it is live again, as its
    // pill says), never the restore's, which would read as a new version.
    const double ms = deployment.createdAt;
    // createdAt is in milliseconds and the fraction of a second is cut off: 1700000000900 becomes
    // second 1700000000. It is then shown in the computer's time zone and the locale's short
    // format.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(ms / 1000.0)).toLocalTime();
    return QLocale().toString(at, QLocale::ShortFormat);
}

namespace {

// The common shape of the confirmations. The project's name goes in as the scope, and the key
// tells the kinds of dialog apart.
TWDialogSpec confirmation(TWDialogSpec::Kind kind, const QString &key, const QString &symbol,
                          const HostedProjectDTO &project, QString title, QString body,
                          const QString &primary, const QString &cancel,
                          std::function<void()> perform)
{
    TWDialogSpec dialog;
    dialog.kind = kind;
    dialog.key = key;
    dialog.symbol = symbol;
    dialog.scope = project.name;
    dialog.title = std::move(title);
    dialog.body = std::move(body);
    dialog.primary.title = primary;
    // The closure owns the action, so the spec can outlive the call that built it. The text it is
    // passed is ignored, and an empty action makes the button do nothing here.
    dialog.primary.perform = [perform = std::move(perform)](const QString &) {
        if (perform)
            perform();
    };
    dialog.cancelTitle = cancel;
    return dialog;
}

} // namespace

TWDialogSpec unpublishDialogSpec(const HostedProjectDTO &project, std::function<void()> perform)
{
    return confirmation(
        TWDialogSpec::Kind::Destructive, QStringLiteral("hostingUnpublish"),
        QStringLiteral("eye.slash"), project,
        QStringLiteral("Unpublish ") + project.name + QStringLiteral("?"),
        QStringLiteral("It stops opening right away for everyone with the link. The link and "
                       "everyone's saved data are kept, and you can publish it again at any "
                       "time."),
        QStringLiteral("Unpublish"), QStringLiteral("Cancel"), std::move(perform));
}

TWDialogSpec makePublicDialogSpec(const HostedProjectDTO &project, std::function<void()> perform)
{
    // This one is a plain confirmation and not a destructive one, as the change can be undone. Its
    // cancel button names the outcome, "Keep private".
    return confirmation(
        TWDialogSpec::Kind::Confirm, QStringLiteral("hostingMakePublic"),
        QStringLiteral("person.2"), project,
        QStringLiteral("Make ") + project.name + QStringLiteral(" public?"),
        QStringLiteral("Anyone signed in to Tallowin with the link can open it and read its "
                       "shared content. Your own progress stays yours, and each visitor gets "
                       "their own. It isn't listed anywhere, and you can make it private again "
                       "at any time."),
        QStringLiteral("Make public"), QStringLiteral("Keep private"), std::move(perform));
}

TWDialogSpec deleteDialogSpec(const HostedProjectDTO &project, std::function<void()> perform)
{
    // Marked destructive like unpublishing, but its text must also say that saved data goes and
    // that restoring is possible only for a few days.
    return confirmation(
        TWDialogSpec::Kind::Destructive, QStringLiteral("hostingDelete"), QStringLiteral("trash"),
        project, QStringLiteral("Delete ") + project.name + QStringLiteral("?"),
        QStringLiteral("It stops opening right away for everyone, and everyone's saved data in "
                       "it goes with it. You can restore it for a few days before it's removed "
                       "for good."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), std::move(perform));
}

} // namespace HostedProjectPresentation
