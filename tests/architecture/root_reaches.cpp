#include "root_reaches.h"

#include "source_code.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The code without comments or literals, and without the '/' a blanked comment keeps.
QString blanked(const QString &source)
{
    QString code = codeOnly(source);
    static const QRegularExpression commentMark(QStringLiteral("/(?=[ ]*(?:\\n|$))"));
    for (const QRegularExpressionMatch &found : commentMark.globalMatch(code))
        code[found.capturedStart()] = u' ';
    return code;
}

// The text from `open` (a '{') to its matching '}', both included; blanked code has no brackets
// in literals or comments.
qsizetype braceEnd(const QString &code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code.at(i) == u'{')
            ++depth;
        else if (code.at(i) == u'}' && --depth == 0)
            return i + 1;
    }
    return code.size();
}

QChar previousNonSpace(const QString &code, qsizetype at)
{
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (!code.at(i).isSpace())
            return code.at(i);
    }
    return QChar();
}

// What a body names: its members, the root's methods it calls, and the accessors it calls on
// the root handed to it under `handle`.
struct Names
{
    QSet<QString> members;
    QSet<QString> calls;
};

Names namesIn(const QString &body, const QString &handle)
{
    Names names;
    static const QRegularExpression member(QStringLiteral("\\b(m_\\w+)"));
    for (const QRegularExpressionMatch &found : member.globalMatch(body))
        names.members.insert(found.captured(1));
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
    for (const QRegularExpressionMatch &found : call.globalMatch(body))
        names.calls.insert(found.captured(1));
    if (!handle.isEmpty()) {
        const QRegularExpression accessor(QStringLiteral("\\b%1\\s*(?:\\.|->)\\s*(\\w+)\\s*\\(")
                                              .arg(QRegularExpression::escape(handle)));
        for (const QRegularExpressionMatch &found : accessor.globalMatch(body))
            names.calls.insert(found.captured(1));
    }
    return names;
}

// Every function body of the sources by name: the class's methods, and the functions and
// constructors that take the class as a reference (with the name they give it).
struct Bodies
{
    // name -> (body, the same with its comments)
    QHash<QString, QList<std::pair<QString, QString>>> methods;
    // name -> (body, handle)
    QHash<QString, QList<std::pair<QString, QString>>> takers;
};

Bodies bodiesOf(const QString &className, const QList<QString> &sources)
{
    Bodies bodies;
    const QRegularExpression method(
        QStringLiteral("\\b%1::(\\w+)\\s*\\(").arg(QRegularExpression::escape(className)));
    const QRegularExpression taker(QStringLiteral("\\b([\\w:]+)\\s*\\(\\s*%1\\s*&\\s*(\\w+)\\s*\\)")
                                       .arg(QRegularExpression::escape(className)));
    for (const QString &source : sources) {
        const QString code = blanked(source);
        // A definition's body opens before the next ';' (a declaration has none).
        const auto bodyAfter
            = [&code](qsizetype from) -> std::optional<std::pair<qsizetype, qsizetype>> {
            const qsizetype brace = code.indexOf(u'{', from);
            const qsizetype semicolon = code.indexOf(u';', from);
            if (brace < 0 || (semicolon >= 0 && semicolon < brace))
                return std::nullopt;
            return std::pair(brace, braceEnd(code, brace) - brace);
        };
        for (const QRegularExpressionMatch &found : method.globalMatch(code)) {
            qsizetype end = 0;
            group(code, found.capturedEnd() - 1, &end);
            if (const auto body = bodyAfter(end)) {
                bodies.methods[found.captured(1)].append(
                    {code.mid(body->first, body->second), source.mid(body->first, body->second)});
            }
        }
        for (const QRegularExpressionMatch &found : taker.globalMatch(code)) {
            if (const auto body = bodyAfter(found.capturedEnd())) {
                QString name = found.captured(1);
                name = name.mid(name.lastIndexOf(u':') + 1);
                bodies.takers[name].append(
                    {code.mid(body->first, body->second), found.captured(2)});
            }
        }
    }
    return bodies;
}

