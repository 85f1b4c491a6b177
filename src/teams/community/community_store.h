#pragma once

#include "api/list_records.h"
#include "coordination/ports/agent_recipe.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The community personas of the cloud: the gallery, the user's own submissions with their
// review status, the public handle, likes, publishing and adoptions. Records use camelCase keys
// and paths have no leading slash. Nothing is kept on disk. Main thread; `changed` follows every
// change of the published state.
class CommunityStore final : public QObject
{
    Q_OBJECT

public:
    // One community persona of the gallery.
    struct Card
    {
        QString id;
        AgentRecipe recipe;
        std::optional<QString> authorHandle;
        int likeCount = 0;
        int installCount = 0;
        bool likedByMe = false;
        QString status; // "pending", "published", "rejected" or any other text
        QString createdAt;

        static std::optional<Card> fromJson(const QJsonValue &value);
        bool operator==(const Card &) const = default;
    };

    // One of the user's own published personas.
    struct Submission
    {
        QString id;
        AgentRecipe recipe;
        QString status;
        std::optional<QString> reviewNotes;
        int likeCount = 0;
        int installCount = 0;
        QString createdAt;

        static std::optional<Submission> fromJson(const QJsonValue &value);
        bool operator==(const Submission &) const = default;
    };

    // A page of the user's own submissions, as the list sends it ({"personas": [...]}).
    struct SubmissionPage : QList<Submission>
    {
        SubmissionPage() = default;
        SubmissionPage(QList<Submission> submissions)
            : QList<Submission>(std::move(submissions))
        { }
        SubmissionPage mid(qsizetype from, qsizetype count = -1) const
        {
            return QList<Submission>::mid(from, count);
        }
        static std::optional<SubmissionPage> fromJson(const QJsonValue &value);
    };
    // How the user's own submissions are read: by position, a page of `minePage` at most, to the
    // list's end, so none is lost when there are more than a page.
    static constexpr int minePage = 100;
    static RecordsReading mineReading();

    // The answer records, each the `data` of the envelope.
    template<typename Element> struct ListResponse
    {
        QList<Element> personas;
        static std::optional<ListResponse> fromJson(const QJsonValue &value);
    };
    struct HandleResponse
    {
        std::optional<QString> handle;
        static std::optional<HandleResponse> fromJson(const QJsonValue &value);
    };
    struct PublishResponse
    {
        QString id;
        QString status;
        static std::optional<PublishResponse> fromJson(const QJsonValue &value);
    };
    struct LikeResponse
    {
        bool liked = false;
        int likeCount = 0;
        static std::optional<LikeResponse> fromJson(const QJsonValue &value);
    };
    struct AdoptResponse
    {
        int installCount = 0;
        static std::optional<AdoptResponse> fromJson(const QJsonValue &value);
    };

    static inline const QString trendingSort = QStringLiteral("trending");
    static inline const QString loadFailedText
        = QStringLiteral("Couldn't load the community right now.");
    static inline const QString handleFailedText = QStringLiteral(
        "That handle is taken or invalid (3\u201320 letters, numbers or underscores).");
    static inline const QString likeFailedText = QStringLiteral("Couldn't register that like.");
    static inline const QString publishFailedText
        = QStringLiteral("Couldn't publish this persona.");

    // The paths of the resources (no leading slash); empty when the card id cannot stand as one
    // path segment, so no request goes out.
    static QString galleryPath(const QString &sort);
    static QString likePath(const QString &cardId);
    static QString adoptPath(const QString &cardId);

    explicit CommunityStore(APIClient &api, QObject *parent = nullptr);

    const QList<Card> &gallery() const { return m_gallery; }
    const QList<Submission> &mine() const { return m_mine; }
    const std::optional<QString> &handle() const { return m_handle; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // The gallery in `sort`, then every own submission, then the handle; the first failure ends
    // the load with its text and keeps what came before.
    QCoro::Task<> load(QString sort);
    // Sends the handle as it is; whether the server took it.
    QCoro::Task<bool> setHandle(QString handle);
    // The server toggles; the card takes the answer's state.
    QCoro::Task<> toggleLike(Card card);
    // Submits the persona for review and reloads the trending gallery; whether it was taken.
    QCoro::Task<bool> publish(AgentRecipe persona);
    // Tells the server of an adoption in the background; its outcome is dropped.
    void recordAdoption(const Card &card);

    // The copy of a received persona that enters the library: a free id and name against
    // `existing`, and the user's own (origin user, owned by no team, not retired).
    static AgentRecipe adoptedCopy(const AgentRecipe &persona, const QList<AgentRecipe> &existing);

Q_SIGNALS:
    void changed();

private:
    void setError(const QString &text);

    APIClient &m_api;
    QList<Card> m_gallery;
    QList<Submission> m_mine;
    std::optional<QString> m_handle;
    bool m_loading = false;
    std::optional<QString> m_error;
};
