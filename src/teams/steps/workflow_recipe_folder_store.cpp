/*
 * Answers from collections held in memory, filled once by the constructor, and rewrites the file
 * behind a collection when it changes. A change goes to memory first, then to the file, then out
 * as signals and last as hooks, so a listener that asks the store back sees the new state. Arms
 * hold only list ids, which are resolved at each question, so an arm can outlive its list. Names
 * in m_refused carry a failed read over to the first write of that file.
 */
#include "teams/steps/workflow_recipe_folder_store.h"

#include "foundation/snapshot_file.h"
#include "teams/steps/builtin_recipes.h"
#include "teams/steps/recipe_slash_command.h"
#include "teams/steps/workflow_json.h"
#include "teams/store/recipe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// QJsonDocument holds an array or an object only; a value of another type would come out as {}.
QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// The clock is kept by reference and must outlive the store. A missing or refused file leaves its
// collection empty, and nothing is written or signalled here.
WorkflowRecipeFolderStore::WorkflowRecipeFolderStore(QString folder,
                                                     const TallowinKit::Clock &clock)
    : m_folder(std::move(folder))
    , m_clock(clock)
    , m_bundled(builtInRecipes())
{
    if (const std::optional<QByteArray> bytes = readFile(recipesFile)) {
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        QList<WorkflowRecipe> lists;
        // Text that does not parse gives a null document: isArray() is false and the loop below
        // has nothing to visit.
        bool whole = document.isArray();
        for (const QJsonValue &item : document.array()) {
            const std::optional<WorkflowRecipe> list = WorkflowJson::decodeRecipe(item);
            // One bad list refuses them all; a part taken for the whole would be written back at
            // the next save without the rest.
            if (!list) {
                whole = false;
                break;
            }
            lists.append(*list);
        }
        if (whole)
            m_custom = lists;
        else
            m_refused.insert(recipesFile);
    }
    // The ids are not checked against the lists; activeRecipe does that when asked.
    if (const auto arms = readMap<QString>(activeFile, [](const QJsonValue &value) {
            return value.isString() ? std::optional(value.toString()) : std::nullopt;
        }))
        m_active = *arms;
    if (const auto progress
        = readMap<WorkflowStepProgress>(progressFile, [](const QJsonValue &value) {
              return WorkflowJson::decodeProgress(value).progress;
          }))
        m_progress = *progress;
}

QList<WorkflowRecipe> WorkflowRecipeFolderStore::recipes() const
{
    // Inserting replaces, so user lists must come second to win, and the last of a repeated id
    // stays, as in recipe(). The hash has no order of its own, hence the sort.
    QHash<QString, WorkflowRecipe> byId;
    for (const WorkflowRecipe &list : m_bundled)
        byId.insert(list.id, list);
    for (const WorkflowRecipe &list : m_custom)
        byId.insert(list.id, list);
    QList<WorkflowRecipe> merged = byId.values();
    sortRecipesByName(merged);
    return merged;
}

std::optional<WorkflowRecipe> WorkflowRecipeFolderStore::recipe(const QString &id) const
{
    // The later user list of an id wins, and any user list over a built-in one.
    for (auto it = m_custom.crbegin(); it != m_custom.crend(); ++it)
        if (it->id == id)
            return *it;
    for (const WorkflowRecipe &list : m_bundled)
        if (list.id == id)
            return list;
    return std::nullopt;
}

bool WorkflowRecipeFolderStore::isBundled(const QString &id) const
{
    return std::any_of(m_bundled.cbegin(), m_bundled.cend(),
                       [&](const WorkflowRecipe &list) { return list.id == id; });
}

std::optional<WorkflowRecipe> WorkflowRecipeFolderStore::activeRecipe(const QString &scope) const
{
    const auto armed = m_active.constFind(scope);
    // An arm whose list was deleted also gives none, though its entry is still in m_active.
    return armed == m_active.cend() ? std::nullopt : recipe(*armed);
}

WorkflowStepProgress WorkflowRecipeFolderStore::progress(const QString &scope) const
{
    return m_progress.value(scope, WorkflowStepProgress::initial());
}

void WorkflowRecipeFolderStore::saveCustom(const WorkflowRecipe &recipe)
{
    if (!WorkflowRecipe::isValidSlashName(recipe.id) || recipe.phases.isEmpty())
        return;
    // Removing first keeps one entry per id and moves a saved list to the end: [a, b] after saving
    // a is [b, a].
    m_custom.removeIf([&](const WorkflowRecipe &list) { return list.id == recipe.id; });
    m_custom.append(recipe);
    writeRecipes();
    Q_EMIT recipesChanged();
    onChanged();
}

