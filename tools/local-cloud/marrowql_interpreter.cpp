/*
 * Answers a read-only text query over a workspace's JSON objects and the relationships between
 * them, returning a JSON object or a refusal. The text is first cut into tokens, then its leading
 * word picks one of three query forms. Each form parses its clauses in a fixed order through one
 * shared cursor and looks at the data only once the whole query has been read, so a malformed
 * query never yields a partial answer. The first refusal met at any depth is handed back
 * unchanged. Nothing is kept between calls, and the objects and relationships are only read.
 */
#include "marrowql_interpreter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <optional>

namespace LocalCloud::MarrowQL {

namespace {

// A larger LIMIT is lowered to this and not refused. Only MATCH applies it: TRACE and CONTEXT are
// bounded by their depth and by the data.
constexpr int limitCap = 100;

struct Token
{
    // Numbers have no kind of their own: they are read as Word and converted by Parser::number().
    // End is never put in the list; it is what Parser::peek() gives past the last token.
    enum class Kind { Word, Text, Symbol, End };
    Kind kind = Kind::End;
    QString text;
};

// The words, quoted texts (with \\ and \" escapes) and symbols of a query, or the refusal of
// an unclosed text or a character no form uses.
std::variant<QList<Token>, Refusal> tokens(const QString &text)
{
    QList<Token> out;
    // No step in the loop header: each branch moves `i` past what it consumed, and a new branch
    // must do the same or the loop never ends.
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            QString value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // The character after a backslash is taken as it stands, so \n gives the letter n,
                // not a line break. A backslash that is the last character of the query is kept as
                // text, and the query is then refused as unclosed.
                if (text.at(i) == u'\\' && i + 1 < text.size()) {
                    value += text.at(i + 1);
                    i += 2;
                } else if (text.at(i) == u'"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value += text.at(i++);
                }
            }
            if (!closed)
                return Refusal {QStringLiteral("unterminated_string"),
                                QStringLiteral("A quoted text is not closed.")};
            out.append({Token::Kind::Text, value});
        } else if (QStringLiteral("():.=").contains(c)) {
            out.append({Token::Kind::Symbol, QString(c)});
            ++i;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'-') {
            // Digits and hyphens belong to words, so agt-1 and 2024-05-01 are one token each and
            // -5 is a word too. An id holding any other character, such as a dot, cannot be
            // written as a single word.
            qsizetype end = i;
            while (end < text.size()
                   && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'
                       || text.at(end) == u'-'))
                ++end;
            out.append({Token::Kind::Word, text.mid(i, end - i)});
            i = end;
        } else {
            return Refusal {QStringLiteral("parse_error"),
                            QStringLiteral("Unexpected token \"%1\".").arg(c)};
        }
    }
    return out;
}

// A cursor over the tokens. The reading methods advance only when the token fits, so after a
// refusal the cursor still stands on the token that the message names. Keywords are compared
// case-sensitively, and a quoted "WHERE" is a Text token, never a keyword.
class Parser
{
public:
    explicit Parser(QList<Token> tokens)
        : m_tokens(std::move(tokens))
    { }