class Reader
{
public:
    Reader(const QString &className, const QString &header, const QList<QString> &sources)
        : m_bodies(bodiesOf(className, sources))
    {
        const QString code = blanked(header);
        static const QRegularExpression declared(QStringLiteral(
            "(?:^|\\n)(?!\\s*return\\b)([^\\n(){}]*?)\\b(m_\\w+)\\s*(?:=[^;\\n]*)?;"));
        for (const QRegularExpressionMatch &found : declared.globalMatch(code)) {
            const QString name = found.captured(2);
            // A declaration has a type before the name; an assignment does not.
            if (found.captured(1).trimmed().isEmpty() || m_order.contains(name))
                continue;
            m_order.insert(name, int(m_order.size()));
            static const QRegularExpression once(QStringLiteral("\\bconst\\s+std::unique_ptr\\b"));
            if (found.captured(1).contains(once))
                m_structs.insert(name);
        }
        static const QRegularExpression accessor(
            QStringLiteral("\\b(\\w+)\\s*\\(\\s*\\)\\s*(?:const\\s*)?\\{\\s*return\\s*\\*?\\s*(m_"
                           "\\w+)\\s*;\\s*\\}"));
        for (const QRegularExpressionMatch &found : accessor.globalMatch(code))
            m_accessors.insert(found.captured(1), found.captured(2));
    }

    // The members a body reaches, through the root's methods and the root handed on.
    QSet<QString> reached(const QString &body, const QString &handle)
    {
        QSet<QString> members;
        QSet<QString> seen;
        QList<std::pair<QString, QString>> pending {{body, handle}};
        while (!pending.isEmpty()) {
            const auto [text, name] = pending.takeLast();
            const Names names = namesIn(text, name);
            members.unite(names.members);
            for (const QString &call : names.calls) {
                if (m_accessors.contains(call))
                    members.insert(m_accessors.value(call));
                if (seen.contains(call))
                    continue;
                seen.insert(call);
                for (const auto &method : m_bodies.methods.value(call))
                    pending.append({method.first, QString()});
                // A function the body hands the root to (by `*this` or its own handle).
                if (text.contains(QRegularExpression(
                        QStringLiteral("\\b%1\\s*\\(\\s*(?:\\*\\s*this|%2)\\s*[,)]")
                            .arg(call, name.isEmpty() ? QStringLiteral("\\*this") : name)))) {
                    for (const auto &taker : m_bodies.takers.value(call))
                        pending.append(taker);
                }
            }
        }
        return members;
    }

    bool isLaterStruct(const QString &member, const QString &than) const
    {
        return m_structs.contains(member) && m_order.value(member, -1) > m_order.value(than, -1);
    }

    Bodies m_bodies;
    QHash<QString, int> m_order;
    QSet<QString> m_structs;
    QHash<QString, QString> m_accessors;
};

// Whether the nearest comment above `at` (within `text`) starts with "Cycle" or "Upward".
bool namedAbove(const QString &text, qsizetype at)
{
    const QStringList lines = text.left(at).split(u'\n');
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.startsWith(QStringLiteral("//")))
            continue;
        // The first line of the block.
        qsizetype first = i;
        while (first > 0 && lines.at(first - 1).trimmed().startsWith(QStringLiteral("//")))
            --first;
        const QString opening = lines.at(first).trimmed().mid(2).trimmed();
        return opening.startsWith(QStringLiteral("Cycle"))
            || opening.startsWith(QStringLiteral("Upward"));
    }
    return false;
}

// The closures capturing `this` in `code` (a lambda's capture list after '(', ',', '{' or '='),
// each with where it starts and what it reaches.
QList<std::pair<qsizetype, QSet<QString>>> closuresIn(const QString &code, Reader &reader)
{
    QList<std::pair<qsizetype, QSet<QString>>> closures;
    static const QRegularExpression self(QStringLiteral("\\bthis\\b"));
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.at(i) != u'[' || !QStringLiteral("(,{=").contains(previousNonSpace(code, i)))
            continue;
        const qsizetype captureEnd = code.indexOf(u']', i);
        const qsizetype bodyStart = code.indexOf(u'{', captureEnd);
        if (captureEnd < 0 || bodyStart < 0 || !code.mid(i, captureEnd - i).contains(self))
            continue;
        const qsizetype bodyEnd = braceEnd(code, bodyStart);
        closures.append({i, reader.reached(code.mid(bodyStart, bodyEnd - bodyStart), {})});
        i = bodyEnd - 1;
    }
    return closures;
}