void WorkflowRecipeFolderStore::deleteCustom(const QString &id)
{
    // A built-in list of the same id shows again afterwards. The write and the notices follow even
    // when nothing matched.
    m_custom.removeIf([&](const WorkflowRecipe &list) { return list.id == id; });
    writeRecipes();
    Q_EMIT recipesChanged();
    onChanged();
}

void WorkflowRecipeFolderStore::arm(const WorkflowRecipe &recipe, const QString &scope)
{
    arm(recipe, scope, m_clock.now());
}

void WorkflowRecipeFolderStore::arm(const WorkflowRecipe &recipe, const QString &scope,
                                    const QDateTime &at)
{
    // Taken before anything changes. An unarmed scope is stashed too, as an empty ScopeArm, so
    // restoreArm brings it back to unarmed and not to the fallback list.
    ScopeArm before;
    if (const auto armed = m_active.constFind(scope); armed != m_active.cend())
        before.activeId = *armed;
    if (const auto stored = m_progress.constFind(scope); stored != m_progress.cend())
        before.progress = *stored;
    // Replaces any earlier stash, so only one step back is possible.
    m_stash.insert(scope, before);
    ScopeArm next {recipe.id, before.progress};
    // With "a" armed at step 3, arming "a" again stays at step 3, while arming "b" starts new
    // progress at `at`.
    if (before.activeId != recipe.id) {
        WorkflowStepProgress fresh;
        fresh.runStartedAt = at;
        next.progress = fresh;
    }
    apply(next, scope);
}

void WorkflowRecipeFolderStore::restoreArm(const QString &scope,
                                           const std::optional<QString> &fallbackRecipeId)
{
    ScopeArm arm {fallbackRecipeId, std::nullopt};
    if (const auto stashed = m_stash.constFind(scope); stashed != m_stash.cend()) {
        // Copied out before the erase, which invalidates the iterator; with the entry gone, a
        // second call uses the fallback.
        arm = *stashed;
        m_stash.erase(stashed);
    }
    // The list may have been deleted since it was armed; then the scope's arm and progress are
    // both cleared.
    apply(arm.activeId && hasRecipe(*arm.activeId) ? arm : ScopeArm {}, scope);
}

void WorkflowRecipeFolderStore::disarm(const QString &scope)
{
    // m_stash is not touched, so a later restoreArm can still bring back what the last arm
    // replaced.
    m_active.remove(scope);
    m_progress.remove(scope);
    writeActive();
    writeProgress();
    Q_EMIT activeByScopeChanged();
    Q_EMIT progressByScopeChanged();
    onChanged();
    onProgressChanged(scope);
}

// Sets both halves of a scope's state, an absent half removing its entry. Both maps are final
// before the first signal, so no listener sees a new arm with old progress.
void WorkflowRecipeFolderStore::apply(const ScopeArm &arm, const QString &scope)
{
    if (arm.activeId)
        m_active.insert(scope, *arm.activeId);
    else
        m_active.remove(scope);
    if (arm.progress)
        m_progress.insert(scope, *arm.progress);
    else
        m_progress.remove(scope);
    writeActive();
    writeProgress();
    Q_EMIT activeByScopeChanged();
    Q_EMIT progressByScopeChanged();
    onChanged();
    onProgressChanged(scope);
}

void WorkflowRecipeFolderStore::markStep(int step, const QString &scope, const QDateTime &at)
{
    const std::optional<WorkflowRecipe> list = activeRecipe(scope);
    if (!list)
        return;
    const WorkflowStepProgress current = progress(scope);
    // Steps count from 1; a number outside the list changes nothing.
    if (step < 1 || step > list->phases.size())
        return;
    WorkflowStepProgress next = current;
    // `current` is the first step not done. With 3 steps and current 2, ticking 2 gives 3, ticking
    // 3 gives 4 (all done), and unticking 1 gives 1.
    next.current = step >= current.current ? step + 1 : step;
    next.source = WorkflowStepProgress::Source::human();
    next.at = at;
    if (next != current)
        setProgress(next, scope);
}

bool WorkflowRecipeFolderStore::advanceFromCards(int step, const QString &scope,
                                                 const QDateTime &at, bool freshRunCard)
{
    const std::optional<WorkflowRecipe> list = activeRecipe(scope);
    if (!list)
        return false;
    const int n = int(list->phases.size());
    const WorkflowStepProgress current = progress(scope);
    WorkflowStepProgress next = current;
    // Tested first, because step 1 is never past a finished run's position and the forward branch
    // would ignore it. With 3 steps and current 4, a fresh step-1 card starts the next run and any
    // other step-1 card does nothing.
    if (step == 1 && freshRunCard && current.current > n) {
        next = current.nextRun(WorkflowStepProgress::Source::cards(), at);
    } else if (step >= 1 && step <= n + 1 && step > current.current) {
        next.current = step;
        next.source = WorkflowStepProgress::Source::cards();
        next.at = at;
    }
    // A repeated or backward card ends here, without a write or a notice.
    if (next == current)
        return false;
    setProgress(next, scope);
    return true;
}

