#pragma once

#include "discussion/composer/composer_attachments.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "teams/steps/workflow_recipe.h"

#include "tallowin_kit/clock.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AgentReplyMilestone;
class AgentWorkingRegistry;
class FirstMessageMilestone;
class FirstRunOverlayState;
class PersonaReading;

// The composer's state and rules, apart from its widgets: what its owner gives it (text, the
// sending flag, agents, scope and the send, upload and stop actions), whether and what it
// sends, which agents are working or mentioned, what its "@" and "/" cards offer, and when its
// first-run cues are wanted. It never posts and never clears the text. Main thread.
class ComposerViewModel : public QObject
{
    Q_OBJECT
public:
    using SendAction = Required<void(const QList<ArtifactRef> &refs)>;
    using StopAction = std::function<void(const QList<DiscussionAgent> &agents)>;

    // The application-wide instances the composer reads. Its first-run cues follow the reply
    // milestone (an agent reply seen in this run) and the first-conversation guide.
    struct Shared
    {
        const TallowinKit::Clock &clock;
        const AgentWorkingRegistry &working;
        WorkflowRecipeStore &steps;
        const PersonaReading &recipeStore;
        const FirstMessageMilestone &sentMilestone;
        const AgentReplyMilestone &replyMilestone;
        const FirstRunOverlayState &overlays;
    };

    enum class Card { None, Mention, Steps };

    static inline const QString placeholder
        = QStringLiteral("Message the workspace\u2026  (@ to mention \u00b7 / for Steps)");
    // Rows a suggestion card shows at most.
    static constexpr int suggestionLimit = 6;
    // The "/" card's text while there are no Steps lists at all.
    static inline const QString noStepsText
        = QStringLiteral("No Steps yet \u2014 add some in Settings \u25b8 Steps.");

    // `onSend`: what Send does with the draft and its attachments' references.
    ComposerViewModel(Shared shared, SendAction onSend,
                      ComposerAttachmentsModel::Reader read = ComposerAttachmentsModel::defaultRead,
                      QObject *parent = nullptr);

    // The owner's inputs.
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool sending() const { return m_sending; }
    void setSending(bool sending);
    // None: attaching (stopping work) is not offered.
    void setOnUpload(std::optional<ComposerAttachmentsModel::Uploader> onUpload);
    void setOnStopWork(std::optional<StopAction> onStopWork);
    const std::optional<QString> &attachmentScope() const { return m_scope; }
    void setAttachmentScope(const std::optional<QString> &scope);
    const QList<DiscussionAgent> &agents() const { return m_agents; }
    void setAgents(const QList<DiscussionAgent> &agents);
    void setSuggestionAgents(const std::optional<QList<DiscussionAgent>> &agents);

    QDateTime now() const { return m_shared.clock.now(); }
    ComposerAttachmentsModel &attachments() { return m_attachments; }
    const ComposerAttachmentsModel &attachments() const { return m_attachments; }
    // The composer is shown (its scope handed to the attachments) or gone (they are reset).
    void appeared();
    void disappeared();

    // Sending.
    bool canSend() const;
    // Hands the finished references to the owner's send action and empties the queue.
    void send();
    // A failed post's attachments, put back as finished.
    void restoreAttachments(const QList<ArtifactRef> &refs);
    bool canAttach() const { return !m_sending && m_onUpload.has_value(); }
    // Files chosen in the file chooser.
    void attach(const QList<QUrl> &files);

    // Stopping work: the agents with a current working entry, once per canonical id.
    QList<DiscussionAgent> workingAgents() const;
    bool showsStop() const { return m_onStopWork.has_value() && !workingAgents().isEmpty(); }
    void stopWork();

    // Mentions: the agents the text names, in roster order; removing one rewrites the text.
    QList<DiscussionAgent> mentionedAgents() const;
    void removeMention(const DiscussionAgent &agent);

    // The suggestion card and its rows.
    Card card() const;
    QList<DiscussionAgent> mentionSuggestions() const;
    // "No agents match …" or "No agents in this workspace yet." when no row matches.
    std::optional<QString> mentionEmptyText() const;
    void pickMention(const DiscussionAgent &agent);
    // The row of the card the keys are on (the first when the card opens or its query changes):
    // an agent of the "@" card, a list of the "/" card.
    int highlighted() const;
    // Up and Down: the highlight moves a row, round the card's rows; false while no card offers a
    // row (the keys then move the caret).
    bool moveHighlight(int step);
    // Tab and Return: the highlighted agent completes the mention, or the highlighted list is put
    // in; false while the card offers none (Return then sends, Tab moves the focus).
    bool pickHighlighted();
    QList<WorkflowRecipe> recipeSuggestions() const;
    std::optional<QString> recipeEmptyText() const;
    // The create entry's label; none when the query names an existing list exactly.
    std::optional<QString> createRecipeLabel() const;
    void pickRecipe(const WorkflowRecipe &recipe);

    // A new Steps list from the query, held while its editor is open.
    static WorkflowRecipe newRecipe(const QString &query);
    const std::optional<WorkflowRecipe> &creatingRecipe() const { return m_creatingRecipe; }
    void startNewRecipe();
    void saveNewRecipe(const WorkflowRecipe &recipe);
    void cancelNewRecipe();

    // First-run cues.
    bool attachCueWanted() const;
    bool firstMessageCueWanted() const;

    // "1 step", "4 steps".
    static QString stepCountText(qsizetype phases);

Q_SIGNALS:
    // The text changed (the owner writes it to its draft).
    void textChanged(const QString &text);
    // Anything drawn may differ.
    void changed();
    void creatingRecipeChanged();

private:
    QList<WorkflowRecipe> recipes() const;
    std::optional<QString> recipeQuery() const;

    Shared m_shared;
    ComposerAttachmentsModel m_attachments;
    QString m_text;
    bool m_sending = false;
    SendAction m_onSend;
    // None until the owner offers attaching and stopping work.
    std::optional<ComposerAttachmentsModel::Uploader> m_onUpload;
    std::optional<StopAction> m_onStopWork;
    std::optional<QString> m_scope;
    QList<DiscussionAgent> m_agents;
    std::optional<QList<DiscussionAgent>> m_suggestionAgents;
    std::optional<WorkflowRecipe> m_creatingRecipe;
    int m_highlight = 0;
};
