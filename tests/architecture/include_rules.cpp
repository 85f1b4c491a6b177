/*
 * Reads include rules out of Markdown tables and checks the quoted includes of a source tree
 * against them. readIncludeRules turns table rows into an IncludeRules value; includeViolations
 * takes that value and the files on disk and returns what breaks the rules. Both bring header
 * paths to the same cleaned form, since a header is looked up by its exact path under the source
 * root. A file passes the area check and the UI folder check first, and one that fails either is
 * not read; then come the root class names and last the includes.
 */
#include "include_rules.h"

#include "source_code.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// Splitting "| a | b |" at the bars gives four parts, the outer two empty, and the middle two are
// the cells. Fewer than three parts means that no cell stands between two bars, and the empty list
// tells the caller that the line is no table row.
QStringList cells(const QString &row)
{
    QStringList parts = row.trimmed().split(QLatin1Char('|'));
    if (parts.size() < 3)
        return {};
    parts = parts.mid(1, parts.size() - 2);
    for (QString &part : parts) {
        part = part.trimmed();
        part.remove(QLatin1Char('`'));
    }
    return parts;
}

// A lone dash yields the empty set, so an area row with a dash makes the area known but lets it
// include no other area.
QSet<QString> names(const QString &cell)
{
    QSet<QString> result;
    for (const QString &word :
         cell.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        if (word != QLatin1String("—") && word != QLatin1String("-"))
            result.insert(word);
    }
    return result;
}

// The area of a path under src/: its first folder.
QString areaOf(const QString &relativePath)
{
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

const QString uiArea = QStringLiteral("ui");

// The UI folder of a path under src/ui: its second folder; "" for the area's own files.
QString uiFolderOf(const QString &relativePath)
{
    // "ui/ui_logging.h" has one slash and gives the empty folder; "ui/rooms/ports/steps.h" gives
    // "rooms", so deeper folders count as part of their UI folder.
    return relativePath.count(QLatin1Char('/')) < 2 ? QString()
                                                    : relativePath.section(QLatin1Char('/'), 1, 1);
}

QString uiName(const QString &folder)
{
    return folder.isEmpty() ? uiArea : uiArea + QLatin1Char('/') + folder;
}

// Why a file in UI folder `from` may not include one in `to`; none when it may.
std::optional<QString> uiRefusal(const QString &from, const QString &to, const IncludeRules &rules)
{
    if (from == to || to.isEmpty())
        return std::nullopt;
    // The comparison is strict: with kit on level 1 and rooms and teams on 2, rooms may include
    // kit but not teams. A target folder without a level falls through to the refusal, and so does
    // an includer directly in src/ui.
    if (!from.isEmpty() && rules.uiLevel.contains(to)
        && rules.uiLevel.value(to) < rules.uiLevel.value(from))
        return std::nullopt;
    return QStringLiteral("%1 may not include %2").arg(uiName(from), uiName(to));
}

// Where a file under src/ sits for the roots' rule: its UI folder ("ui/<folder>"), else its area.
QString placeOf(const QString &relativePath, bool inUI)
{
    return inUI ? uiName(uiFolderOf(relativePath)) : areaOf(relativePath);
}

// A row that names ui admits every UI folder, while one that names ui/shell admits that folder
// alone.
bool seesRoot(const QString &place, const IncludeRules::Root &root)
{
    return root.places.contains(place) || root.places.contains(areaOf(place));
}

QString rootRefusal(const QString &place, const QString &what, const IncludeRules::Root &root)
{
    // A QSet has no fixed order, so the places are sorted to give the same message on every run.
    QStringList places = root.places.values();
    places.sort();
    return QStringLiteral("%1 may not see %2 (only %3)").arg(place, what, places.join(u' '));
}

} // namespace

// Walks the lines once and remembers which table it is in. A known header row selects the table
// and a line without cells ends it, so a table must have no blank line inside. A repeated key
// replaces the earlier row.
std::optional<IncludeRules> readIncludeRules(const QString &markdown)
{
    IncludeRules rules;
    enum class Table { None, Areas, Published, UILevels, Roots };
    Table table = Table::None;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QStringList row = cells(line);
        if (row.isEmpty()) {
            table = Table::None;
            continue;
        }
        if (row.first() == QLatin1String("area") && row.last() == QLatin1String("may include")) {
            table = Table::Areas;
            continue;
        }
        if (row.first() == QLatin1String("published header")
            && row.last() == QLatin1String("read also by")) {
            table = Table::Published;
            continue;
        }
        if (row.first() == QLatin1String("root header") && row.size() == 3
            && row.last() == QLatin1String("seen only by")) {
            table = Table::Roots;
            continue;
        }
        if (row.first() == QLatin1String("UI level") && row.size() >= 2
            && row.at(1) == QLatin1String("folders")) {
            table = Table::UILevels;
            continue;
        }
        if (row.first().startsWith(QLatin1String("---")))
            continue;
        if (table == Table::UILevels && row.size() >= 2) {
            bool number = false;
            const int level = row.first().toInt(&number);
            if (number)
                for (const QString &folder : names(row.at(1)))
                    rules.uiLevel.insert(folder, level);
            continue;
        }
        if (table == Table::Roots && row.size() == 3) {
            rules.roots.insert(QDir::cleanPath(row.first()), {row.at(1), names(row.last())});
            continue;
        }
        if (table == Table::Areas)
            rules.mayInclude.insert(row.first(), names(row.last()));
        else if (table == Table::Published)
            rules.publishedTo.insert(QDir::cleanPath(row.first()), names(row.last()));
    }
    if (rules.mayInclude.isEmpty())
        return std::nullopt;
    return rules;
}

