/*
 * Checks the names that Markdown notes put in backquotes against the source tree and returns those
 * that do not match it. staleMapReferences first builds one snapshot of the tree: paths, folder
 * names, file stems and what each named body declares. It then reads each quote as a member such
 * as A::b, as a bare file name or as a path, whichever fits first, and asks the matching helper
 * for a refusal, where nullopt means the name was found. Quotes that fit none of these are passed
 * over. mapDocuments lists notes that a caller can hand in.
 */
#include "map_references.h"

#include "source_code.h"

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
    // Has to come before the test for a leading dot, which would turn .ci away.
    if (name == QLatin1String(".ci"))
        return true;
    return !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String("build"));
}

struct Tree
{
    QSet<QString> paths; // every file and folder, relative to the root
    QSet<QString> folderNames; // the last part of every folder
    QSet<QString> stems; // every file's path without its extension
    // A class, struct, enum or namespace -> the outermost level of each of its bodies: what it
    // declares, with comments, texts, nested bodies and parameter lists blanked out.
    QHash<QString, QStringList> declarations;
};

// The outermost level of a body: what lies inside nested braces or parentheses is blanked out.
QString outermostLevel(QStringView body)
{
    // The depth falls before a closing bracket is copied and rises after an opening one, so the
    // outermost brackets stay: "int f(int a) { return a; }" keeps "int f(", ")", "{" and "}" with
    // blanks between. memberRefusal needs the bracket after a name to recognise a function.
    QString level;
    level.reserve(body.size());
    int depth = 0;
    for (const QChar c : body) {
        if (c == u'}' || c == u')')
            --depth;
        level += depth > 0 ? u' ' : c;
        if (c == u'{' || c == u'(')
            ++depth;
    }
    return level;
}

// Every named body of a source: `class Name … {`, `struct`, `enum [class]`, `namespace A::B {`.
void readDeclarations(const QString &source, QHash<QString, QStringList> &declarations)
{
    // A brace must follow the name and its optional base list, so the forward declaration "class
    // A;" does not match. For "enum class Mode {" the try at enum fails on Mode, and the match
    // starts at class instead.
    static const QRegularExpression opening(
        QStringLiteral("\\b(?:class|struct|union|enum|namespace)\\s+([A-Za-z_][\\w:]*)"
                       "(?:<[^;{]*>)?(?:\\s+final)?\\s*(?::[^;{]*)?\\{"));
    const QString code = codeOnly(source);
    // The search goes on right after each opening brace, so nested bodies are found as well:
    // "class A { struct B { int x; }; };" files "int x;" under B, while A keeps "struct B {",
    // blanks and "};".
    auto matches = opening.globalMatch(code);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype start = match.capturedEnd();
        qsizetype end = start;
        for (int depth = 1; end < code.size(); ++end) {
            if (code[end] == u'{')
                ++depth;
            else if (code[end] == u'}' && --depth == 0)
                break;
        }
        const QString level = outermostLevel(QStringView(code).mid(start, end - start));
        // `namespace A::B {` opens B's body, declared in A.
        const QStringList names = match.captured(1).split(QStringLiteral("::"), Qt::SkipEmptyParts);
        // For A::B::C this files B under A and C under B, each written with an empty body so that
        // memberRefusal's pattern finds the name before a brace.
        for (qsizetype i = 0; i + 1 < names.size(); ++i)
            declarations[names[i]].append(names[i + 1] + QStringLiteral(" {}"));
        declarations[names.last()].append(level);
    }
}

Tree readTree(const QString &root)
{
    Tree tree;
    const QDir rootDir(root);
    // Hidden is asked for so that .ci is listed at all; isTreeFolder drops the other hidden
    // folders. Files directly in the root are not collected.
    for (const QString &top : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!isTreeFolder(top))
            continue;
        // The iterator below returns only what lies inside top, so top itself is entered by hand.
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
            // The extra 1 is the dot. Only the last extension goes, so config.h.in leaves the stem
            // config.h.
            if (!suffix.isEmpty())
                tree.stems.insert(relative.left(relative.size() - suffix.size() - 1));
            // A generated header's template declares what the header will.
            if (suffix == QLatin1String("h") || suffix == QLatin1String("cpp")
                || it.fileName().endsWith(QLatin1String(".h.in")))
                readDeclarations(readText(path), tree.declarations);
        }
    }
    return tree;
}

