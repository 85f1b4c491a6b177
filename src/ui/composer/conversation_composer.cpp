/*
 * Joins a conversation's model to a composer: it owns the view model and the draft binding, and
 * builds the widget over them. Text runs both ways between draft and view model, while the sending
 * flag and the agents only come in from the conversation. Send and upload go out through the
 * conversation, whose answers may arrive after this widget or the conversation is gone, so both
 * paths hold weak pointers.
 */
#include "conversation_composer.h"

#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_mentions.h"

#include <QCoroTask>
#include <QFileDialog>
#include <QPointer>
#include <QVBoxLayout>

ConversationComposer::ConversationComposer(DiscussionViewModel &conversation, Stores stores,
                                           ComposerViewModel::Shared shared,
                                           ComposerWidget::Services services,
                                           std::optional<QString> key, std::optional<QString> scope,
                                           QWidget *parent)
    : QWidget(parent)
    , m_conversation(conversation)
    , m_model(std::make_unique<ComposerViewModel>(
          std::move(shared), [this](const QList<ArtifactRef> &refs) { send(refs); }))
    , m_draft(std::make_unique<ComposerDraftBinding>(stores.drafts, stores.prefill,
                                                     conversation.workspaceId(), std::move(key),
                                                     ComposerDraftBinding::Prefills::Taken))
{
    ComposerViewModel &model = *m_model;
    // Loaded before the connections below exist, so opening a draft is not reported back to the
    // binding as an edit.
    model.setText(m_draft->open());
    connect(&model, &ComposerViewModel::textChanged, m_draft.get(),
            &ComposerDraftBinding::textEdited);
    // Together with the connection above this forms a loop; it ends because setText returns
    // without a signal when the text is unchanged.
    connect(m_draft.get(), &ComposerDraftBinding::textReplaced, &model,
            &ComposerViewModel::setText);
    model.setAttachmentScope(scope);
    model.setSending(conversation.sending());
    connect(&conversation, &DiscussionViewModel::sendingChanged, &model,
            [this] { m_model->setSending(m_conversation.sending()); });
    const auto syncAgents = [this] { m_model->setAgents(m_conversation.mentionableAgents()); };
    syncAgents();
    connect(&conversation, &DiscussionViewModel::agentsChanged, this, syncAgents);
    connect(&conversation, &DiscussionViewModel::eventsChanged, this, syncAgents);
    QPointer<DiscussionViewModel> target(&conversation);
    // The pointer is a capture, which lives in the lambda and not in the coroutine's frame, so it
    // is read only before the co_await. A conversation already gone and a failed upload both come
    // out as nullopt.
    model.setOnUpload([target](QByteArray data, QString filename,
                               QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
        if (!target)
            co_return std::nullopt;
        const APIResult<ArtifactRef> uploaded
            = co_await target->uploadAttachment(std::move(data), filename, mime);
        if (!uploaded)
            co_return std::nullopt;
        co_return uploaded.value();
    });

    // Vertically the size hint is the upper limit, so spare height goes elsewhere in the
    // surrounding layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_composer = new ComposerWidget(model, std::move(services), this);
    layout->addWidget(m_composer);
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// model would go first.
ConversationComposer::~ConversationComposer()
{
    // The widget reads the model while it goes.
    delete m_composer;
}

QList<QUrl> ConversationComposer::chooseFilesToAttach(QWidget *parent)
{
    return QFileDialog::getOpenFileUrls(parent, QStringLiteral("Attach files"));
}

void ConversationComposer::send(const QList<ArtifactRef> &refs)
{
    // Text and mentions are taken before the clearing, which also reaches the draft through
    // textChanged.
    const QString text = m_model->text();
    const QStringList mentions = resolveMentions(text, m_model->agents());
    m_model->setText(QString());
    QPointer<ConversationComposer> self(this);
    QPointer<DiscussionViewModel> conversation(&m_conversation);
    // Everything is passed as a parameter and nothing captured: parameters are kept in the
    // coroutine's frame, while the temporary lambda is gone after the first suspension.
    [](QPointer<ConversationComposer> self, QPointer<DiscussionViewModel> conversation,
       QString text, QStringList mentions, QList<ArtifactRef> refs) -> QCoro::Task<> {
        bool posted = false;
        if (conversation)
            posted = co_await conversation->send(text, mentions, refs);
        if (posted || !self)
            co_return;
        // Nothing lost: the text comes back unless something new was typed, and the files
        // with it.
        if (self->m_model->text().trimmed().isEmpty())
            self->m_model->setText(text);
        self->m_model->restoreAttachments(refs);
    }(self, conversation, text, mentions, refs);
}
