#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AgentAvatar;
class QMenu;
class TWDot;
class TWText;
class QToolButton;
struct CLICatalog;

// One member of a team's page: a card with the persona's avatar, name, warning badge, role and
// model line that opens the persona's settings when clicked, and the page's "…" menu at its
// trailing side. Every row but the lead's drags as "tallowin.member:<id>". Persona texts are
// drawn as plain text.
class TeamRosterRow final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
public:
    explicit TeamRosterRow(QWidget *parent = nullptr);

    // Who the row shows on the page of `teamId`; `modelLine` is modelLine() of the persona (the
    // page knows the catalog), `warning` the page's readiness warning of it.
    void setMember(const QString &teamId, const AgentRecipe &recipe, bool isLead,
                   const std::optional<QString> &warning, const QString &modelLine);
    // The trailing menu behind the "…" button; the row takes it over and deletes the one before.
    void setMenu(QMenu *menu);

    const QString &teamId() const { return m_teamId; }
    const AgentRecipe &recipe() const { return m_recipe; }
    bool isLead() const { return m_isLead; }
    bool hovered() const { return m_hovered; }
    QMenu *menu() const;
    // What a drag of the row carries; none for the lead's row.
    std::optional<QString> dragPayload() const;

    // "Coordinator", "Coordinator · <role>" for the lead; the role, else "Specialist".
    static QString roleLabel(const AgentRecipe &recipe, bool isLead);
    // The persona runs on the server-hosted kind.
    static bool isManaged(const AgentRecipe &recipe);
    // "Managed by Tallowin", else "<model label> · <effort label>".
    static QString modelLine(const AgentRecipe &recipe, const CLICatalog &catalog);

Q_SIGNALS:
    // The card was clicked (never for a managed member).
    void opened();
    void hoveredChanged();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Card;
    void setHovered(bool hovered);
    void refresh();

    QString m_teamId;
    AgentRecipe m_recipe;
    bool m_isLead = false;
    std::optional<QString> m_warning;
    QString m_modelLine;
    bool m_hovered = false;

    Card *m_card = nullptr;
    AgentAvatar *m_avatar = nullptr;
    TWText *m_name = nullptr;
    TWText *m_badge = nullptr;
    TWDot *m_roleDot = nullptr;
    TWText *m_role = nullptr;
    TWText *m_model = nullptr;
    QToolButton *m_menuButton = nullptr;
    QPointer<QMenu> m_menu;
};