bool endsWithPath(const QSet<QString> &paths, const QString &wanted)
{
    if (paths.contains(wanted))
        return true;
    // The leading slash makes the match begin at a whole path part: "rooms/board.h" fits
    // "src/ui/rooms/board.h" but not "src/classrooms/board.h".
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
    // Collected paths have no closing slash, so "src/ui/" has to lose its own before it can match.
    while (wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    // The stems let a note write ui/rooms/board, without an extension, for a header and its source
    // together.
    if (endsWithPath(tree.paths, wanted) || endsWithPath(tree.stems, wanted))
        return std::nullopt;
    return QStringLiteral("no file or folder of the tree ends with this path");
}

bool isForeignName(const QString &name)
{
    // A capital must follow the Q, so QString counts as foreign while a class named Queue is
    // checked.
    static const QRegularExpression qtClass(QStringLiteral("^Q[A-Z]"));
    return name == QLatin1String("std") || name == QLatin1String("Qt") || name.contains(qtClass);
}

// Walks the chain pair by pair: for A::B::f, A must have a body, one of A's bodies must declare B,
// B must have a body, and one of those must declare f. Bodies are filed by their plain name, so
// classes of the same name share one list and a match in one of them is enough.
std::optional<QString> memberRefusal(const Tree &tree, const QStringList &parts)
{
    if (!tree.declarations.contains(parts.first()))
        return QStringLiteral("no file declares %1").arg(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString word = parts[i];
        // The tilde goes because the pattern begins at a word boundary; a destructor is then found
        // as its class name before a parenthesis.
        word.remove(QLatin1Char('~'));
        // Declared: a function, a member with or without its initial value, a nested type or
        // an alias, or an enumerator.
        const QRegularExpression declared(QStringLiteral("\\b%1\\s*(?:[(;={\\[,]|:(?!:)|$)")
                                              .arg(QRegularExpression::escape(word)));
        const QStringList &levels = tree.declarations[parts[i - 1]];
        const bool found = std::any_of(levels.begin(), levels.end(), [&](const QString &level) {
            return level.contains(declared);
        });
        if (!found)
            return QStringLiteral("%1 declares no %2").arg(parts[i - 1], word);
        if (i + 1 < parts.size() && !tree.declarations.contains(word))
            return QStringLiteral("no file declares %1").arg(word);
    }
    return std::nullopt;
}

// The file names a note quotes without a folder: sources and scripts, braces expanded.
QStringList bareFileNames(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[\\w.+{},-]+$"));
    static const QRegularExpression source(
        QStringLiteral("\\.(?:h|cpp|cmake|sh|py|js|in|md|txt)$"));
    if (!text.contains(name))
        return {};
    QStringList names = expandBraces(text);
    // The ending is tested after the braces are expanded, so board.{h,cpp} gives both board.h and
    // board.cpp. An empty list tells the caller to try the quote as a path.
    names.removeIf([](const QString &n) { return !n.contains(source); });
    return names;
}

// A file a note names alone lies in the note's folder or below it; the map's lie anywhere.
std::optional<QString> bareFileRefusal(const Tree &tree, const QString &document,
                                       const QString &name)
{
    // For src/ui/README.md the folder is "src/ui/". The architecture document gets an empty one,
    // which every path starts with, so the whole tree is searched.
    const QString folder = document == QLatin1String("docs/ARCHITECTURE.md")
        ? QString()
        : document.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    const QString tail = QLatin1Char('/') + name;
    const bool found = std::any_of(tree.paths.begin(), tree.paths.end(), [&](const QString &path) {
        return path.startsWith(folder) && (path.endsWith(tail) || path == folder + name);
    });
    if (found)
        return std::nullopt;
    return folder.isEmpty() ? QStringLiteral("no file of the tree has this name")
                            : QStringLiteral("no file under %1 has this name").arg(folder);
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
    // Read once and shared by all documents, since building it opens every header and source in
    // the collected folders.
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
                    // A quote shaped like a member is settled here, whether found or not, and is
                    // not tried as a file or path.
                    continue;
                }
                if (const QStringList names = bareFileNames(text); !names.isEmpty()) {
                    for (const QString &name : names) {
                        if (const auto reason = bareFileRefusal(tree, document, name))
                            stale.append({document, line, name, *reason});
                    }
                    continue;
                }
                if (!text.contains(pathLike) || !text.contains(QLatin1Char('/'))
                    || text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('.')))
                    continue;
                // A slash alone does not make a path: "and/or" is passed over unless the tree has
                // a folder named "and".
                if (!tree.folderNames.contains(
                        text.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('{'), 0, 0)))
                    continue;
                // Each choice is checked by itself: for ui/{kit,rooms} with only ui/kit in the
                // tree, the one entry reported is ui/rooms.
                for (const QString &path : expandBraces(text)) {
                    if (const auto reason = pathRefusal(tree, path))
                        stale.append({document, line, path, *reason});
                }
            }
        }
    }
    return stale;
}
