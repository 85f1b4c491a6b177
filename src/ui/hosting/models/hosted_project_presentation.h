#pragma once

#include "hosting/hosted_wire_records.h"
#include "ui/kit/dialog_spec.h"
#include "ui/kit/status_views.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// How a hosted project reads wherever it shows (the projects list, the details sheet, the
// publish sheet's result): its status pill, its access wording, the fill of its saved data and
// the unpublish confirmation. Pure; no widgets.
namespace HostedProjectPresentation {

struct Pill
{
    QString label;
    TWStatus tone = TWStatus::Neutral;
    bool operator==(const Pill &) const = default;
};

// The status pill of a project, from its state (and, while active, its live deployment).
Pill statusPill(const HostedProjectDTO &project);

// "Private" or "Public".
QString accessWord(HostedVisibility visibility);
// "Only you" or "Anyone signed in to Tallowin".
QString accessCaption(HostedVisibility visibility);
// "Private · Only you", "Public · Anyone signed in to Tallowin".
QString accessLine(HostedVisibility visibility);

// The project's link when a person may be sent to it: the server hands out the link, and any
// scheme but https could start a program here. None otherwise.
std::optional<QUrl> openableLink(const std::optional<QString> &url);
std::optional<QUrl> openableLink(const QUrl &url);

// "No form responses yet", "1 form response", "<n> form responses".
QString formResponsesText(qint64 count);

// How full a project's saved data is: the bar's fraction and tone and the message under it.
struct Fill
{
    enum class Tone { Accent, Warning, Error };
    double fraction = 0;
    Tone tone = Tone::Accent;
    std::optional<QString> message;
    bool operator==(const Fill &) const = default;
};
Fill savedDataFill(qint64 bytes, qint64 limit);
// "1.2 MB of 50 MB".
QString savedDataAmount(const HostedDataUsageDTO &usage);

// The second part of a version row: "· 1.2 MB · 14 files" ("1 file").
QString versionFacts(const HostedDeploymentDTO &deployment);
// When the version was made, in the locale's short date and time: a version restored keeps its
// date (the time it went live again read as a new version).
QString versionTime(const HostedDeploymentDTO &deployment);

// The unpublish confirmation; its primary action runs `perform`.
TWDialogSpec unpublishDialogSpec(const HostedProjectDTO &project, std::function<void()> perform);
TWDialogSpec makePublicDialogSpec(const HostedProjectDTO &project, std::function<void()> perform);
TWDialogSpec deleteDialogSpec(const HostedProjectDTO &project, std::function<void()> perform);

} // namespace HostedProjectPresentation
