/*
 * Turns a repository id into a checked model container. The loader asks the bridge for a snapshot
 * folder, and the bridge parses the id before handing the work to the hub client. The loader then
 * reads two JSON files from that folder and builds the container only if both pass. Each failure
 * comes back as an error value, and the first one ends the load.
 */
#include "agents/providers/model_loader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The file's JSON object; none when it is missing, unreadable or not an object.
std::optional<QJsonObject> readObject(const QString &path, bool *present)
{
    // Presence is recorded before opening, so check can tell a missing file from one that exists
    // but can't be read; the latter is reported as InvalidConfiguration.
    QFile file(path);
    *present = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed JSON gives a null document, so it is refused here just like a top-level array.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool hasChatTemplate(const QJsonObject &tokenizerConfiguration)
{
    // An absent key gives an undefined value, which is neither string nor array, so the answer is
    // false. For the list form only its length counts; the entries aren't examined.
    const QJsonValue chatTemplate = tokenizerConfiguration.value(QStringLiteral("chat_template"));
    if (chatTemplate.isString())
        return !chatTemplate.toString().isEmpty();
    // The named-templates form: a list of {"name", "template"}.
    return chatTemplate.isArray() && !chatTemplate.toArray().isEmpty();
}

} // namespace

// Only a reference is kept, so the hub client must outlive the bridge and its running downloads.
HubBridge::HubBridge(HubClient &hub)
    : m_hub(hub)
{ }

QCoro::Task<ModelResult<QString>>
HubBridge::download(QString repoId, std::optional<QString> revision, QStringList patterns,
                    Hook<void(double)> progress, InferenceProvider::Cancel cancel)
{
    const std::optional<HubRepositoryId> repository = HubRepositoryId::parse(repoId);
    if (!repository)
        co_return EmbeddedModelError {EmbeddedModelError::Kind::InvalidRepository, repoId};
    co_return co_await m_hub.snapshot(*repository, revision.value_or(QStringLiteral("main")),
                                      std::move(patterns), std::move(progress), std::move(cancel));
}

ModelLoader::ModelLoader(HubBridge &downloader)
    : m_downloader(downloader)
{ }

QCoro::Task<ModelResult<std::shared_ptr<const EmbeddedModelContainer>>>
ModelLoader::load(QString repoId, Hook<void(double)> progress, InferenceProvider::Cancel cancel)
{
    // The token is passed as a copy, not moved, because it is read again after the wait.
    const ModelResult<QString> folder = co_await m_downloader.download(
        repoId, revision, downloadPatterns, std::move(progress), cancel);
    if (!folder.ok())
        co_return folder.error();
    // Cancellation may arrive after the download has already succeeded; this stops the load before
    // the files are parsed.
    if (TallowinKit::isCancelled(cancel))
        co_return EmbeddedModelError::cancelledError();
    ModelResult<EmbeddedModelContainer> checked = check(repoId, folder.value());
    if (!checked.ok())
        co_return checked.error();
    co_return std::make_shared<const EmbeddedModelContainer>(checked.value());
}

ModelResult<EmbeddedModelContainer> ModelLoader::check(const QString &repoId,
                                                       const QString &snapshotFolder)
{
    using Kind = EmbeddedModelError::Kind;
    bool present = false;
    const std::optional<QJsonObject> configuration
        = readObject(snapshotFolder + QStringLiteral("/config.json"), &present);
    if (!present)
        return EmbeddedModelError {Kind::MissingFile, QStringLiteral("config.json")};
    if (!configuration)
        return EmbeddedModelError {Kind::InvalidConfiguration,
                                   QStringLiteral("The model's config.json is not a JSON object.")};
    // This call overwrites `present`, so the result for config.json doesn't carry over.
    const std::optional<QJsonObject> tokenizer
        = readObject(snapshotFolder + QStringLiteral("/tokenizer_config.json"), &present);
    if (!present)
        return EmbeddedModelError {Kind::MissingFile, QStringLiteral("tokenizer_config.json")};
    if (!tokenizer)
        return EmbeddedModelError {
            Kind::InvalidConfiguration,
            QStringLiteral("The model's tokenizer_config.json is not a JSON object.")};
    if (!hasChatTemplate(*tokenizer))
        return EmbeddedModelError {Kind::MissingChatTemplate, {}};
    return EmbeddedModelContainer {repoId, snapshotFolder, *configuration};
}
