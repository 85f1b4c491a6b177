// Community personas and the users' public handles.
#include "community_personas.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

#include <algorithm>

namespace LocalCloud {

QJsonObject CommunityPersonas::rowOf(const Entry &entry)
{
    QStringList likers(entry.likedBy.cbegin(), entry.likedBy.cend());
    likers.sort();
    return {{QStringLiteral("id"), entry.id},
            {QStringLiteral("author_user_id"), entry.authorUserId},
            {QStringLiteral("recipe"), entry.recipe},
            {QStringLiteral("status"), entry.status},
            {QStringLiteral("review_notes"), keptText(entry.reviewNotes)},
            {QStringLiteral("liked_by"), QJsonArray::fromStringList(likers)},
            {QStringLiteral("install_count"), entry.installCount},
            {QStringLiteral("created_at"), entry.createdAt},
            {QStringLiteral("sequence"), entry.sequence}};
}

// Writes the whole area by asking keepUnder() for one kind at a time. A new kind of row has to be
// named in this list, handled in keepUnder() and read back in restore().
void CommunityPersonas::keep(KeptRows &rows) const
{
    for (const char *kind : {"sequence", "handle", "entry"})
        keepUnder({QLatin1String(kind)}, rows);
}

// A prefix of one segment means every row of that kind, a longer one narrows it. {"entry"} writes
// all entries, while {"entry", "cp_1"} writes the row of cp_1 alone.
void CommunityPersonas::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    const QString kind = prefix.value(0);
    if (kind == QLatin1String("sequence")) {
        rows.put({kind}, {{QStringLiteral("next"), nextSequence}});
    } else if (kind == QLatin1String("entry")) {
        if (prefix.size() > 1) {
            // An id that is not among the entries writes no row, and the return below keeps it
            // from falling through to the loop over all of them.
            if (const qsizetype at = indexOf(prefix[1]); at >= 0)
                rows.append({kind, prefix[1]}, rowOf(entries.at(at)));
            return;
        }
        for (const Entry &entry : entries)
            rows.append({kind, entry.id}, rowOf(entry));
    } else {
        // Whatever is neither "sequence" nor "entry" lands here, an empty prefix included. The map
        // gets the prefix whole and picks the rows itself; the lambda only wraps the value under
        // the key that restore() reads.
        handleByUser.keepUnder(prefix, rows, [](const QString &handle) {
            return QJsonObject {{QStringLiteral("handle"), handle}};
        });
    }
}

// Both position lists go together with the entries they point into. restore() appends entries and
// takes the larger counter, so without this step it would add to the old content instead of
// replacing it.
void CommunityPersonas::forgetKept()
{
    handleByUser.forget();
    entries.clear();
    m_index.clear();
    m_published.clear();
    nextSequence = 0;
}

// Gives the position of an entry, or -1. m_index holds hints only: a hint counts when the entry at
// that position still has the id, so code that reorders the entries directly needs no upkeep here.
qsizetype CommunityPersonas::indexOf(const QString &id) const
{
    // Say A, B, C have the hints 0, 1, 2 and A is taken out. B's hint 1 now meets C, the ids
    // differ, and the rebuild below gives B the position 0.
    const qsizetype hint = m_index.value(id, -1);
    if (hint >= 0 && hint < entries.size() && entries.at(hint).id == id)
        return hint;
    // The entries moved under the hints: they are made again.
    m_index.clear();
    // An unknown id also comes this way, so each miss costs a pass over all entries. If two
    // entries shared an id, the later one would win, as its insert replaces the first.
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_index.insert(entries.at(i).id, i);
    return m_index.value(id, -1);
}

