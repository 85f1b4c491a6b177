/*
 * Collects the files of one page transform in a State and works out the names they publish under.
 * Files enter through add, which leaves the limits to a prior canAdd; notes are gathered in the
 * report along the way. outputPaths depends on the order of adding, so it gives final names only
 * once all files are in. applyEdits is independent of State and turns a list of rewritten ranges
 * into new bytes.
 */
#include "hosting/pages/hosted_page_state.h"

#include "hosting/pages/hosted_page_classification.h"
#include "hosting/pages/hosted_page_paths.h"

#include <algorithm>
#include <numeric>

namespace HostedPageTransformer {
namespace {

// Two names with the same key are treated as one file: "Logo.PNG" and "logo.png" clash, as do a
// composed and a decomposed accented letter.
QString clashKey(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).toLower();
}

} // namespace

QByteArray applyEdits(const QList<Edit> &edits, const QByteArray &bytes)
{
    // Spliced from the end backwards. At one start a replacement goes first, as it lies after
    // the insertions there; insertions at one offset go in reverse so their texts read in the
    // given order.
    QList<qsizetype> order(edits.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto &left = edits[a].range;
        const auto &right = edits[b].range;
        if (left.start != right.start)
            return left.start > right.start;
        const bool leftInserts = left.length() == 0;
        if (leftInserts != (right.length() == 0))
            return !leftInserts;
        // The index breaks ties because std::sort is not stable; without it, edits at one start
        // could land in a varying order.
        return leftInserts ? a > b : a < b;
    });
    QByteArray out = bytes;
    qsizetype placedStart = bytes.size();
    for (const qsizetype index : order) {
        const Edit &edit = edits[index];
        const auto &range = edit.range;
        const bool inside
            = range.start >= 0 && range.start <= range.end && range.end <= bytes.size();
        // With edits on [2,5) and [4,6), the second is placed first and sets placedStart to 4, so
        // the first, ending at 5, is dropped. One ending exactly at 4 would land.
        if (!inside || range.end > placedStart)
            continue;
        out.replace(range.start, range.length(), edit.text.toUtf8());
        placedStart = range.start;
    }
    return out;
}

State::State(const QString &entry, const Limits &limits)
    : entry(entry)
    , entryDir(entry.contains(u'/') ? entry.left(entry.lastIndexOf(u'/')) : QString())
    , limits(limits)
{ }

// Each path should be added once: a second add replaces the data but lists the path again and
// counts its bytes again.
void State::add(const QString &path, const QByteArray &bytesOfFile, const std::optional<QUrl> &from)
{
    data.insert(path, bytesOfFile);
    order.append(path);
    bytes += bytesOfFile.size();
    if (from)
        origin.insert(path, *from);
}

// Both limits are inclusive: with maxFiles at 3 a third file fits and a fourth does not.
bool State::canAdd(const QByteArray &more) const
{
    return order.size() < limits.maxFiles && bytes + more.size() <= limits.maxBytes;
}

void State::note(List list, const QString &path, const QString &message)
{
    // The key leaves out the list, so an item first noted in one list is not repeated in another.
    const std::pair<QString, QString> key {path, message};
    if (noted.contains(key))
        return;
    noted.insert(key);
    QList<Report::Item> &items = list == List::Adapted ? report.adapted
        : list == List::LeftOut                        ? report.leftOut
                                                       : report.wontWork;
    items.append(Report::Item {path, message});
}

void State::noteScriptCalls(const QString &scriptText)
{
    for (const QString &found : HostedPageScanner::networkOrigins(scriptText)) {
        const QUrl url(found);
        const QString host = url.isValid() ? url.host().toLower() : QString();
        // The item is filed under the origin, not the script, so two scripts calling the same
        // origin give one entry.
        note(List::WontWork, found,
             isLocalHost(host) ? thisComputerMessage : callsOtherSiteMessage);
    }
}

// With the entry "site/index.html", "site/a.css" becomes "a.css" and "img/b.png" becomes
// "up/img/b.png". A file with a recorded origin keeps its path.
QString State::outputPath(const QString &path) const
{
    if (origin.contains(path) || entryDir.isEmpty())
        return path;
    const QString prefix = entryDir + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QStringLiteral("up/") + path;
}

QHash<QString, QString> State::outputPaths() const
{
    // The entry takes "index.html" before the loop, so another file wanting that name has to be
    // numbered.
    QHash<QString, QString> names {{entry, QStringLiteral("index.html")}};
    QSet<QString> taken {QStringLiteral("index.html")};
    for (const QString &path : order) {
        if (path == entry)
            continue;
        const QString publishable = HostedPagePaths::publishable(outputPath(path));
        QString name = publishable;
        // Numbers start at 2 and are applied to the publishable name each time, so suffixes do not
        // pile up. The file added first keeps the plain name.
        for (int n = 2; taken.contains(clashKey(name)); ++n)
            name = HostedPagePaths::numbered(publishable, n);
        names.insert(path, name);
        taken.insert(clashKey(name));
    }
    return names;
}

} // namespace HostedPageTransformer
