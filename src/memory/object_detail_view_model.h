#pragma once

#include "api/api_result.h"
#include "memory/object_detail_records.h"
#include "memory/related_edge.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;
class APIError;

// The model of one object's page: the object, the relationships that touch it (grouped, counted,
// and those that speak of trust), a preview of its file when it is an artifact, and its
// deletion. Each load takes a token: the results of an overtaken load, and of a relationships
// refresh a newer one overtook, are dropped. A refresh keeps the preview of the load it follows,
// and a superseded load's preview step sets nothing. The pane that shows the object owns it.
// Main thread.
class ObjectDetailViewModel final : public QObject
{
    Q_OBJECT
public:
    // The state of the object itself; equal by case and payload.
    struct Phase
    {
        enum class Case { Loading, Loaded, Failed, NotFound };
        Case kind = Case::Loading;
        std::optional<MemoryObjectDetailDTO> object; // for Loaded
        QString failure; // for Failed

        static Phase loaded(MemoryObjectDetailDTO object)
        {
            return {Case::Loaded, std::move(object), {}};
        }
        static Phase failed(QString text) { return {Case::Failed, std::nullopt, std::move(text)}; }
        static Phase notFound() { return {Case::NotFound, std::nullopt, {}}; }
        friend bool operator==(const Phase &a, const Phase &b)
        {
            return a.kind == b.kind && a.object == b.object && a.failure == b.failure;
        }
    };

    // The state of the file preview; equal by case and payload.
    struct ArtifactPhase
    {
        enum class Case { Idle, Loading, Text, Image, Svg, Html, Unavailable };
        Case kind = Case::Idle;
        QString text; // Text, Html: the decoded text; Unavailable: what to show instead
        bool cut = false; // Text, Html: cut at the byte limit
        QByteArray bytes; // Image, Svg

        static ArtifactPhase loading() { return {Case::Loading, {}, false, {}}; }
        static ArtifactPhase textPreview(QString text, bool cut)
        {
            return {Case::Text, std::move(text), cut, {}};
        }
        static ArtifactPhase html(QString text, bool cut)
        {
            return {Case::Html, std::move(text), cut, {}};
        }
        static ArtifactPhase image(QByteArray bytes) { return {Case::Image, {}, false, bytes}; }
        static ArtifactPhase svg(QByteArray bytes) { return {Case::Svg, {}, false, bytes}; }
        static ArtifactPhase unavailable(QString text)
        {
            return {Case::Unavailable, std::move(text), false, {}};
        }
        bool operator==(const ArtifactPhase &) const = default;
    };

    // What the model reads beside the memory area: a file's bytes (the conversations' artifact
    // content), and the shared object names, told which ids to resolve.
    struct Neighbours
    {
        std::function<QCoro::Task<APIResult<QByteArray>>(QString workspaceId, QString objectId)>
            artifactContent;
        std::function<void(const QStringList &objectIds)> prefetchNames;
    };

    static inline const QString noPreviewText = QStringLiteral("No preview for this kind of file.");
    static inline const QString tooLargeText
        = QStringLiteral("This file is too large to preview here.");
    static inline const QString notLoadedText
        = QStringLiteral("This file's content couldn't be loaded.");

    ObjectDetailViewModel(APIClient &api, QString workspaceId, QString objectId,
                          Neighbours neighbours, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    const QString &objectId() const { return m_objectId; }
    const Phase &phase() const { return m_phase; }
    // Grouped from the first 10 related edges.
    const QList<ContextGroup> &contextGroups() const { return m_contextGroups; }
    qint64 connectedCount() const { return m_connectedCount; }
    // The related edges whose type speaks of a contradiction, conflict, supersession or
    // deprecation, in list order.
    const QList<RelatedEdge> &trustEdges() const { return m_trustEdges; }
    const QList<RelatedEdge> &relatedEdges() const { return m_relatedEdges; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &actionError() const { return m_actionError; }
    // Cleared by the page when the failure notice is dismissed.
    void setActionError(std::optional<QString> text);
    const ArtifactPhase &artifactPhase() const { return m_artifactPhase; }

    // The object, then its relationships, then its file's preview.
    QCoro::Task<> load();
    // The relationships again under a new token, while the object is loaded (after a new link).
    QCoro::Task<> refreshRelationships();
    // The file's bytes; none on any failure. Changes nothing.
    QCoro::Task<std::optional<QByteArray>> artifactData();
    // PATCH {"deleted": true}: true when the server accepted it (the phase is then not found);
    // else false with the reason in `actionError`.
    QCoro::Task<bool> deleteObject();
    // The person's correction, by PATCH: the title, the content with "body" set, the metadata
    // marked a trusted native change verified at `now`. True once saved (the object is then read
    // again); false at once while nothing is loaded, else with the reason in `actionError`.
    QCoro::Task<bool> save(QString title, QString body, QDateTime now);

    // What a failed object request shows; none where the phase stays (cancelled) or becomes not
    // found.
    static std::optional<QString> loadFailureText(const APIError &error);
    static QString deleteFailureText(const APIError &error);
    // Whether a relation type speaks of trust (any letter case).
    static bool isTrustRelation(const QString &relationType);

Q_SIGNALS:
    void phaseChanged();
    // contextGroups, connectedCount, trustEdges and relatedEdges, together.
    void relationshipsChanged();
    void isSavingChanged();
    void actionErrorChanged();
    void artifactPhaseChanged();

private:
    QCoro::Task<> fetchObject(qint64 token);
    QCoro::Task<> loadRelationships(qint64 token);
    QCoro::Task<> loadArtifactPreview(qint64 generation);
    void setRelationships(QList<RelatedEdge> limited, QList<RelatedEdge> all);
    void setPhase(const Phase &phase);
    void setArtifactPhase(const ArtifactPhase &phase);
    void setIsSaving(bool saving);

    APIClient &m_api;
    const QString m_workspaceId;
    const QString m_objectId;
    Neighbours m_neighbours;
    Phase m_phase;
    QList<ContextGroup> m_contextGroups;
    qint64 m_connectedCount = 0;
    QList<RelatedEdge> m_trustEdges;
    QList<RelatedEdge> m_relatedEdges;
    bool m_isSaving = false;
    std::optional<QString> m_actionError;
    ArtifactPhase m_artifactPhase;
    // Raised by every load and relationships refresh; the relationships answer to it.
    qint64 m_loadToken = 0;
    // Raised by loads alone; the preview answers to it.
    qint64 m_loadGeneration = 0;
};