QList<IncludeViolation> includeViolations(const QString &srcRoot, const IncludeRules &rules)
{
    static const QRegularExpression includeLine(
        QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    const QDir root(srcRoot);
    QStringList files;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());

    QList<IncludeViolation> violations;
    const bool checksUI = !rules.uiLevel.isEmpty();
    for (const QString &file : files) {
        const QString area = areaOf(file);
        if (!rules.mayInclude.contains(area)) {
            violations.append(
                {file, 0, QString(), QStringLiteral("area %1 is not in the table").arg(area)});
            continue;
        }
        const bool inUI = checksUI && area == uiArea;
        const QString uiFolder = inUI ? uiFolderOf(file) : QString();
        if (inUI && !uiFolder.isEmpty() && !rules.uiLevel.contains(uiFolder)) {
            violations.append({file, 0, QString(),
                               QStringLiteral("UI folder %1 is not in the table").arg(uiFolder)});
            continue;
        }
        QFile source(root.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString whole = QString::fromUtf8(source.readAll());
        const QString place = placeOf(file, inUI);
        // A root's class named in code where the root may not be seen.
        for (auto it = rules.roots.cbegin(); it != rules.roots.cend(); ++it) {
            if (seesRoot(place, it.value()))
                continue;
            const QRegularExpression word(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(it->className)));
            const QStringList codeLines = codeOnly(whole).split(QLatin1Char('\n'));
            // i + 1 is the line in the source only while codeOnly keeps every line break. A line
            // that names the class twice gives one violation.
            for (qsizetype i = 0; i < codeLines.size(); ++i) {
                if (codeLines.at(i).contains(word))
                    violations.append({file, int(i) + 1, it->className,
                                       rootRefusal(place, it->className, it.value())});
            }
        }
        const QStringList lines = whole.split(QLatin1Char('\n'));
        int number = 0;
        for (const QString &text : lines) {
            ++number;
            const auto match = includeLine.match(text);
            if (!match.hasMatch())
                continue;
            const QString include = match.captured(1);
            // A quoted include is looked up beside the including file first, then from the source
            // root. relativeFilePath folds the parent steps, so "../shell/app.h" in ui/kit becomes
            // "ui/shell/app.h", the form the rules use as key.
            const QString beside = QFileInfo(root.filePath(file)).dir().filePath(include);
            QString target;
            if (QFileInfo::exists(beside))
                target = root.relativeFilePath(QFileInfo(beside).absoluteFilePath());
            else if (QFileInfo::exists(root.filePath(include)))
                target = QDir::cleanPath(include);
            else
                continue; // generated files (.moc) and headers of other trees
            // A refused root header ends the checks for this include. A place that may see the
            // root must still pass the area and level checks below.
            if (const auto restricted = rules.roots.constFind(target);
                restricted != rules.roots.cend() && !seesRoot(place, restricted.value())) {
                violations.append(
                    {file, number, include, rootRefusal(place, target, restricted.value())});
                continue;
            }
            const QString targetArea = areaOf(target);
            // Between two UI files the levels alone decide; the area check below would let them
            // through, because both lie in the same area.
            if (inUI && targetArea == uiArea) {
                if (const auto refusal = uiRefusal(uiFolder, uiFolderOf(target), rules))
                    violations.append({file, number, include, *refusal});
                continue;
            }
            if (targetArea == area || rules.mayInclude.value(area).contains(targetArea)
                || rules.publishedTo.value(target).contains(area))
                continue;
            violations.append({file, number, include,
                               QStringLiteral("%1 may not include %2").arg(area, targetArea)});
        }
    }
    // Within a file the root class names are found before the includes, so lines come out of
    // order. The stable sort merges both passes by line and keeps the order of findings that share
    // one.
    std::stable_sort(violations.begin(), violations.end(),
                     [](const IncludeViolation &a, const IncludeViolation &b) {
                         return std::pair(a.file, a.line) < std::pair(b.file, b.line);
                     });
    return violations;
}
