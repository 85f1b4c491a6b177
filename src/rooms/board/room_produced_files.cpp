/*
 * Turns a room's work package links into its list of files and supplies the texts a file's row
 * needs. The links are read twice: "produced" links give the files, and "contains" links later
 * give the title of the card a file names. Age and symbol depend on their arguments alone.
 */
#include "rooms/board/room_produced_files.h"

#include "agents/adapters/agent_client_texts.h"
#include "rooms/work_package_draft.h"

#include <QHash>

#include <algorithm>

QList<RoomBoardFile> roomProducedFiles(const QList<WorkPackageLinkDTO> &links)
{
    // Pointers into `links`, so sorting moves no records; they hold because `links` is not changed
    // here.
    QList<const WorkPackageLinkDTO *> produced;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.edgeType == QLatin1String("produced") && !link.target.task)
            produced << &link;
    }
    // Stable, so files with equal times keep the order of their links.
    std::stable_sort(produced.begin(), produced.end(),
                     [](const WorkPackageLinkDTO *a, const WorkPackageLinkDTO *b) {
                         return a->createdAt > b->createdAt;
                     });
    QList<RoomBoardFile> files;
    for (const WorkPackageLinkDTO *link : std::as_const(produced))
        files << RoomBoardFile {link->target.id, link->target.title, link->createdAt,
                                link->metadataTaskID()};
    return files;
}

std::optional<QString> producedFileTaskTitle(const RoomBoardFile &file,
                                             const QList<WorkPackageLinkDTO> &links)
{
    if (!file.taskID)
        return std::nullopt;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.edgeType != QLatin1String("contains") || link.target.id != *file.taskID)
            continue;
        // The first matching link decides: if its title is blank the answer is none, and later
        // links are not tried.
        const QString title = WorkPackageDraftRules::trimmedBlanksAndLineBreaks(link.target.title);
        return title.isEmpty() ? std::nullopt : std::optional(title);
    }
    return std::nullopt;
}

std::optional<QString> fileAgeText(const QString &timestamp, const QDateTime &now)
{
    if (timestamp.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> moment = AgentClientText::parseFlexibleDate(timestamp);
    if (!moment)
        return std::nullopt;
    const qint64 seconds = moment->secsTo(now);
    // Times in the future give negative seconds and also read "now".
    if (seconds <= 60)
        return QStringLiteral("now");
    // Every division rounds down: 7,100 seconds are 118 minutes, which reads "1h". The bounds 1440
    // and 10080 are the minutes of a day and of a week.
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    if (minutes < 1440)
        return QString::number(minutes / 60) + QLatin1Char('h');
    if (minutes < 10080)
        return QString::number(minutes / 1440) + QLatin1Char('d');
    return QString::number(minutes / 10080) + QLatin1Char('w');
}

QString fileKindSymbol(const QString &name)
{
    // Only the last non-empty piece counts: "Backup.TAR.GZ" gives "gz" and so "shippingbox".
    const QStringList pieces = name.toLower().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString extension = pieces.isEmpty() ? QString() : pieces.last();
    // Built once, at the first call; the keys are lower case to match the lowered name.
    static const QHash<QString, QString> symbols = [] {
        QHash<QString, QString> table;
        const auto add = [&](std::initializer_list<const char *> extensions, const char *symbol) {
            for (const char *ext : extensions)
                table.insert(QLatin1String(ext), QLatin1String(symbol));
        };
        add({"md", "markdown", "txt", "rtf", "doc", "docx"}, "doc.text");
        add({"pdf"}, "doc.richtext");
        add({"png", "jpg", "jpeg", "gif", "heic", "webp", "svg"}, "photo");
        add({"csv", "tsv", "xlsx", "numbers"}, "tablecells");
        add({"json", "yaml", "yml", "toml", "plist"}, "curlybraces");
        add({"swift", "ts", "tsx", "js", "jsx", "py", "go", "rs", "rb", "sh", "c", "h", "cpp"},
            "chevron.left.forwardslash.chevron.right");
        add({"zip", "tar", "gz", "dmg"}, "shippingbox");
        return table;
    }();
    return symbols.value(extension, QStringLiteral("doc"));
}
