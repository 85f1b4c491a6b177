#include "idle_slots.h"

#include "source_code.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The text of the braces that open at `open`, without them.
QString braced(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == u'{')
            ++depth;
        else if (text.at(i) == u'}' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return text.mid(open + 1);
}

// A lambda whose body is empty or only returns an empty value.
bool doesNothing(const QString &initializer)
{
    static const QRegularExpression empty(QStringLiteral(
        R"(^\[[^\]]*\]\s*(\((?:[^()]|\([^()]*\))*\))?\s*(->[^{]*)?\{\s*((co_)?return\s*(\{\s*\}|nullptr|)"
        R"(std::nullopt|false|0|[\w:<>]+\s*(\{\s*\}|\(\s*\)))?\s*;)?\s*\}$)"));
    const QString trimmed = initializer.trimmed();
    return trimmed.isEmpty() || empty.match(trimmed).hasMatch();
}

// Whether the comment lines right above `line` (0-based) give the reason.
bool saysWhyOptional(const QStringList &lines, int line)
{
    for (int i = line - 1; i >= 0; --i) {
        const QString text = lines.at(i).trimmed();
        if (!text.startsWith(QLatin1String("//")))
            return false;
        if (text.mid(2).trimmed().startsWith(QLatin1String("Optional:")))
            return true;
    }
    return false;
}

// The struct or class whose braces hold a declaration: its name (empty at namespace scope) and
// whether it declares a constructor of no arguments, which gives its members their defaults.
struct Enclosing
{
    QString name;
    bool defaultsInConstructor = false;
};

Enclosing enclosingType(const QString &code, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (code.at(i) == u'}') {
            ++depth;
        } else if (code.at(i) == u'{' && depth-- == 0) {
            static const QRegularExpression head(
                QStringLiteral(R"((?:struct|class)\s+(\w+)[^;{}()]*$)"));
            const qsizetype from = std::max<qsizetype>(0, i - 400);
            const QRegularExpressionMatch named = head.match(code.mid(from, i - from));
            if (!named.hasMatch())
                return {};
            const QRegularExpression constructor(
                QStringLiteral(R"(^\s*(?:explicit\s+)?%1\s*\(\s*\)\s*;)").arg(named.captured(1)),
                QRegularExpression::MultilineOption);
            return {named.captured(1), constructor.match(braced(code, i)).hasMatch()};
        }
    }
    return {};
}

// A plain function member counts where a struct gathers callbacks by its name.
bool gathersCallbacks(const QString &type)
{
    static const QRegularExpression name(
        QStringLiteral(R"((Services|Hooks|Callbacks|Handlers|Actions|Routes)$)"));
    return name.match(type).hasMatch();
}

} // namespace

QList<IdleSlot> idleSlots(const QString &header)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^[ \t]*(?:const\s+)?(Hook|std::function)<)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression name(QStringLiteral(R"(^\s*(\w+)\s*)"));
    const QString code = codeOnly(header);
    const QStringList lines = header.split(u'\n');
    QList<IdleSlot> found;
    for (auto match = declaration.globalMatch(code); match.hasNext();) {
        const QRegularExpressionMatch at = match.next();
        qsizetype end = 0;
        group(code, at.capturedEnd() - 1, &end);
        const QRegularExpressionMatch named = name.match(code.mid(end));
        if (!named.hasMatch())
            continue;
        // A class's own member holds what its constructor or a setter is given, which may be
        // nothing: it counts whatever the class is named and however it is made.
        // Any other struct's plain function member counts once it is given a default that does
        // nothing: a control calling it does nothing too.
        bool onlyWithADefault = false;
        if (!named.captured(1).startsWith(QLatin1String("m_"))) {
            const Enclosing type = enclosingType(code, at.capturedStart(1));
            if (type.defaultsInConstructor)
                continue;
            onlyWithADefault = at.captured(1) != u"Hook" && !gathersCallbacks(type.name);
        }
        const qsizetype next = end + named.capturedEnd();
        if (next >= code.size())
            continue;
        QString initializer;
        if (code.at(next) == u'{') {
            initializer = braced(code, next);
        } else if (code.at(next) == u'=') {
            // Up to the declaration's own semicolon, past those of a lambda's body.
            int depth = 0;
            qsizetype end = next + 1;
            for (; end < code.size() && (depth > 0 || code.at(end) != u';'); ++end) {
                if (code.at(end) == u'{' || code.at(end) == u'(')
                    ++depth;
                else if (code.at(end) == u'}' || code.at(end) == u')')
                    --depth;
            }
            initializer = code.mid(next + 1, end - next - 1);
        } else if (code.at(next) != u';') {
            continue; // a function, or a parameter
        }
        if (onlyWithADefault && initializer.trimmed().isEmpty())
            continue;
        const int line = int(code.left(at.capturedStart(1)).count(u'\n'));
        if (doesNothing(initializer) && !saysWhyOptional(lines, line))
            found.append({line + 1, named.captured(1)});
    }
    return found;
}

QStringList idleSlotsUnder(const QString &root, const QStringList &folders)
{
    QStringList found;
    const QDir base(root);
    for (const QString &folder : folders) {
        QDirIterator files(base.filePath(folder), {QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const IdleSlot &slot : idleSlots(QString::fromUtf8(file.readAll())))
                found.append(QStringLiteral("%1:%2 %3")
                                 .arg(base.relativeFilePath(path))
                                 .arg(slot.line)
                                 .arg(slot.name));
        }
    }
    found.sort();
    return found;
}
