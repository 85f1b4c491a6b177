#pragma once

#include "agents/live_state/agent_live_state.h"
#include "discussion/composer/composer_attachments.h"
#include "discussion/discussion_agent.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>

#include <functional>

class PersonaReading;
struct WorkflowRecipe;

// The small dot of an agent's presence, ringed in the surface colour so it stands out on the
// avatar.
class ComposerPresenceDot : public QWidget
{
    Q_OBJECT
public:
    ComposerPresenceDot(const QColor &color, qreal diameter, QWidget *parent = nullptr);
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_diameter;
};

// The presence dot's colour of an agent in its one state now (`state`, as its participant row
// reads it): the online green while present, else the tertiary text colour.
QColor composerPresenceColor(const DiscussionAgent &agent, AgentLiveState state,
                             const QDateTime &now, const QWidget *widget);
// Its caption: "Online", "Waking…", "Active " and an age, or "Offline".
QString composerPresenceCaption(const DiscussionAgent &agent, AgentLiveState state,
                                const QDateTime &now);

// An agent the text mentions: its avatar (three quarters of 22 px) with the presence dot
// ("composer.chipDot"), its name, and a remove button ("composer.chip." + the agent's slug),
// outlined in the agent's colour.
QWidget *mentionChip(const DiscussionAgent &agent, AgentLiveState state, const QDateTime &now,
                     const PersonaReading *recipes, std::function<void()> onRemove);

// One attached file: its progress (spinner, paperclip or warning), name, status text and remove
// button, outlined (in the tertiary colour once it failed).
QWidget *attachmentChip(const PendingAttachment &item, std::function<void()> onRemove);
// "Waiting", "Reading…", the byte size, or the failure.
QString attachmentStatusText(const PendingAttachment &item);

// One row of a suggestion card: the whole rectangle takes clicks, never focus.
class ComposerCardRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ComposerCardRow(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The row the keys are on: Return or Tab takes it.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_highlighted = false;
};

// A mention card row: avatar with presence dot, name and presence caption.
ComposerCardRow *mentionRow(const DiscussionAgent &agent, AgentLiveState state,
                            const QDateTime &now, const PersonaReading *recipes);
// A Steps card row: the list symbol, its name and its step count.
ComposerCardRow *recipeRow(const WorkflowRecipe &recipe);
// The card's create entry.
ComposerCardRow *createRecipeRow(const QString &label);
