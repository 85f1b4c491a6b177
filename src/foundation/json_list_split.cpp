#include "foundation/json_list_split.h"

#include <cstring>
#include <vector>

namespace Json {

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(const char *bytes, qsizetype at, qsizetype size)
{
    while (at < size && isJsonSpace(bytes[at]))
        ++at;
    return at;
}

// The index of the quote that closes the string opening at `at`; `size` when it never closes.
// Strings are most of a body's bytes: the next quote is found with memchr, and it closes the
// string unless an odd run of backslashes stands before it.
qsizetype stringEnd(const char *bytes, qsizetype at, qsizetype size)
{
    for (qsizetype from = at + 1; from < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(bytes + from, '"', size - from));
        if (!quote)
            return size;
        const qsizetype end = quote - bytes;
        qsizetype backslashes = 0;
        while (end - backslashes - 1 > at && bytes[end - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return end;
        from = end + 1;
    }
    return size;
}

// The index just past the container opening at `at`, counting every kind of bracket alike (the
// library checks that they pair); -1 when it does not close or nests past `deepest` levels
// counted from `depth`.
qsizetype containerEnd(const char *bytes, qsizetype at, qsizetype size, qsizetype depth,
                       qsizetype deepest)
{
    qsizetype open = 0;
    for (; at < size; ++at) {
        const char c = bytes[at];
        if (c == '"') {
            at = stringEnd(bytes, at, size);
            if (at >= size)
                return -1;
        } else if (c == '{' || c == '[') {
            if (depth + ++open > deepest)
                return -1;
        } else if ((c == '}' || c == ']') && --open == 0) {
            return at + 1;
        }
    }
    return -1;
}

// The elements of the list opening at `at`, and the index of its closing bracket.
struct ListBounds
{
    QList<QByteArrayView> elements;
    qsizetype close = -1;
};

std::optional<ListBounds> listElements(const QByteArray &body, qsizetype at, qsizetype depth,
                                       qsizetype deepest)
{
    const char *bytes = body.constData();
    const qsizetype size = body.size();
    ListBounds list;
    qsizetype next = skipSpace(bytes, at + 1, size);
    if (next < size && bytes[next] == ']') {
        list.close = next;
        return list;
    }
    for (;;) {
        if (next >= size || bytes[next] != '{')
            return std::nullopt;
        const qsizetype end = containerEnd(bytes, next, size, depth, deepest);
        if (end < 0)
            return std::nullopt;
        list.elements.append(QByteArrayView(bytes + next, end - next));
        next = skipSpace(bytes, end, size);
        if (next < size && bytes[next] == ']') {
            list.close = next;
            return list;
        }
        if (next >= size || bytes[next] != ',')
            return std::nullopt;
        next = skipSpace(bytes, next + 1, size);
    }
}

} // namespace

std::optional<ListSplit> splitList(const QByteArray &body, const QList<QByteArrayView> &path,
                                   int deepest)
{
    // The open containers. Those on the path are the first ones; each looks for its name.
    struct Container
    {
        bool object;
        bool onPath;
        bool expectsKey;
        bool named; // the last key read is the path's name at this level
        int namings; // how often that name was read here
    };
    const char *bytes = body.constData();
    const qsizetype size = body.size();
    qsizetype at = skipSpace(bytes, 0, size);
    if (path.isEmpty() || at >= size || bytes[at] != '{')
        return std::nullopt;
    std::vector<Container> open;
    std::optional<ListBounds> list;
    qsizetype listOpen = -1;
    for (; at < size; ++at) {
        const char c = bytes[at];
        if (c == '"') {
            const qsizetype end = stringEnd(bytes, at, size);
            if (end >= size)
                return std::nullopt;
            Container &top = open.back();
            if (top.object && top.expectsKey) {
                top.expectsKey = false;
                if (top.onPath) {
                    const QByteArrayView key(bytes + at + 1, end - at - 1);
                    if (key.contains('\\'))
                        return std::nullopt;
                    top.named = key == path.at(qsizetype(open.size()) - 1);
                    if (top.named && ++top.namings > 1)
                        return std::nullopt;
                }
            }
            at = end;
        } else if (c == '{' || c == '[') {
            const bool object = c == '{';
            if (qsizetype(open.size()) + 1 > deepest)
                return std::nullopt;
            if (open.empty()) {
                open.push_back({true, true, true, false, 0});
                continue;
            }
            Container &top = open.back();
            if (!top.named) {
                open.push_back({object, false, object, false, 0});
                continue;
            }
            top.named = false;
            const bool last = qsizetype(open.size()) == path.size();
            if (object == last)
                return std::nullopt;
            if (!last) {
                open.push_back({true, true, true, false, 0});
                continue;
            }
            if (list)
                return std::nullopt;
            list = listElements(body, at, qsizetype(open.size()) + 1, deepest);
            if (!list)
                return std::nullopt;
            listOpen = at;
            at = list->close;
        } else if (c == '}' || c == ']') {
            if (open.empty() || open.back().object != (c == '}') || open.back().named)
                return std::nullopt;
            open.pop_back();
            if (open.empty())
                break;
        } else if (c == ',' && !open.empty() && open.back().object) {
            if (open.back().named)
                return std::nullopt;
            open.back().expectsKey = true;
        }
    }
    if (!open.empty() || !list)
        return std::nullopt;
    ListSplit split;
    split.rest.reserve(size - (list->close - listOpen - 1));
    split.rest.append(bytes, listOpen + 1);
    split.rest.append(bytes + list->close, size - list->close);
    split.elements = std::move(list->elements);
    return split;
}

} // namespace Json
