#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A room described before it exists, as the create-room form hands it on.
struct WorkPackageDraft
{
    QString name;
    QString subtitle;
    QString summary; // may hold line breaks
    QString band;
    QString objective;
    QStringList criteria; // one acceptance criterion each, in order
    QStringList tags; // in the order they were chosen

    bool operator==(const WorkPackageDraft &) const = default;
};

// How the form tidies what was typed. Blanks are the Unicode space separators and the tab; line
// breaks are U+000A to U+000D, U+0085, U+2028 and U+2029.
namespace WorkPackageDraftRules {

QString trimmedBlanks(const QString &text);
QString trimmedBlanksAndLineBreaks(const QString &text);
// Whether the primary button is enabled: the objective holds more than blanks (an objective of
// line breaks alone still enables it, and then submits nothing).
bool canSubmit(const QString &objective);
// The criteria text shown for a draft's list: one line each.
QString criteriaText(const QStringList &criteria);
// The draft of a submission, or none when the objective holds nothing but blanks and line
// breaks. The criteria are the text's lines trimmed of blanks, empty ones dropped; the name,
// subtitle, summary and band lose their blanks at both ends (a summary keeps a final line
// break); the tags go as they are.
std::optional<WorkPackageDraft> submitted(const WorkPackageDraft &fields,
                                          const QString &criteriaText);

} // namespace WorkPackageDraftRules
