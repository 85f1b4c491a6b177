#pragma once

#include <QHash>
#include <QWidget>

#include <optional>

class PersonaReading;

// The picture index of an agent: a valid override (1 to 8), 0 for the managed coordinator's
// seat, else the persona store's binding for the id exactly as given, else none.
std::optional<int> agentAvatarIndex(const std::optional<QString> &agentId,
                                    std::optional<int> avatarIndexOverride,
                                    const QHash<QString, int> &bindings);

// The program's own picture for an index ("avatar-1" to "avatar-8", "avatar-ondrel"), drawn to
// fill a square of `side` device pixels; null when there is none for the index.
QImage agentAvatarPicture(int index, int side);

// An agent's small round avatar: its picture when one is bound to it, else its initial on its
// colour (the one given, else its persona's); an offline agent is faded. Everything it shows
// follows from its inputs.
class AgentAvatar final : public QWidget
{
    Q_OBJECT
public:
    AgentAvatar(std::optional<QString> agentId, QString displayName,
                std::optional<QString> colorHex, int size, bool online,
                std::optional<int> avatarIndexOverride = std::nullopt, QWidget *parent = nullptr);

    // The persona store whose pictures bind to agents; none binds nothing.
    void setRecipes(const PersonaReading *recipes);
    // Who it shows, for an avatar that follows its agent.
    void setAgent(std::optional<QString> agentId, QString displayName,
                  std::optional<QString> colorHex,
                  std::optional<int> avatarIndexOverride = std::nullopt);
    void setOnline(bool online);
    std::optional<int> avatarIndex() const;
    bool online() const { return m_online; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> shownColorHex() const;

    std::optional<QString> m_agentId;
    QString m_displayName;
    std::optional<QString> m_colorHex;
    int m_size;
    bool m_online;
    std::optional<int> m_override;
    const PersonaReading *m_recipes = nullptr;
};