// `code` without the bodies of the closures in it.
QString withoutClosures(QString code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.at(i) != u'[' || !QStringLiteral("(,{=").contains(previousNonSpace(code, i)))
            continue;
        const qsizetype captureEnd = code.indexOf(u']', i);
        const qsizetype bodyStart = code.indexOf(u'{', captureEnd);
        if (captureEnd < 0 || bodyStart < 0)
            continue;
        const qsizetype bodyEnd = braceEnd(code, bodyStart);
        for (qsizetype j = bodyStart; j < bodyEnd; ++j)
            code[j] = u' ';
        i = bodyEnd - 1;
    }
    return code;
}

} // namespace

QList<RootReach> laterRootReaches(const QString &className, const QString &header,
                                  const QList<QString> &sources)
{
    Reader reader(className, header, sources);
    QList<RootReach> reaches;
    const QRegularExpression constructor(
        QStringLiteral("\\b%1::%1\\s*\\(").arg(QRegularExpression::escape(className)));
    for (const QString &source : sources) {
        const QString code = blanked(source);
        const QRegularExpressionMatch found = constructor.match(code);
        if (!found.hasMatch())
            continue;
        qsizetype end = 0;
        group(code, found.capturedEnd() - 1, &end);
        const qsizetype colon = code.indexOf(u':', end);
        // Each initializer: `m_name(…)` at the list's own depth.
        static const QRegularExpression initializer(QStringLiteral("\\s*[:,]\\s*(m_\\w+)\\s*\\("));
        qsizetype at = colon;
        qsizetype previousEnd = colon;
        while (true) {
            // The list goes on while a ',' follows the last initializer.
            const QRegularExpressionMatch next
                = initializer.match(code, at, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
            if (!next.hasMatch())
                break;
            const QString member = next.captured(1);
            qsizetype close = 0;
            const qsizetype open = next.capturedEnd() - 1;
            const QString args = group(code, open, &close);
            // A closure's comment may stand above its initializer, after the one before.
            const QString above = source.mid(previousEnd, close - previousEnd);
            const qsizetype shift = open + 1 - previousEnd;
            at = close;
            previousEnd = close;
            // What each closure reaches, and whether its cycle is named.
            QList<std::pair<QSet<QString>, bool>> closures;
            for (const auto &[offset, members] : closuresIn(args, reader))
                closures.append({members, namedAbove(above, shift + offset)});
            // The closures of the root's own methods the initializer calls (a factory of the
            // member's), named in the method.
            static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
            for (const QRegularExpressionMatch &called : call.globalMatch(withoutClosures(args))) {
                for (const auto &[body, text] : reader.m_bodies.methods.value(called.captured(1))) {
                    for (const auto &[offset, members] : closuresIn(body, reader))
                        closures.append({members, namedAbove(text, offset)});
                }
            }
            // The root handed out whole.
            static const QRegularExpression handedOut(QStringLiteral("\\*\\s*this\\b"));
            for (const QRegularExpressionMatch &whole : handedOut.globalMatch(args)) {
                // Its nearest call's name, or the constructed type's.
                const QString before = args.left(whole.capturedStart());
                static const QRegularExpression callee(
                    QStringLiteral("([\\w:]+)\\s*(?:>\\s*)?\\(\\s*$"));
                const QRegularExpressionMatch name = callee.match(before);
                QString call = name.hasMatch() ? name.captured(1) : QString();
                call = call.mid(call.lastIndexOf(u':') + 1);
                QSet<QString> members;
                for (const auto &[body, handle] : reader.m_bodies.takers.value(call))
                    members.unite(reader.reached(body, handle));
                closures.append({members, namedAbove(above, shift + whole.capturedStart())});
            }
            for (const auto &[members, named] : std::as_const(closures)) {
                QStringList later;
                for (const QString &reached : members) {
                    if (reader.isLaterStruct(reached, member))
                        later.append(reached);
                }
                later.sort();
                for (const QString &reached : std::as_const(later))
                    reaches.append({member, reached, named});
            }
        }
    }
    return reaches;
}
