#include "json_body_reading.h"

#include "page_lists.h"

#include <algorithm>
#include <vector>

namespace TallowinKit {

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A span of the body: one entry to leave out.
struct Span
{
    qsizetype start;
    qsizetype end;
};

// The body with each span taken out together with the comma that parts it from its neighbour;
// the spans are in order and apart. From the last: taking one out leaves the earlier ones where
// they were.
QByteArray withoutSpans(QByteArray body, const std::vector<Span> &spans)
{
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        qsizetype from = span->start;
        qsizetype to = span->end;
        qsizetype after = to;
        while (after < body.size() && isJsonSpace(body.at(after)))
            ++after;
        if (after < body.size() && body.at(after) == ',') {
            to = after + 1;
        } else {
            qsizetype before = from;
            while (before > 0 && isJsonSpace(body.at(before - 1)))
                --before;
            if (before > 0 && body.at(before - 1) == ',')
                from = before - 1;
        }
        body.remove(from, to - from);
    }
    return body;
}

} // namespace

QByteArray withoutDeepPageItems(const QByteArray &body, int deepest, int *dropped)
{
    // Where a container sits: the body's own object, its "data" object, a list of items (the
    // "data" list, or a list member of the "data" object).
    enum class Role { Other, Root, Data, Items };
    struct Container
    {
        bool object;
        Role role;
        bool expectsKey;
        QByteArrayView key;
    };
    std::vector<Container> open;
    std::vector<Span> deep;
    // The entry of the list being read, when it is a container.
    qsizetype entryStart = -1;
    size_t entryBase = 0;
    size_t entryDepth = 0;
    const qsizetype size = body.size();
    const char *bytes = body.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '"') {
            const qsizetype from = i + 1;
            for (++i; i < size && bytes[i] != '"'; ++i) {
                if (bytes[i] == '\\')
                    ++i;
            }
            if (i >= size)
                return {};
            if (!open.empty() && open.back().object && open.back().expectsKey) {
                open.back().key = QByteArrayView(bytes + from, i - from);
                open.back().expectsKey = false;
            }
        } else if (c == '{' || c == '[') {
            const bool object = c == '{';
            Role role = Role::Other;
            if (open.empty()) {
                role = object ? Role::Root : Role::Other;
            } else if (const Container &parent = open.back();
                       parent.role == Role::Root && parent.key == "data") {
                role = object ? Role::Data : Role::Items;
            } else if (parent.role == Role::Data && !object) {
                role = Role::Items;
            } else if (parent.role == Role::Items && entryStart < 0) {
                entryStart = i;
                entryBase = open.size();
                entryDepth = 0;
            }
            open.push_back({object, role, object, {}});
            if (entryStart >= 0)
                entryDepth = std::max(entryDepth, open.size() - entryBase);
        } else if (c == '}' || c == ']') {
            if (open.empty() || open.back().object != (c == '}'))
                return {};
            open.pop_back();
            if (entryStart >= 0 && open.size() == entryBase) {
                if (entryDepth > size_t(std::max(deepest, 0)))
                    deep.push_back({entryStart, i + 1});
                entryStart = -1;
            }
        } else if (c == ',' && !open.empty() && open.back().object) {
            open.back().expectsKey = true;
        }
    }
    if (!open.empty() || deep.empty())
        return {};
    if (dropped)
        *dropped = int(deep.size());
    return withoutSpans(body, deep);
}

QJsonDocument readJsonBody(const QByteArray &body, QJsonParseError *error)
{
    Detail::deepRecordsDropped(0);
    QJsonParseError first {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &first);
    if (error)
        *error = first;
    if (first.error != QJsonParseError::DeepNesting)
        return document;
    int dropped = 0;
    const QByteArray kept = withoutDeepPageItems(body, deepestPageItem, &dropped);
    if (kept.isEmpty())
        return document;
    QJsonParseError second {};
    QJsonDocument again = QJsonDocument::fromJson(kept, &second);
    if (second.error != QJsonParseError::NoError)
        return document;
    if (error)
        *error = second;
    Detail::deepRecordsDropped(dropped);
    return again;
}

} // namespace TallowinKit