    const Token &peek() const
    {
        // Static because the method returns a reference, which must stay valid after the call when
        // the tokens have run out.
        static const Token end;
        return m_at < m_tokens.size() ? m_tokens.at(m_at) : end;
    }
    bool atEnd() const { return m_at >= m_tokens.size(); }
    bool isWord(const char *word) const
    {
        return peek().kind == Token::Kind::Word && peek().text == QLatin1String(word);
    }
    // Describes the current token without consuming it, so it must be called before anything
    // advances. A quoted text is shown without its quotes.
    Refusal unexpected() const
    {
        if (atEnd())
            return {QStringLiteral("parse_error"), QStringLiteral("Unexpected end of query.")};
        return {QStringLiteral("parse_error"),
                QStringLiteral("Unexpected token \"%1\".").arg(peek().text)};
    }
    std::optional<Refusal> keyword(const char *word)
    {
        if (!isWord(word))
            return unexpected();
        ++m_at;
        return std::nullopt;
    }
    std::optional<Refusal> symbol(const char *symbol)
    {
        if (peek().kind != Token::Kind::Symbol || peek().text != QLatin1String(symbol))
            return unexpected();
        ++m_at;
        return std::nullopt;
    }
    std::variant<QString, Refusal> word()
    {
        if (peek().kind != Token::Kind::Word)
            return unexpected();
        return m_tokens.at(m_at++).text;
    }
    std::variant<QString, Refusal> quoted()
    {
        if (peek().kind != Token::Kind::Text)
            return unexpected();
        return m_tokens.at(m_at++).text;
    }
    std::variant<int, Refusal> number()
    {
        bool ok = false;
        // toInt() fails on letters and on values beyond int, so 12a and 99999999999 are refused,
        // and -5 converts but fails the sign check. Zero is accepted.
        const int value = peek().kind == Token::Kind::Word ? peek().text.toInt(&ok) : 0;
        if (!ok || value < 0)
            return unexpected();
        ++m_at;
        return value;
    }
    bool symbolIs(const char *symbol) const
    {
        return peek().kind == Token::Kind::Symbol && peek().text == QLatin1String(symbol);
    }

private:
    QList<Token> m_tokens;
    // Advanced only after peek() has shown a token of a kind other than End, so it never goes
    // beyond the size of the list.
    qsizetype m_at = 0;
};

// `entity(v [:type])`: the variable and the type.
struct Entity
{
    // Both are words from the query. The tokenizer makes no empty words, so an empty `type` can
    // only mean that none was written, and then objects of every type fit.
    QString variable;
    QString type;
};

// Stores the value of a parse step in `target`, or returns its refusal from the enclosing
// function, which must therefore have a return type that a Refusal converts to. The expression is
// evaluated once, as it moves the cursor. A target must not be named `taken`, since the macro's
// own variable would hide it.
#define TAKE(target, expression)                                                                   \
    do {                                                                                           \
        auto taken = (expression);                                                                 \
        if (auto *refused = std::get_if<Refusal>(&taken))                                          \
            return *refused;                                                                       \
        target = std::get<0>(std::move(taken));                                                    \
    } while (false)
// The same for steps that yield no value: there an empty optional means success.
#define EXPECT(expression)                                                                         \
    do {                                                                                           \
        if (std::optional<Refusal> refused = (expression))                                         \
            return *refused;                                                                       \
    } while (false)

std::variant<Entity, Refusal> entity(Parser &parser)
{
    Entity made;
    EXPECT(parser.keyword("entity"));
    EXPECT(parser.symbol("("));
    TAKE(made.variable, parser.word());
    if (parser.symbolIs(":")) {
        EXPECT(parser.symbol(":"));
        TAKE(made.type, parser.word());
    }
    EXPECT(parser.symbol(")"));
    return made;
}

// Reads `VIA:cites` as three tokens and gives `cites`. Spaces around the colon make no difference.
std::variant<QString, Refusal> kind(Parser &parser)
{
    EXPECT(parser.keyword("VIA"));
    EXPECT(parser.symbol(":"));
    QString value;
    TAKE(value, parser.word());
    return value;
}

// Empty when the metadata or its source is absent or of another JSON type, so the condition
// `source = ""` selects the objects without a source.
QString sourceOf(const QJsonObject &object)
{
    return object.value(QStringLiteral("metadata"))
        .toObject()
        .value(QStringLiteral("source"))
        .toString();
}

// An object as the answers list it: with its metadata also as JSON text.
QJsonObject row(const QJsonObject &object)
{
    QJsonObject out = object;
    // Works on the copy, so the stored object does not gain the extra key. An object whose
    // metadata is missing or not a JSON object is listed without it.
    if (object.value(QStringLiteral("metadata")).isObject())
        out.insert(
            QStringLiteral("metadata_json"),
            QString::fromUtf8(QJsonDocument(object.value(QStringLiteral("metadata")).toObject())
                                  .toJson(QJsonDocument::Compact)));
    return out;
}

