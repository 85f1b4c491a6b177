#pragma once

#include <QString>

// Every run of "." or white space in a variable identifier segment becomes one "-"; nothing
// else changes and nothing is trimmed.
QString accessibilitySlug(const QString &segment);

QString setupPreviewReplayID(const QString &client, const QString &step);
QString teamBenchAddID(const QString &teamId, const QString &entryId);
QString teamBenchContractID(const QString &teamId, const QString &entryId);
QString teamMemberMenuID(const QString &teamId, const QString &memberId);
QString teamMemberRowID(const QString &teamId, const QString &memberId);
QString teamMemberCopyToID(const QString &teamId, const QString &memberId,
                           const QString &targetTeamId);
// "dialog." + slug(key) + "." + part (card, field, cancel, secondary, primary).
QString dialogID(const QString &key, const QString &part);
// "cue." + slug(key).
QString cueID(const QString &key);