// Reads the rows that keepUnder() wrote, told apart by their first segment; other kinds are
// ignored. A missing field becomes an empty string or 0. m_index is left alone, since indexOf()
// fills it at the first lookup.
void CommunityPersonas::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        const QJsonObject &value = row.object;
        if (row.segment(0) == QLatin1String("sequence")) {
            // The counter never moves backwards. At 0 with a stored 7 it becomes 7, and the next
            // entry added gets 7.
            nextSequence = std::max(nextSequence, value.value(QStringLiteral("next")).toInteger());
        } else if (row.segment(0) == QLatin1String("handle")) {
            handleByUser.restored(row.segment(1), value.value(QStringLiteral("handle")).toString());
        } else if (row.segment(0) == QLatin1String("entry")) {
            Entry entry;
            entry.id = value.value(QStringLiteral("id")).toString();
            entry.authorUserId = value.value(QStringLiteral("author_user_id")).toString();
            entry.recipe = value.value(QStringLiteral("recipe")).toObject();
            entry.status = value.value(QStringLiteral("status")).toString();
            entry.reviewNotes = restoredText(value.value(QStringLiteral("review_notes")));
            for (const QString &user : restoredStrings(value.value(QStringLiteral("liked_by"))))
                entry.likedBy.insert(user);
            entry.installCount = value.value(QStringLiteral("install_count")).toInt();
            entry.createdAt = value.value(QStringLiteral("created_at")).toString();
            entry.sequence = value.value(QStringLiteral("sequence")).toInteger();
            // Has to come before the append: the present size is the position this entry is about
            // to take. Appending in this order also keeps m_published ascending, which
            // placePublished() needs.
            if (entry.status == QLatin1String("published"))
                m_published.append(entries.size());
            entries.append(entry);
        }
    }
}

// The reference points into the entry list, so use it before the list changes again. An id passed
// in must not be in use yet, because a lookup reaches just one entry per id.
CommunityPersonas::Entry &CommunityPersonas::add(CloudState &state, const QString &authorUserId,
                                                 const QJsonObject &recipe, const QString &status,
                                                 QString id)
{
    Entry entry;
    entry.id = id.isEmpty() ? state.newId(QStringLiteral("cp_")) : std::move(id);
    entry.authorUserId = authorUserId;
    entry.recipe = recipe;
    entry.status = status;
    entry.createdAt = state.timestamp();
    // The entry takes the old value and the counter moves on: at 7 the entry gets 7 and the kept
    // "next" is 8. That is why the sequence row is marked as changed along with the new entry.
    entry.sequence = nextSequence++;
    changes.touch({QStringLiteral("sequence")});
    changes.appended({QStringLiteral("entry"), entry.id});
    // The hint and the published position use the size before the append, so with four entries the
    // new one is recorded at 4. They also need the id and status, which are gone from the local
    // entry once it is moved.
    m_index.insert(entry.id, entries.size());
    if (entry.status == QLatin1String("published"))
        m_published.append(entries.size());
    entries.append(std::move(entry));
    return entries.last();
}

// Keeps m_published ascending and free of duplicates; the binary search works only on a sorted
// list. With 0, 2, 5 in it, 3 goes in before 5, and 2 changes nothing.
void CommunityPersonas::placePublished(qsizetype at)
{
    const auto place = std::lower_bound(m_published.begin(), m_published.end(), at);
    if (place == m_published.end() || *place != at)
        m_published.insert(place, at);
}

// Looks up an entry for editing, null when the id is unknown. The pointer is good until the list
// changes.
CommunityPersonas::Entry *CommunityPersonas::find(const QString &id)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return nullptr;
    // Marked before the caller has changed anything, because edits made through the pointer are
    // not seen here. Code that only reads can use indexOf() and leave the row unmarked.
    changes.touch({QStringLiteral("entry"), id});
    return &entries[at];
}

// Works from any status. Notes of an earlier rejection are dropped, and publishing twice still
// leaves a single position in m_published.
bool CommunityPersonas::publish(const QString &id)
{
    Entry *entry = find(id);
    if (!entry)
        return false;
    entry->status = QStringLiteral("published");
    entry->reviewNotes.reset();
    placePublished(indexOf(id));
    return true;
}

// Also takes a published entry out of the gallery. Without notes, earlier ones are cleared, and
// removeOne() does nothing when the entry was not published.
bool CommunityPersonas::reject(const QString &id, const std::optional<QString> &notes)
{
    Entry *entry = find(id);
    if (!entry)
        return false;
    entry->status = QStringLiteral("rejected");
    entry->reviewNotes = notes;
    m_published.removeOne(indexOf(id));
    return true;
}