QString idOf(const QJsonObject &object)
{
    return object.value(QStringLiteral("id")).toString();
}

// Holds references only, so it must not outlive the call to run() that made it.
struct Workspace
{
    const Objects &objects;
    const QList<QJsonObject> &relationships;

    std::optional<QJsonObject> find(const QString &id) const
    {
        // The walks pass an empty id when a relationship does not touch the object at hand.
        // Stopping it here keeps that from reaching the lookup.
        return id.isEmpty() ? std::nullopt : objects.find(id);
    }
    static QString sourceId(const QJsonObject &relationship)
    {
        return relationship.value(QStringLiteral("source_object_id")).toString();
    }
    static QString targetId(const QJsonObject &relationship)
    {
        return relationship.value(QStringLiteral("target_object_id")).toString();
    }
};

QJsonObject answer(const QString &operation, const QJsonArray &objects, QJsonObject metadata,
                   QJsonObject extra = {})
{
    // `extra` goes in first, so the three common keys win if it holds one of the same name.
    QJsonObject out = extra;
    out.insert(QStringLiteral("operation"), operation);
    out.insert(QStringLiteral("objects"), objects);
    out.insert(QStringLiteral("metadata"), metadata);
    return out;
}

// The clauses come in a fixed order: WHERE, then CONNECTED TO, then RETURN and LIMIT, the last two
// required. For example, MATCH entity(d:doc) WHERE d.title CONTAINS "plan" RETURN d LIMIT 5 gives
// up to five objects of type doc with "plan" in their title.
std::variant<QJsonObject, Refusal> match(Parser &parser, const Workspace &workspace)
{
    Entity subject;
    TAKE(subject, entity(parser));
    struct Clause
    {
        QString field;
        QString value;
    };
    QList<Clause> clauses;
    if (parser.isWord("WHERE")) {
        EXPECT(parser.keyword("WHERE"));
        while (true) {
            QString variable;
            TAKE(variable, parser.word());
            // A condition may only speak of the matched entity. The partner of CONNECTED TO is
            // named later in the query and is narrowed by its type alone.
            if (variable != subject.variable)
                return Refusal {QStringLiteral("parse_error"),
                                QStringLiteral("Unknown variable \"%1\".").arg(variable)};
            EXPECT(parser.symbol("."));
            QString field;
            TAKE(field, parser.word());
            if (field == QLatin1String("title")) {
                // Each field takes one operator: `title` is searched for a part, while `type` and
                // `source` are compared whole. A field added here also needs its test in
                // `matches`, which lets a clause it does not know pass.
                EXPECT(parser.keyword("CONTAINS"));
            } else if (field == QLatin1String("type") || field == QLatin1String("source")) {
                EXPECT(parser.symbol("="));
            } else {
                return Refusal {QStringLiteral("parse_error"),
                                QStringLiteral("Unexpected token \"%1\".").arg(field)};
            }
            QString value;
            TAKE(value, parser.quoted());
            clauses.append({field, value});
            if (!parser.isWord("AND"))
                break;
            EXPECT(parser.keyword("AND"));
        }
    }
    // Gets a refusal code of its own, so a caller can tell a form this server does not serve from
    // a misspelt query.
    if (parser.isWord("SIMILAR"))
        return Refusal {QStringLiteral("not_implemented"),
                        QStringLiteral("SIMILAR TO is not available on this server.")};
    std::optional<Entity> partner;
    QString connectedKind;
    if (parser.isWord("CONNECTED")) {
        EXPECT(parser.keyword("CONNECTED"));
        EXPECT(parser.keyword("TO"));
        Entity other;
        TAKE(other, entity(parser));
        partner = other;
        TAKE(connectedKind, kind(parser));
        // Every stored relationship is asserted.
        if (parser.isWord("ASSERTED"))
            EXPECT(parser.keyword("ASSERTED"));
    }
    EXPECT(parser.keyword("RETURN"));
    QString returned;
    TAKE(returned, parser.word());
    if (returned != subject.variable)
        return Refusal {QStringLiteral("parse_error"),
                        QStringLiteral("Unknown variable \"%1\".").arg(returned)};
    EXPECT(parser.keyword("LIMIT"));
    int limit = 0;
    TAKE(limit, parser.number());
    if (!parser.atEnd())
        return parser.unexpected();
    // LIMIT 500 serves 100, and the answer's metadata reports the 100. LIMIT 0 serves no rows, but
    // `truncated` still tells whether anything matched.
    const int served = std::min(limit, limitCap);

    // All conditions must hold. Title search ignores case; type and source must be equal to the
    // letter.
    const auto matches = [&](const QJsonObject &object) {
        if (!subject.type.isEmpty()
            && object.value(QStringLiteral("type")).toString() != subject.type)
            return false;
        for (const Clause &clause : clauses) {
            if (clause.field == QLatin1String("title")
                && !object.value(QStringLiteral("title"))
                        .toString()
                        .contains(clause.value, Qt::CaseInsensitive))
                return false;
            if (clause.field == QLatin1String("source") && sourceOf(object) != clause.value)
                return false;
            if (clause.field == QLatin1String("type")
                && object.value(QStringLiteral("type")).toString() != clause.value)
                return false;
        }
        if (!partner)
            return true;
        const QString id = idOf(object);
        for (const QJsonObject &relationship : workspace.relationships) {
            if (relationship.value(QStringLiteral("type")).toString() != connectedKind)
                continue;
            const QString source = Workspace::sourceId(relationship);
            const QString target = Workspace::targetId(relationship);
            // Either direction counts as connected. A relationship from an object to itself makes
            // that object its own partner. When neither end is this object the id stays empty and
            // the lookup below finds nothing.
            const QString other = source == id ? target : target == id ? source : QString();
            const std::optional<QJsonObject> found = workspace.find(other);
            // The other end must exist among the objects: a relationship to an id that cannot be
            // found connects nothing, even when the partner has no type.
            if (found
                && (partner->type.isEmpty()
                    || found->value(QStringLiteral("type")).toString() == partner->type))
                return true;
        }
        return false;
    };
    QJsonArray found;
    bool truncated = false;
    // The visitor returns true to go on and false to stop the iteration.
    workspace.objects.each([&](const QJsonObject &object) {
        if (!matches(object))
            return true;
        // Tested only after a match, so `truncated` means that a further match exists. With LIMIT
        // 2, three matches give two rows and true; exactly two give two rows and false.
        if (found.size() >= served) {
            truncated = true;
            return false;
        }
        found.append(row(object));
        return true;
    });
    return answer(QStringLiteral("match"), found,
                  {{QStringLiteral("limit"), served}, {QStringLiteral("truncated"), truncated}});
}

