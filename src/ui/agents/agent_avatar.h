#pragma once

#include <QWidget>

#include <optional>

// An agent's small round avatar: its picture when one is bound to it, else its initial on its
// colour; an offline agent is faded. Everything it shows follows from its inputs.
class AgentAvatar final : public QWidget
{
    Q_OBJECT
public:
    AgentAvatar(std::optional<QString> agentId, QString displayName,
                std::optional<QString> colorHex, int size, bool online,
                std::optional<int> avatarIndexOverride = std::nullopt, QWidget *parent = nullptr);

    // The picture index: a valid override (1 to 8), 0 for the managed coordinator's seat, else
    // none (no persona store binds pictures in this build).
    std::optional<int> avatarIndex() const;
    bool online() const { return m_online; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_agentId;
    QString m_displayName;
    std::optional<QString> m_colorHex;
    int m_size;
    bool m_online;
    std::optional<int> m_override;
};
