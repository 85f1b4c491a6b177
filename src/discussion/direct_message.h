#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The direct-message channel between the signed-in person and one agent ("dm_" ids).
struct DirectMessage
{
    QString id;
    QString workspaceId;
    QString name;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> purpose;
    // "agent:" + agent id for an agent participant.
    QStringList participantIds;
    qint64 unreadCount = 0;
    QString createdAt;
    QString updatedAt;

    bool operator==(const DirectMessage &) const = default;

    // The rest of the first participant written "agent:..." (empty when that is all there is).
    std::optional<QString> partnerAgentId() const;

    static std::optional<DirectMessage> fromJson(const QJsonValue &value);
};

// A request to open the direct message with an agent, handed to the discussion list. The
// composition root owns the one instance; a new sequence number marks a new request.
class DirectMessageOpener final : public QObject
{
    Q_OBJECT
public:
    using Request = std::pair<qint64, QString>;

    explicit DirectMessageOpener(QObject *parent = nullptr)
        : QObject(parent)
    { }

    const std::optional<Request> &request() const { return m_request; }
    void setRequest(std::optional<Request> request);
    qint64 counter() const { return m_counter; }

Q_SIGNALS:
    void requestChanged();

private:
    std::optional<Request> m_request;
    qint64 m_counter = 0;
};