// Follows relationships of one kind from source to target. `chain` gets the relationships walked
// and `objects` what they lead to, without the root unless it is given under its own key.
std::variant<QJsonObject, Refusal> trace(Parser &parser, const Workspace &workspace)
{
    QString root;
    TAKE(root, parser.word());
    QString via;
    TAKE(via, kind(parser));
    EXPECT(parser.keyword("DEPTH"));
    int depth = 0;
    TAKE(depth, parser.number());
    if (!parser.atEnd())
        return parser.unexpected();
    const std::optional<QJsonObject> start = workspace.find(root);
    if (!start)
        return Refusal {QStringLiteral("invalid_query"),
                        QStringLiteral("No object has the id \"%1\".").arg(root)};
    // Outgoing steps of that kind, breadth first.
    QJsonArray chain;
    QJsonArray objects;
    // Ids enter the frontier once, which ends the walk on cycles and keeps a relationship from
    // being listed twice. With a→b and b→a at DEPTH 5, the chain gets both relationships, then the
    // frontier is empty and the walk stops after two levels.
    QSet<QString> seen {root};
    QList<QString> frontier {root};
    bool truncated = false;
    for (int level = 0; level < depth && !frontier.isEmpty(); ++level) {
        QList<QString> next;
        for (const QString &id : std::as_const(frontier)) {
            for (const QJsonObject &relationship : workspace.relationships) {
                if (Workspace::sourceId(relationship) != id
                    || relationship.value(QStringLiteral("type")).toString() != via)
                    continue;
                const QString target = Workspace::targetId(relationship);
                // Added before the `seen` test, so a relationship leading back to an object
                // already reached still shows in the chain.
                chain.append(relationship);
                if (seen.contains(target))
                    continue;
                seen.insert(target);
                next.append(target);
                // A target that cannot be found is left out of `objects`, yet it stays in the
                // frontier and its own outgoing relationships are followed.
                if (const std::optional<QJsonObject> object = workspace.find(target))
                    objects.append(row(*object));
            }
        }
        frontier = std::move(next);
    }
    // The frontier now holds the ids reached at the last level, whose relationships were not
    // walked. One of the right kind means the chain goes on, even if it only leads back: a→b, b→a
    // at DEPTH 1 is truncated. DEPTH 0 tests the root itself.
    for (const QString &id : std::as_const(frontier)) {
        for (const QJsonObject &relationship : workspace.relationships) {
            if (Workspace::sourceId(relationship) == id
                && relationship.value(QStringLiteral("type")).toString() == via)
                truncated = true;
        }
    }
    return answer(QStringLiteral("trace"), objects,
                  {{QStringLiteral("depth"), depth}, {QStringLiteral("truncated"), truncated}},
                  {{QStringLiteral("root"), row(*start)}, {QStringLiteral("chain"), chain}});
}

