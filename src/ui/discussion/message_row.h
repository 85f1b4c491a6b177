#pragma once

#include "models/message_row_model.h"

#include "coordination/supervision/consult_profile.h"
#include "discussion/feed_labels.h"
#include "discussion/recovery_affordance.h"
#include "foundation/hook.h"
#include "ui/composer/artifact_views.h"
#include "ui/kit/kit_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AgentAvatar;
class ArtifactAttachmentsView;
class ArtifactQuoteCard;
class BugReportRecording;
class MessageBodyView;
class MessageFoldView;
class ReportBugMenu;
class HostedCards;
class MarkdownContentCache;
struct MarkdownRendering;
class MessageDeliveryRegistry;
class ObjectNamingStore;
class WorkspaceRosterStore;
class QMenu;
class QBoxLayout;
class QGraphicsOpacityEffect;
class TWText;
class QPushButton;
class QToolButton;
class TWSymbolView;

namespace DiscussionObjectLinks {
class LinkCaches;
}
class PersonaReading;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The application-wide instances every message row reads; the feed hands in the composition
// root's, never copies of its own.
struct MessageRowServices
{
    MessageDeliveryRegistry &deliveries;
    ObjectNamingStore &namings;
    MarkdownContentCache &markdown;
    DiscussionObjectLinks::LinkCaches &links;
    BugReportRecording &claims;
    const TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    // "Report this as a bug"; a menu that makes no item offers none.
    ReportBugMenu &reports;
    // The publish request and receipt cards; the default draws none.
    HostedCards &hostedCards;
    // Whose names a permission request row shows.
    const WorkspaceRosterStore &roster;
    // The personas whose pictures and colours the senders' avatars show.
    const PersonaReading &recipes;
    // The program's own link entry for "tallowin:" links it checks itself.
    Required<void(const QUrl &)> openProgramLink;
    // Web and mail links; the desktop's browser by default.
    Hook<void(const QUrl &)> openInBrowser {openInDesktopBrowser};
    // Attachment files; the system's default application by default.
    LocalFileOpener openFile = openWithSystem;
    // The recovery offer under a system line (none: the line shows no offer).
    Required<QWidget *(const RecoveryAffordance &)> recoveryRow;

    static void openInDesktopBrowser(const QUrl &url);
};

// What a row shows and may do; the feed decides it per message, and an action it does not
// offer is none.
struct MessageRowInput
{
    DiscussionMessage message;
    std::optional<std::function<void(const QString &objectId)>> onOpenObject;
    std::optional<QString> feedScopeId;
    std::optional<std::function<void()>> onResend;
    std::optional<ArtifactLoad> loadArtifact;
    std::optional<std::function<void()>> onInspectScope;
    bool showsHeader = true;
    bool isCoordinator = false;
    std::optional<ConsultProfile> consult;
    std::optional<QString> resolution;
    std::optional<RecoveryAffordance> recovery;
    bool isLatest = false;
    // Told that the message folded or unfolded.
    // Optional: a listener; a feed that keeps no scroll place needs no word of it.
    Hook<void()> onFold;
    // Opens the message's reply thread; none offers no thread.
    std::optional<std::function<void()>> onOpenThread;
    // A reply in a thread drawn away from the message it replies to: it carries a marker that
    // says so (and opens the thread).
    bool repliesInThread = false;
};

class MessageBubble;
class RolePill;
class SymbolLine;

// The presence dot at an avatar's corner: the presence colour ringed in the page colour, the
// presence text as its tooltip.
class PresenceDot final : public QWidget
{
    Q_OBJECT
public:
    explicit PresenceDot(const PresenceLine &line, QWidget *parent = nullptr);
    const PresenceLine &line() const { return m_line; }
    void setLine(const PresenceLine &line);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PresenceLine m_line;
};

// One message of a feed: a centred pill for system lines and events without a body, else a
// bubble with the sender's avatar, header, Markdown body, quote card, attachments, publish
// cards, "Linked" line, consult attribution and resolution; a person's own messages mirrored.
// Under the pointer the header shows copy, "seq-N" and the delivery mark (kept in the layout
// while hidden); a person's message offers "Resend". Every text from the server or an agent
// other than the Markdown body is plain text. Reused by message id and built once for its shape
// (a pill, a person's, a page send's or an agent's bubble): `setInput` and a resolved name set
// its parts, making again only a part whose content changed (quote card, attachments, publish
// cards, recovery offer), so focus, a selection in the body and the fold stay.
class DiscussionMessageRow : public QWidget
{
    Q_OBJECT

public:
    DiscussionMessageRow(MessageRowServices &services, MessageRowInput input,
                         QWidget *parent = nullptr);
    ~DiscussionMessageRow() override;

    void setInput(MessageRowInput input);
    const MessageRowInput &input() const { return m_input; }
    // Brings the message's age up to the clock ("just now", "5 minutes ago").
    void refreshAge();

