#include "include_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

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

} // namespace

std::optional<IncludeRules> readIncludeRules(const QString &markdown)
{
    IncludeRules rules;
    enum class Table { none, areas, published } table = Table::none;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QStringList row = cells(line);
        if (row.isEmpty()) {
            table = Table::none;
            continue;
        }
        if (row.first() == QLatin1String("area") && row.last() == QLatin1String("may include")) {
            table = Table::areas;
            continue;
        }
        if (row.first() == QLatin1String("published header")
            && row.last() == QLatin1String("read also by")) {
            table = Table::published;
            continue;
        }
        if (row.first().startsWith(QLatin1String("---")))
            continue;
        if (table == Table::areas)
            rules.mayInclude.insert(row.first(), names(row.last()));
        else if (table == Table::published)
            rules.publishedTo.insert(row.first(), names(row.last()));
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
    for (const QString &file : files) {
        const QString area = areaOf(file);
        if (!rules.mayInclude.contains(area)) {
            violations.append(
                {file, 0, QString(), QStringLiteral("area %1 is not in the table").arg(area)});
            continue;
        }
        QFile source(root.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream stream(&source);
        int number = 0;
        while (!stream.atEnd()) {
            const QString text = stream.readLine();
            ++number;
            const auto match = includeLine.match(text);
            if (!match.hasMatch())
                continue;
            const QString include = match.captured(1);
            const QString beside = QFileInfo(root.filePath(file)).dir().filePath(include);
            QString target;
            if (QFileInfo::exists(beside))
                target = root.relativeFilePath(QFileInfo(beside).absoluteFilePath());
            else if (QFileInfo::exists(root.filePath(include)))
                target = QDir::cleanPath(include);
            else
                continue; // generated files (.moc) and headers of other trees
            const QString targetArea = areaOf(target);
            if (targetArea == area || rules.mayInclude.value(area).contains(targetArea)
                || rules.publishedTo.value(target).contains(area))
                continue;
            violations.append({file, number, include,
                               QStringLiteral("%1 may not include %2").arg(area, targetArea)});
        }
    }
    return violations;
}
