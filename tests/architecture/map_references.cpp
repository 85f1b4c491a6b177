#include "map_references.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The root's own folders: build folders and hidden ones (but the CI's) are not the tree.
bool isTreeFolder(const QString &name)
{
    if (name == QLatin1String(".ci"))
        return true;
    return !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String("build"));
}

struct Tree
{
    QSet<QString> paths; // every file and folder, relative to the root
    QSet<QString> folderNames; // the last part of every folder
    QSet<QString> stems; // every file's path without its extension
    QHash<QString, QStringList> declaredIn; // a class, struct or namespace -> files declaring it
    QHash<QString, QString> text; // source file -> its text
};

Tree readTree(const QString &root)
{
    Tree tree;
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct|namespace)\\s+([A-Za-z_][\\w:]*)\\b(?!\\s*;)"));
    const QDir rootDir(root);
    for (const QString &top : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!isTreeFolder(top))
            continue;
        tree.paths.insert(top);
        tree.folderNames.insert(top);
        QDirIterator it(rootDir.filePath(top),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = rootDir.relativeFilePath(path);
            tree.paths.insert(relative);
            if (it.fileInfo().isDir()) {
                tree.folderNames.insert(it.fileName());
                continue;
            }
            const QString suffix = it.fileInfo().suffix();
            if (!suffix.isEmpty())
                tree.stems.insert(relative.left(relative.size() - suffix.size() - 1));
            if (suffix != QLatin1String("h") && suffix != QLatin1String("cpp"))
                continue;
            const QString text = readText(path);
            auto matches = declaration.globalMatch(text);
            // `namespace A::B` declares both.
            while (matches.hasNext()) {
                for (const QString &name :
                     matches.next().captured(1).split(QStringLiteral("::"), Qt::SkipEmptyParts))
                    tree.declaredIn[name].append(relative);
            }
            tree.text.insert(relative, text);
        }
    }
    return tree;
}

bool endsWithPath(const QSet<QString> &paths, const QString &wanted)
{
    if (paths.contains(wanted))
        return true;
    const QString tail = QLatin1Char('/') + wanted;
    return std::any_of(paths.begin(), paths.end(),
                       [&](const QString &path) { return path.endsWith(tail); });
}

// `a/{b,c}.h` -> a/b.h, a/c.h.
QStringList expandBraces(const QString &text)
{
    static const QRegularExpression braces(QStringLiteral("^(.*)\\{([^}]*)\\}(.*)$"));
    const auto match = braces.match(text);
    if (!match.hasMatch())
        return {text};
    QStringList expanded;
    for (const QString &choice : match.captured(2).split(QLatin1Char(',')))
        expanded.append(match.captured(1) + choice + match.captured(3));
    return expanded;
}

std::optional<QString> pathRefusal(const Tree &tree, const QString &path)
{
    QString wanted = path;
    while (wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    if (endsWithPath(tree.paths, wanted) || endsWithPath(tree.stems, wanted))
        return std::nullopt;
    return QStringLiteral("no file or folder of the tree ends with this path");
}

bool isForeignName(const QString &name)
{
    static const QRegularExpression qtClass(QStringLiteral("^Q[A-Z]"));
    return name == QLatin1String("std") || name == QLatin1String("Qt") || name.contains(qtClass);
}

std::optional<QString> memberRefusal(const Tree &tree, const QStringList &parts)
{
    const QStringList files = tree.declaredIn.value(parts.first());
    if (files.isEmpty())
        return QStringLiteral("no file declares %1").arg(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString word = parts[i];
        word.remove(QLatin1Char('~'));
        const QRegularExpression asWord(QStringLiteral("\\b%1\\b").arg(word));
        const bool found = std::any_of(files.begin(), files.end(), [&](const QString &file) {
            return tree.text.value(file).contains(asWord);
        });
        if (!found)
            return QStringLiteral("no file declaring %1 has %2").arg(parts.first(), word);
    }
    return std::nullopt;
}

} // namespace

QStringList mapDocuments(const QString &root)
{
    QStringList documents {QStringLiteral("docs/ARCHITECTURE.md")};
    const QDir rootDir(root);
    for (const QString &top : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isTreeFolder(top))
            continue;
        QDirIterator it(rootDir.filePath(top), {QStringLiteral("README.md")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            documents.append(rootDir.relativeFilePath(it.next()));
    }
    documents.sort();
    return documents;
}

QList<StaleMapReference> staleMapReferences(const QString &root, const QStringList &documents)
{
    const Tree tree = readTree(root);
    static const QRegularExpression quoted(QStringLiteral("`([^`\\n]+)`"));
    static const QRegularExpression member(
        QStringLiteral("^([A-Z]\\w*(?:::~?[A-Za-z_]\\w*)+)(?:\\(\\))?$"));
    static const QRegularExpression pathLike(QStringLiteral("^[\\w./{},+-]+$"));
    QList<StaleMapReference> stale;
    for (const QString &document : documents) {
        const QStringList lines = readText(QDir(root).filePath(document)).split(QLatin1Char('\n'));
        for (qsizetype index = 0; index < lines.size(); ++index) {
            auto matches = quoted.globalMatch(lines[index]);
            while (matches.hasNext()) {
                const QString text = matches.next().captured(1);
                const int line = int(index) + 1;
                if (const auto named = member.match(text); named.hasMatch()) {
                    const QStringList parts = named.captured(1).split(QStringLiteral("::"));
                    if (isForeignName(parts.first()))
                        continue;
                    if (const auto reason = memberRefusal(tree, parts))
                        stale.append({document, line, text, *reason});
                    continue;
                }
                if (!text.contains(pathLike) || !text.contains(QLatin1Char('/'))
                    || text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('.')))
                    continue;
                if (!tree.folderNames.contains(
                        text.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('{'), 0, 0)))
                    continue;
                for (const QString &path : expandBraces(text)) {
                    if (const auto reason = pathRefusal(tree, path))
                        stale.append({document, line, path, *reason});
                }
            }
        }
    }
    return stale;
}