void WorkflowRecipeFolderStore::restartRun(const QString &scope, const QDateTime &at)
{
    const auto stored = m_progress.constFind(scope);
    if (stored == m_progress.cend())
        return;
    const std::optional<WorkflowRecipe> list = activeRecipe(scope);
    WorkflowStepProgress next;
    // With 3 steps, current 4 is finished and goes on to the next run. Current 2 begins again, as
    // does progress whose list no longer resolves, since its end is unknown.
    if (list && stored->current > list->phases.size()) {
        next = stored->nextRun(WorkflowStepProgress::Source::human(), at);
    } else {
        next.runStartedAt = at;
    }
    setProgress(next, scope);
}

void WorkflowRecipeFolderStore::setProgress(const WorkflowStepProgress &progress,
                                            const QString &scope)
{
    // Neither the arm nor the step's range is checked here; markStep and advanceFromCards do so
    // before calling. Storing comes first so that the hook finds the new value.
    storeProgress(progress, scope);
    onProgressChanged(scope);
}

// Goes round onProgressChanged, so progress taken from the shared record is not reported as a
// change made here; progressByScopeChanged is still emitted.
void WorkflowRecipeFolderStore::adoptProgress(const WorkflowStepProgress &progress,
                                              const QString &scope)
{
    if (!activeRecipe(scope))
        return;
    // Looks at the stored entry, not at progress(), whose initial value would hide that nothing is
    // stored. Equal progress causes no write and no signal.
    const auto stored = m_progress.constFind(scope);
    if (stored != m_progress.cend() && *stored == progress)
        return;
    storeProgress(progress, scope);
}

void WorkflowRecipeFolderStore::storeProgress(const WorkflowStepProgress &progress,
                                              const QString &scope)
{
    m_progress.insert(scope, progress);
    writeProgress();
    Q_EMIT progressByScopeChanged();
}

template<typename T, typename Decode>
std::optional<QHash<QString, T>> WorkflowRecipeFolderStore::readMap(const QString &name,
                                                                    Decode decode)
{
    const std::optional<QByteArray> bytes = readFile(name);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    QHash<QString, T> entries;
    bool whole = document.isObject();
    const QJsonObject object = document.object();
    // Stops at the first entry the decoder refuses; what was gathered until then is dropped and
    // the name marked as refused.
    for (auto it = object.begin(); whole && it != object.end(); ++it) {
        std::optional<T> entry = decode(it.value());
        whole = entry.has_value();
        if (whole)
            entries.insert(it.key(), std::move(*entry));
    }
    if (whole)
        return entries;
    m_refused.insert(name);
    return std::nullopt;
}

std::optional<QByteArray> WorkflowRecipeFolderStore::readFile(const QString &name)
{
    const QString path = m_folder + QLatin1Char('/') + name;
    // A missing file is no failure: it is not marked, as there is nothing to set aside.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(path);
    if (!bytes)
        m_refused.insert(name);
    return bytes;
}

void WorkflowRecipeFolderStore::writeFile(const QString &name, const QByteArray &compactJson,
                                          bool empty)
{
    QDir().mkpath(m_folder);
    const QString path = m_folder + QLatin1Char('/') + name;
    // Must come before the removal or write below, which would destroy the unreadable file.
    // remove() is true only once per refusal, so later writes do not set aside the store's own
    // output.
    if (m_refused.remove(name))
        RecipeFiles::setAside(path, m_clock.now());
    // Nothing is lost by deleting, as a missing file reads back as an empty collection.
    if (empty)
        QFile::remove(path);
    else
        SnapshotFile::writeBytes(path, compactJson, SnapshotFile::Privacy::OwnerOnly);
}

void WorkflowRecipeFolderStore::writeRecipes()
{
    // The array keeps the order of m_custom, which custom() returns and by which the later of two
    // equal ids wins.
    QJsonArray lists;
    for (const WorkflowRecipe &list : std::as_const(m_custom))
        lists.append(WorkflowJson::encodeRecipe(list));
    writeFile(recipesFile, compact(lists), m_custom.isEmpty());
}

void WorkflowRecipeFolderStore::writeActive()
{
    // QJsonObject orders its keys, so the hash's changing order does not reach the file.
    QJsonObject arms;
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it)
        arms.insert(it.key(), it.value());
    writeFile(activeFile, compact(arms), m_active.isEmpty());
}

void WorkflowRecipeFolderStore::writeProgress()
{
    QJsonObject progress;
    // The arms are not consulted: progress is written even for a scope whose list was deleted.
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it)
        progress.insert(it.key(), WorkflowJson::encodeProgress(it.value()));
    writeFile(progressFile, compact(progress), m_progress.isEmpty());
}