// Gathers the neighbourhood of one object, following relationships of every kind in both
// directions, and adds either the relationships inside it or the text bodies of its objects.
std::variant<QJsonObject, Refusal> context(Parser &parser, const Workspace &workspace)
{
    EXPECT(parser.keyword("FOR"));
    QString root;
    TAKE(root, parser.word());
    EXPECT(parser.keyword("DEPTH"));
    int depth = 0;
    TAKE(depth, parser.number());
    EXPECT(parser.keyword("INCLUDE"));
    QString include;
    TAKE(include, parser.word());
    if (include != QLatin1String("evidence") && include != QLatin1String("relationships"))
        return Refusal {QStringLiteral("parse_error"),
                        QStringLiteral("Unexpected token \"%1\".").arg(include)};
    std::optional<QString> asOf;
    if (parser.isWord("AS")) {
        EXPECT(parser.keyword("AS"));
        EXPECT(parser.keyword("OF"));
        QString when;
        TAKE(when, parser.quoted());
        // The quoted text is not parsed as a date; it comes back in the metadata as it was
        // written.
        asOf = when;
    }
    if (!parser.atEnd())
        return parser.unexpected();
    const std::optional<QJsonObject> start = workspace.find(root);
    if (!start)
        return Refusal {QStringLiteral("invalid_query"),
                        QStringLiteral("No object has the id \"%1\".").arg(root)};
    // The objects within `depth` hops either way, the root first.
    QList<QString> order {root};
    // Has the same ids as `order`: the set answers whether an id was reached, the list keeps the
    // order in which it was.
    QSet<QString> within {root};
    QList<QString> frontier {root};
    for (int level = 0; level < depth && !frontier.isEmpty(); ++level) {
        QList<QString> next;
        for (const QString &id : std::as_const(frontier)) {
            for (const QJsonObject &relationship : workspace.relationships) {
                const QString source = Workspace::sourceId(relationship);
                const QString target = Workspace::targetId(relationship);
                const QString other = source == id ? target : target == id ? source : QString();
                // Only ids that can be found get into `order`. The loops below dereference the
                // lookup without a test and rely on this.
                if (other.isEmpty() || within.contains(other) || !workspace.find(other))
                    continue;
                within.insert(other);
                order.append(other);
                next.append(other);
            }
        }
        frontier = std::move(next);
    }
    QJsonArray objects;
    for (const QString &id : std::as_const(order))
        objects.append(row(*workspace.find(id)));
    QJsonObject extra {{QStringLiteral("root"), row(*start)}};
    if (include == QLatin1String("relationships")) {
        QJsonArray among;
        // Tests both ends against the whole neighbourhood, so a relationship between two objects
        // at the outermost level is included although the walk never followed it.
        for (const QJsonObject &relationship : workspace.relationships) {
            if (within.contains(Workspace::sourceId(relationship))
                && within.contains(Workspace::targetId(relationship)))
                among.append(relationship);
        }
        extra.insert(QStringLiteral("relationships"), among);
    } else {
        QJsonArray evidence;
        for (const QString &id : std::as_const(order)) {
            const QJsonValue body = workspace.find(id)
                                        ->value(QStringLiteral("content"))
                                        .toObject()
                                        .value(QStringLiteral("body"));
            // Objects whose content has no text body give no evidence; an empty text still gives
            // an entry. Entries follow `order`, so the root's comes first.
            if (body.isString())
                evidence.append(QJsonObject {{QStringLiteral("object_id"), id},
                                             {QStringLiteral("excerpt"), body.toString()}});
        }
        extra.insert(QStringLiteral("evidence"), evidence);
    }
    QJsonObject metadata {{QStringLiteral("depth"), depth}, {QStringLiteral("truncated"), false}};
    if (asOf)
        metadata.insert(QStringLiteral("as_of"), *asOf);
    return answer(QStringLiteral("context"), objects, metadata, extra);
}

