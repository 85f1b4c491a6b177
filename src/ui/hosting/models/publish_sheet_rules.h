#pragma once

#include "hosting/build_output_inspector.h"
#include "hosting/publish_coordinator.h"

#include <QString>

#include <optional>

// The publish sheet's rules and texts, over plain values so they test without a window.
namespace PublishSheetRules {

// The longest project name, in user-perceived characters.
inline constexpr int maxNameLength = 80;
// A findings list of this many rows or more scrolls.
inline constexpr int scrollingFindings = 5;
inline constexpr int findingsScrollHeight = 96;

// Whether Publish may be pressed: no problems, nothing busy, no download running, and in a new
// project a trimmed name of 1 to 80 characters.
bool canPublish(const InspectedBuild &build, const PublishCoordinator::Phase &phase,
                bool downloading, bool updateMode, const QString &name);
// The name as it is sent: white space and line breaks trimmed at both ends.
QString trimmedName(const QString &name);

QString title(bool updateMode);
QString subtitle(bool updateMode);
QString publishTitle(bool updateMode);

// "2.3 MB of 50 MB" and the bar's fraction (over the limit it reads over 1).
QString siteSize(qint64 totalBytes, qint64 maxSiteBytes);
double siteFraction(qint64 totalBytes, qint64 maxSiteBytes);
QString savedData(bool usesProjectData);
// "3 of 10 used, 4 with this one": what is used now, and with the project about to be made
// (a count that included it read as used before anything was published).
QString projectsUsed(qint64 used, qint64 maxProjects);

// A finding's path as its row shows it: "Build" for a finding about the whole build.
QString findingPath(const QString &path);
// Whether the report section shows at all: something adapted, left out or not working.
bool showsReport(const std::optional<HostedPageTransformer::Report> &report);
// The download button's title, none when nothing can be downloaded.
std::optional<QString> downloadTitle(qsizetype downloadable);

// The progress line of a phase; none for idle and published.
std::optional<QString> progressLine(const PublishCoordinator::Phase &phase);

// The result's lines: "<name> is ready" and the access line under the link.
QString readyLine(const QString &name);
QString resultAccess(bool updateMode, HostedVisibility visibility);

} // namespace PublishSheetRules