// Sorts pointers instead of copying entries, so the result must be used before the entry list
// changes. The highest score comes first.
QList<const CommunityPersonas::Entry *> CommunityPersonas::trending() const
{
    QList<const Entry *> published;
    published.reserve(m_published.size());
    // Only recorded positions are looked at. An entry whose status is set to "published" directly,
    // without publish(), add() or restore(), does not show up.
    for (const qsizetype at : m_published) {
        // A place the entries no longer hold as published is passed over.
        if (at < entries.size() && entries.at(at).status == QLatin1String("published"))
            published.append(&entries.at(at));
    }
    // Likes and installs weigh the same: 3 likes and 2 installs make 5 and beat 4 likes. Two
    // entries at 5 go by sequence, the earlier submission first, so the order is the same on every
    // request.
    std::stable_sort(published.begin(), published.end(), [](const Entry *a, const Entry *b) {
        const qint64 scoreA = a->likedBy.size() + a->installCount;
        const qint64 scoreB = b->likedBy.size() + b->installCount;
        if (scoreA != scoreB)
            return scoreA > scoreB;
        return a->sequence < b->sequence;
    });
    return published;
}

// The viewer only affects "likedByMe"; the rest of the card is alike for everyone.
QJsonObject CommunityPersonas::cardJson(const Entry &entry, const QString &viewerUserId) const
{
    QJsonObject card {{QStringLiteral("id"), entry.id},
                      {QStringLiteral("recipe"), entry.recipe},
                      {QStringLiteral("likeCount"), entry.likedBy.size()},
                      {QStringLiteral("installCount"), entry.installCount},
                      {QStringLiteral("likedByMe"), entry.likedBy.contains(viewerUserId)},
                      {QStringLiteral("status"), entry.status},
                      {QStringLiteral("createdAt"), entry.createdAt}};
    const QString handle = handleByUser.value(entry.authorUserId);
    // An author without a handle yields an explicit null, so the key is still there.
    card.insert(QStringLiteral("authorHandle"), handle.isEmpty() ? QJsonValue() : handle);
    // Comes last so that it can take out any key of the card, the handle included.
    if (omittedKey)
        card.remove(*omittedKey);
    return card;
}

QJsonObject CommunityPersonas::submissionJson(const Entry &entry, const QString &viewerUserId) const
{
    QJsonObject submission = cardJson(entry, viewerUserId);
    // This key is added after cardJson() has done its removal, so the omitted key has to be tested
    // again here.
    if (!omittedKey || *omittedKey != QLatin1String("reviewNotes"))
        submission.insert(QStringLiteral("reviewNotes"),
                          entry.reviewNotes ? QJsonValue(*entry.reviewNotes) : QJsonValue());
    return submission;
}

// Plain ASCII ranges are used because QChar::isLetter() would let in letters of other scripts.
// "a_1" passes, "ab" is too short and "zoë" fails on its last letter.
bool CommunityPersonas::isValidHandle(const QString &handle)
{
    if (handle.size() < 3 || handle.size() > 20)
        return false;
    return std::all_of(handle.begin(), handle.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'_';
    });
}

namespace {

using Entry = CommunityPersonas::Entry;

// An empty string stands for "no handle" and goes out as null, which is what readHandle() answers
// for a user who never set one.
QJsonObject handleJson(const QString &handle)
{
    return {{QStringLiteral("handle"), handle.isEmpty() ? QJsonValue() : QJsonValue(handle)}};
}

// A request without a sort gets the same list as one asking for "trending"; any other value is
// refused before the list is built.
HttpResponse listGallery(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const std::optional<QString> sort = request.queryValue(QStringLiteral("sort"));
    if (sort && *sort != QLatin1String("trending"))
        return badRequest(request, QStringLiteral("The only sort is \"trending\"."));
    const CommunityPersonas &community = state.area<CommunityPersonas>();
    QJsonArray cards;
    for (const Entry *entry : community.trending())
        cards.append(community.cardJson(*entry, caller.userId));
    return ok(request, QJsonObject {{QStringLiteral("personas"), cards}});
}

HttpResponse listMine(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // In pages, the first hundred when asked without a limit, and only the page's rows made, in
    // the order they were submitted; the cursor counts the caller's own.
    const CommunityPersonas &community = state.area<CommunityPersonas>();
    const QList<Entry> &entries = community.entries;
    // The size and positions are those of everybody's entries. The callback returns nothing for
    // another user's entry, which leaves it out of the page.
    return pageOfUnder(QStringLiteral("personas"), withDefaultLimit(request), entries.size(),
                       [&](qsizetype at) -> std::optional<QJsonValue> {
                           const Entry &entry = entries.at(at);
                           if (entry.authorUserId != caller.userId)
                               return std::nullopt;
                           return community.submissionJson(entry, caller.userId);
                       });
}

HttpResponse publishPersona(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // A missing body, invalid JSON and a recipe that is no object all end up as an empty object,
    // so the one check below refuses them all.
    const QJsonObject recipe
        = request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("recipe")).toObject();
    if (!recipe.value(QStringLiteral("id")).isString()
        || !recipe.value(QStringLiteral("name")).isString())
        return badRequest(request, QStringLiteral("A persona to publish needs an id and a name."));
    // The recipe's own id stays inside the recipe; the entry gets a new one from add(), and that
    // is the id the other routes take.
    const Entry &entry = state.area<CommunityPersonas>().add(state, caller.userId, recipe);
    return ok(
        request,
        QJsonObject {{QStringLiteral("id"), entry.id}, {QStringLiteral("status"), entry.status}},
        {}, 201);
}