#undef TAKE
#undef EXPECT

} // namespace

// Wraps a plain list in the two callbacks of Objects and passes it to the other overload.
std::variant<QJsonObject, Refusal> run(const QString &text, const QList<QJsonObject> &objects,
                                       const QList<QJsonObject> &relationships)
{
    // The pointers refer to elements of the caller's list, which stays unchanged during the call.
    // If two objects share an id, the lookup finds the later one, while a MATCH still visits both.
    QHash<QString, const QJsonObject *> byId;
    for (const QJsonObject &object : objects)
        byId.insert(idOf(object), &object);
    const Objects listed {[&objects](const std::function<bool(const QJsonObject &)> &visit) {
                              for (const QJsonObject &object : objects) {
                                  if (!visit(object))
                                      return;
                              }
                          },
                          [&byId](const QString &id) -> std::optional<QJsonObject> {
                              // An id that is not in the hash gives a null pointer, which becomes
                              // an empty optional.
                              const QJsonObject *found = byId.value(id);
                              return found ? std::optional(*found) : std::nullopt;
                          }};
    return run(text, listed, relationships);
}

std::variant<QJsonObject, Refusal> run(const QString &text, const Objects &objects,
                                       const QList<QJsonObject> &relationships)
{
    // The whole text is tokenized before any of it is parsed, so an unclosed quote at the end is
    // reported ahead of a grammar mistake at the start.
    std::variant<QList<Token>, Refusal> read = tokens(text);
    if (auto *refused = std::get_if<Refusal>(&read))
        return *refused;
    Parser parser(std::get<QList<Token>>(std::move(read)));
    const Workspace workspace {objects, relationships};
    if (parser.isWord("MATCH")) {
        // The result can be ignored, as isWord() has just confirmed the word; the call only moves
        // the cursor past it.
        parser.keyword("MATCH");
        return match(parser, workspace);
    }
    if (parser.isWord("TRACE")) {
        parser.keyword("TRACE");
        return trace(parser, workspace);
    }
    if (parser.isWord("CONTEXT")) {
        parser.keyword("CONTEXT");
        return context(parser, workspace);
    }
    // Writes and anything else: this endpoint only reads.
    return parser.unexpected();
}

} // namespace LocalCloud::MarrowQL
