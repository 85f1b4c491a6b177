#pragma once

#include "ui/composer/composer_widget.h"

#include <QWidget>

#include <memory>
#include <optional>

class ComposerDraftBinding;
class ComposerDraftStore;
class ComposerPrefill;
class DiscussionViewModel;

// A conversation's composer and its owner's side: the text is the conversation's draft (with
// prefills), sending resolves the mentions, clears the draft and posts through the
// conversation's model, files upload through it, and a post that fails puts its text and
// attachments back. Placed with 12 px around it.
class ConversationComposer : public QWidget
{
    Q_OBJECT
public:
    struct Stores
    {
        ComposerDraftStore &drafts;
        ComposerPrefill &prefill;
    };

    // `key`: the conversation's draft key ("" for the lobby); `scope`: its attachment scope.
    ConversationComposer(DiscussionViewModel &conversation, Stores stores,
                         ComposerViewModel::Shared shared, ComposerWidget::Services services,
                         std::optional<QString> key, std::optional<QString> scope,
                         QWidget *parent = nullptr);
    ~ConversationComposer() override;

    ComposerViewModel &model() { return *m_model; }
    ComposerWidget *composer() const { return m_composer; }

    // The system's open dialog, several files of any kind.
    static QList<QUrl> chooseFilesToAttach(QWidget *parent);

private:
    void send(const QList<ArtifactRef> &refs);

    DiscussionViewModel &m_conversation;
    std::unique_ptr<ComposerViewModel> m_model;
    std::unique_ptr<ComposerDraftBinding> m_draft;
    ComposerWidget *m_composer;
};