// Only published entries can be liked or adopted.
Entry *publishedEntry(CloudState &state, const HttpRequest &request)
{
    // find() marks the row as changed, which covers the edits toggleLike() and adopt() make
    // through the pointer.
    Entry *entry = state.area<CommunityPersonas>().find(request.param(QStringLiteral("id")));
    return entry && entry->status == QLatin1String("published") ? entry : nullptr;
}

// Each call flips the caller's like. On an entry with no likes, the first call answers true and 1,
// the second false and 0.
HttpResponse toggleLike(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    Entry *entry = publishedEntry(state, request);
    if (!entry)
        return notFound(request, QStringLiteral("No such community persona."));
    const bool liked = !entry->likedBy.contains(caller.userId);
    if (liked)
        entry->likedBy.insert(caller.userId);
    else
        entry->likedBy.remove(caller.userId);
    return ok(request,
              QJsonObject {{QStringLiteral("liked"), liked},
                           {QStringLiteral("likeCount"), entry->likedBy.size()}});
}

// The caller is not recorded, so adopting twice counts twice.
HttpResponse adopt(CloudState &state, const HttpRequest &request, const Caller &)
{
    Entry *entry = publishedEntry(state, request);
    if (!entry)
        return notFound(request, QStringLiteral("No such community persona."));
    ++entry->installCount;
    return ok(request, QJsonObject {{QStringLiteral("installCount"), entry->installCount}});
}

HttpResponse readHandle(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    return ok(request,
              handleJson(state.area<CommunityPersonas>().handleByUser.value(caller.userId)));
}

HttpResponse writeHandle(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const QJsonValue value
        = request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("handle"));
    const QString handle = value.toString();
    if (!value.isString() || !CommunityPersonas::isValidHandle(handle))
        return failure(request, 422, QStringLiteral("invalid_handle"),
                       QStringLiteral("A handle has 3 to 20 letters, digits or underscores."));
    KeptMap<QString> &handles = state.area<CommunityPersonas>().handleByUser;
    // The caller's own handle is skipped, so a user may change "ann" to "Ann". If someone else
    // holds "ANN", the comparison without case finds it and the answer is 409.
    for (auto it = handles.cbegin(); it != handles.cend(); ++it) {
        if (it.key() != caller.userId && it.value().compare(handle, Qt::CaseInsensitive) == 0)
            return failure(request, 409, QStringLiteral("handle_taken"),
                           QStringLiteral("That handle is taken."));
    }
    handles.insert(caller.userId, handle);
    return ok(request, handleJson(handle));
}

} // namespace

// The handlers hold a reference to the server's state, so that state has to outlive the router's
// use of them.
void registerCommunityRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    router.add("GET", QStringLiteral("/api/community/personas"),
               [&state](R r, C c) { return listGallery(state, r, c); });
    router.add("POST", QStringLiteral("/api/community/personas"),
               [&state](R r, C c) { return publishPersona(state, r, c); });
    router.add("GET", QStringLiteral("/api/community/personas/mine"),
               [&state](R r, C c) { return listMine(state, r, c); });
    router.add("POST", QStringLiteral("/api/community/personas/{id}/like"),
               [&state](R r, C c) { return toggleLike(state, r, c); });
    router.add("POST", QStringLiteral("/api/community/personas/{id}/adopt"),
               [&state](R r, C c) { return adopt(state, r, c); });
    router.add("GET", QStringLiteral("/api/me/handle"),
               [&state](R r, C c) { return readHandle(state, r, c); });
    router.add("PUT", QStringLiteral("/api/me/handle"),
               [&state](R r, C c) { return writeHandle(state, r, c); });
}

} // namespace LocalCloud