    bool rowHovered() const { return m_rowHovered; }
    void setRowHovered(bool hovered);
    const CopyFeedback &copyFeedback() const { return *m_copy; }
    // Fills a menu with the row's items (the whole row and its parts share it).
    void fillMenu(QMenu &menu);
    void copyBody();
    // A link activated in the body.
    void openLink(const QUrl &url);

    // Parts tests and the feed reach.
    QWidget *hoverCluster() const { return m_cluster; }
    QToolButton *copyButton() const { return m_copyButton; }
    QWidget *sequenceTag() const { return m_sequence; }
    TWSymbolView *receiptMark() const { return m_receipt; }
    QPushButton *resendButton() const { return m_resend; }
    QWidget *body() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new scheme: what the row set in colours of its own (style sheets, icons) is set again.
    void changeEvent(QEvent *event) override;

private:
    enum class Shape { Pill, Agent, PageSend, Human };
    static Shape shapeOf(const DiscussionMessage &message);

    // A place in the bubble or under the pill whose one child is made again when what it shows
    // changes; hidden while empty.
    struct Slot
    {
        QWidget *holder = nullptr;
        QWidget *child = nullptr;
        void set(QWidget *made);
    };

    void build();
    void buildPill(QBoxLayout *column);
    void buildBubbleRow(QBoxLayout *column);
    QWidget *buildHeader();
    QWidget *buildHoverCluster();
    QWidget *buildTrailing();
    QWidget *buildAvatarColumn();
    QWidget *buildLinkedLine();
    QWidget *buildThreadMarker();
    Slot slotIn(QBoxLayout *column);
    void refresh();
    void refreshPill();
    void refreshBubble();
    void refreshHeader();
    void refreshAvatar();
    // The quote card, and the body text that is then the quote's rest.
    std::optional<QString> refreshQuote();
    void refreshBody(const std::optional<QString> &text);
    // The rendering of body text `linked`, read off the window's thread when long.
    MarkdownRendering bodyRendering(const QString &linked);
    void refreshAttachments();
    void refreshHostedCards();
    void refreshLinkedLine();
    void refreshRecovery();
    void refreshThreadMarker();
    void prefetchNames();
    void refreshReceipt();
    void refreshCopy();
    void fileDepthClaim();

    MessageRowServices &m_services;
    MessageRowInput m_input;
    CopyFeedback *m_copy;
    std::optional<Shape> m_shape;
    QWidget *m_content = nullptr;
    // The pill.
    QWidget *m_pill = nullptr;
    TWText *m_pillText = nullptr;
    TWText *m_pillType = nullptr;
    SymbolLine *m_pillResolution = nullptr;
    Slot m_recovery;
    std::optional<RecoveryAffordance> m_shownRecovery;
    // The bubble.
    MessageBubble *m_bubble = nullptr;
    QWidget *m_header = nullptr;
    TWText *m_sender = nullptr;
    TWSymbolView *m_megaphone = nullptr;
    RolePill *m_role = nullptr;
    TWText *m_consulted = nullptr;
    QWidget *m_cluster = nullptr;
    QGraphicsOpacityEffect *m_clusterOpacity = nullptr;
    QToolButton *m_copyButton = nullptr;
    TWText *m_sequence = nullptr;
    TWSymbolView *m_receipt = nullptr;
    SymbolLine *m_pageSend = nullptr;
    // The mark of a reply in a thread drawn away from its thread.
    Slot m_threadMarker;
    Slot m_quote;
    std::optional<std::pair<ArtifactQuote::Parsed, bool>> m_shownQuote;
    TWText *m_typeLine = nullptr;
    Slot m_bodySlot;
    MessageFoldView *m_fold = nullptr;
    MessageBodyView *m_bodyView = nullptr;
    Slot m_attachments;
    QList<ArtifactRef> m_shownAttachments;
    Slot m_hostedRequest;
    Slot m_hostedReceipt;
    std::optional<HostedFeedRequest> m_shownRequest;
    std::optional<HostedProjectReceiptStamp> m_shownReceipt;
    QWidget *m_linked = nullptr;
    QPushButton *m_linkedButton = nullptr;
    TWText *m_linkedText = nullptr;
    TWText *m_attribution = nullptr;
    SymbolLine *m_resolution = nullptr;
    TWText *m_time = nullptr;
    QWidget *m_avatarColumn = nullptr;
    AgentAvatar *m_avatar = nullptr;
    PresenceDot *m_presence = nullptr;
    QPushButton *m_resend = nullptr;
    QGraphicsOpacityEffect *m_resendOpacity = nullptr;
    QString m_plainText;
    // The long body text whose head is being read (`bodyRendering`); empty when none.
    QString m_bodyRead;
    bool m_rowHovered = false;
    bool m_copyHovered = false;
    std::optional<QString> m_prefetchedFor;
    // The scheme the row's own colours were last set in.
    ColorScheme m_drawnScheme = ColorScheme::Light;
};
