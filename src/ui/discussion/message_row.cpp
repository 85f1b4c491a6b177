#include "message_row.h"

#include "message_body_view.h"
#include "message_fold_view.h"

#include "diagnostics/terminal_recorders.h"
#include "discussion/feed_labels.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/sender_avatar_style.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/text_rules.h"
#include "ui/agents/agent_avatar.h"
#include "ui/hosting/hosted_cards.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr TypeToken rowName {13, QFont::DemiBold};
constexpr TypeToken rowPill {10, QFont::DemiBold};
constexpr TypeToken rowSmall {11, QFont::Medium};
constexpr TypeToken rowMono {11, QFont::Normal, true};
constexpr int bubbleWidth = 560;

QColor rgbColor(const std::optional<std::array<double, 3>> &rgb, const QWidget *widget)
{
    if (!rgb)
        return Tokens::inkTertiary.resolve(widget);
    return QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2]));
}

DynamicColor fixed(const QColor &color)
{
    const QString name = color.name(QColor::HexArgb);
    return {name, name};
}

// A label and a symbol side by side ("checkmark.circle.fill" and a resolution, ...).
QWidget *symbolLabel(const QString &symbol, const QString &text, const TypeToken &type,
                     const DynamicColor &color)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new TWSymbolView(symbol, type.size);
    icon->setColor(color);
    row->addWidget(icon);
    row->addWidget(new TWText(text, type, color));
    row->addStretch(1);
    box->setAccessibleName(text);
    return box;
}

// A small capsule with a label in an accent colour ("Agent", a consult's role).
class RolePill final : public QLabel
{
public:
    RolePill(const QString &text, const QColor &accent)
        : QLabel(text)
        , m_accent(accent)
    {
        setTextFormat(Qt::PlainText);
        setFont(kitFont(rowPill));
        setContentsMargins(6, 2, 6, 2);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, accent);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_accent, 0.2));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_accent;
};

} // namespace

PresenceDot::PresenceDot(const PresenceLine &line, QWidget *parent)
    : QWidget(parent)
    , m_line(line)
{
    setFixedSize(11, 11);
    setToolTip(plainToolTip(line.text));
    setAccessibleName(line.text);
}

void PresenceDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Tokens::canvas.resolve(this), 2));
    p.setBrush(m_line.color ? rgbColor(m_line.color, this) : Tokens::inkTertiary.resolve(this));
    p.drawEllipse(QRectF(1, 1, 9, 9));
}

// The bubble: radius 16 with the corner on the sender's side square, its fill, the copy
// flash, a consult's colour strip and its border.
class MessageBubble final : public QWidget
{
public:
    enum class Look { Agent, PageSend, Human };

    MessageBubble(Look look, std::optional<QColor> strip, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_look(look)
        , m_strip(std::move(strip))
    {
        setAttribute(Qt::WA_Hover);
    }

    // The flash comes in over 0.12 s (ease-out) and fades over 0.55 s (ease-in).
    void setFlash(bool flash)
    {
        if (m_flash == flash)
            return;
        m_flash = flash;
        if (m_fade)
            m_fade->stop();
        if (reduceMotion(this)) {
            m_strength = flash ? 1 : 0;
            update();
            return;
        }
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(m_strength);
        fade->setEndValue(flash ? 1.0 : 0.0);
        fade->setDuration(flash ? 120 : 550);
        fade->setEasingCurve(flash ? QEasingCurve::OutQuad : QEasingCurve::InQuad);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_strength = value.toReal();
            update();
        });
        m_fade = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    bool flash() const { return m_flash; }

    QPainterPath shape() const
    {
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = 16;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        // The square corner points at the sender.
        QPainterPath corner;
        if (m_look == Look::Human)
            corner.addRect(QRectF(r.right() - radius, r.bottom() - radius, radius, radius));
        else
            corner.addRect(QRectF(r.left(), r.bottom() - radius, radius, radius));
        return path.united(corner).simplified();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = shape();
        const QColor fill = m_look == Look::PageSend ? Tokens::violetWash.resolve(this)
            : m_look == Look::Agent                  ? Tokens::surface.resolve(this)
                                                     : Tokens::accent.resolve(this);
        p.fillPath(outline, fill);
        p.save();
        p.setClipPath(outline);
        if (m_strength > 0)
            p.fillRect(
                rect(),
                withAlpha(m_look == Look::Human ? QColor(Qt::white) : Tokens::accent.resolve(this),
                          0.14 * m_strength));
        if (m_strip)
            p.fillRect(QRectF(0, 0, 2, height()), *m_strip);
        p.restore();
        if (m_look == Look::Human)
            return;
        const QColor border = m_flash  ? Tokens::accent.resolve(this)
            : m_look == Look::PageSend ? Tokens::violetEdge.resolve(this)
                                       : Tokens::hairline.resolve(this);
        p.setPen(QPen(border, m_flash ? 1.5 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }

private:
    Look m_look;
    std::optional<QColor> m_strip;
    bool m_flash = false;
    qreal m_strength = 0;
    QPointer<QVariantAnimation> m_fade;
};

DiscussionMessageRow::DiscussionMessageRow(MessageRowServices &services, MessageRowInput input,
                                           QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_input(std::move(input))
    , m_copy(new CopyFeedback(services.sleeper, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_copy, &CopyFeedback::changed, this, &DiscussionMessageRow::refreshCopy);
    connect(&services.deliveries, &MessageDeliveryRegistry::changed, this,
            &DiscussionMessageRow::refreshReceipt);
    connect(&services.namings, &ObjectNamingStore::resolvedChanged, this,
            &DiscussionMessageRow::rebuild);
    rebuild();
}

DiscussionMessageRow::~DiscussionMessageRow() = default;

void DiscussionMessageRow::setInput(MessageRowInput input)
{
    m_input = std::move(input);
    rebuild();
}

void DiscussionMessageRow::rebuild()
{
    delete m_content;
    m_bubble = nullptr;
    m_cluster = nullptr;
    m_clusterOpacity = nullptr;
    m_copyButton = nullptr;
    m_sequence = nullptr;
    m_receipt = nullptr;
    m_resend = nullptr;
    m_resendOpacity = nullptr;
    m_body = nullptr;
    m_plainBody = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    if (drawsAsBubble(m_input.message))
        buildBubbleRow(column);
    else
        buildPill(column);
    layout()->addWidget(m_content);
    setRowHovered(m_rowHovered);
    refreshReceipt();
    refreshCopy();
    prefetchNames();
}

void DiscussionMessageRow::buildPill(QBoxLayout *column)
{
    const DiscussionMessage &message = m_input.message;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 8);
    auto *pill = new QWidget;
    pill->setObjectName(QStringLiteral("chat.pill"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    if (message.body && !message.body->isEmpty()) {
        auto *text = new TWText(*message.body, Tokens::typeCaption, Tokens::inkSecondary);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A centred pill is as wide as its text, wrapping only past the reading measure.
        text->setMinimumWidth(
            std::min(text->fontMetrics().horizontalAdvance(*message.body) + 2, bubbleWidth - 40));
        QFont font = text->font();
        font.setStrikeOut(m_input.resolution.has_value());
        text->setFont(font);
        text->setContextMenuPolicy(Qt::NoContextMenu);
        row->addWidget(text, 1);
    } else {
        auto *text = new TWText(message.displayName + QStringLiteral(" · ") + message.typeLabel,
                                Tokens::typeCaption, Tokens::inkTertiary);
        text->setAlignment(Qt::AlignCenter);
        row->addWidget(text, 1);
    }
    if (m_input.resolution)
        row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), *m_input.resolution,
                                   rowSmall, Tokens::success));
    // The capsule behind the pill.
    class Capsule final : public QObject
    {
    public:
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                auto *widget = static_cast<QWidget *>(watched);
                QPainter p(widget);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Tokens::surface.resolve(widget));
                p.drawRoundedRect(QRectF(widget->rect()), widget->height() / 2.0,
                                  widget->height() / 2.0);
            }
            return false;
        }
    };
    pill->installEventFilter(new Capsule(pill));
    pill->setMaximumWidth(560);
    column->addWidget(pill, 0, Qt::AlignHCenter);
    if (m_input.recovery && !m_input.resolution && m_services.recoveryRow) {
        if (QWidget *recovery = m_services.recoveryRow(*m_input.recovery))
            column->addWidget(recovery, 0, Qt::AlignHCenter);
    }
}

void DiscussionMessageRow::buildBubbleRow(QBoxLayout *column)
{
    const DiscussionMessage &message = m_input.message;
    const bool human = message.role == DiscussionRole::Human;
    const bool pageSend = isPageSend(message);
    column->setContentsMargins(0, 0, 0, 12);

    std::optional<QColor> strip;
    if (m_input.consult && !m_input.consult->colorHex.isEmpty())
        strip = colorFromHex(m_input.consult->colorHex);
    m_bubble = new MessageBubble(pageSend    ? MessageBubble::Look::PageSend
                                     : human ? MessageBubble::Look::Human
                                             : MessageBubble::Look::Agent,
                                 strip);
    m_bubble->setObjectName(QStringLiteral("chat.bubble"));
    auto *content = new QVBoxLayout(m_bubble);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(4);

    // 1. Header, and the mark of a reply in a thread drawn away from its thread.
    if (m_input.showsHeader && !human)
        content->addWidget(buildHeader());
    if (m_input.repliesInThread && message.parentEventId)
        content->addWidget(buildThreadMarker(human && !pageSend));
    // 2. Page-send line.
    if (pageSend) {
        PageSendStamp stamp = *message.pageSend;
        if (message.pageSendMakerName && !message.pageSendMakerName->isEmpty())
            stamp.madeBy = message.pageSendMakerName;
        content->addWidget(symbolLabel(QStringLiteral("tray.and.arrow.down"), stamp.sentFromLine(),
                                       rowSmall, Tokens::violet));
    }
    // 3. Quote card; the body text is then the quote's rest.
    std::optional<QString> bodyText = message.body;
    bool quoted = false;
    if (message.body) {
        if (auto quote = ArtifactQuote::parse(*message.body)) {
            bodyText = quote->body;
            quoted = true;
            content->addWidget(new ArtifactQuoteCard(*quote, m_input.onOpenObject,
                                                     human && !pageSend,
                                                     [this](QMenu &menu) { fillMenu(menu); }));
        }
    }
    const bool emptyBody = !bodyText || bodyText->isEmpty();
    // 4. Type line.
    if (emptyBody && !quoted && message.attachments.isEmpty())
        content->addWidget(new TWText(message.typeLabel, Tokens::typeCaption,
                                      human && !pageSend ? fixed(Qt::white) : Tokens::inkTertiary));
    // 5. Body.
    if (!emptyBody)
        content->addWidget(buildBody(*bodyText));
    // 6. Attachments.
    if (!message.attachments.isEmpty() && m_input.loadArtifact)
        content->addWidget(new ArtifactAttachmentsView(message.attachments, m_input.loadArtifact,
                                                       m_services.openFile));
    // 7, 8. Publish cards.
    if (m_services.hostedCards) {
        if (message.hostedRequest)
            if (QWidget *card = m_services.hostedCards->requestCard(*message.hostedRequest))
                content->addWidget(card);
        if (message.hostedReceipt)
            if (QWidget *card = m_services.hostedCards->receiptCard(*message.hostedReceipt))
                content->addWidget(card);
    }
    // 9. "Linked" line.
    if (showsLinkedLine(message, m_input.feedScopeId))
        content->addWidget(buildLinkedLine());
    // 10. Consult attribution.
    if (m_input.consult) {
        auto *attribution = new TWText(ConsultProfile::attribution(*m_input.consult), rowSmall,
                                       Tokens::inkTertiary);
        attribution->setWordWrap(true);
        attribution->setContentsMargins(0, 2, 0, 0);
        content->addWidget(attribution);
    }
    // 11. Resolution.
    if (m_input.resolution) {
        QWidget *resolution = symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                          *m_input.resolution, rowSmall, Tokens::success);
        resolution->setContentsMargins(0, 2, 0, 0);
        content->addWidget(resolution);
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);
    TWText *time = nullptr;
    if (m_input.showsHeader && message.createdAt)
        time = new TWText(relativeAgeText(message.createdAt, m_services.clock.now()),
                          Tokens::typeCaption, Tokens::inkTertiary);
    m_time = time;
    if (human) {
        row->addStretch(1);
        row->addSpacing(48);
        if (time)
            row->addWidget(time, 0, Qt::AlignBottom);
        auto *trailing = new QWidget;
        trailing->setAttribute(Qt::WA_Hover);
        auto *stack = new QVBoxLayout(trailing);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(m_bubble);
        if (m_input.onResend) {
            m_resend = new QPushButton(QStringLiteral("Resend"));
            m_resend->setFlat(true);
            m_resend->setIcon(QIcon(kitIconPixmap(QStringLiteral("arrow.clockwise"), 12,
                                                  Tokens::inkTertiary.resolve(this))));
            m_resend->setFont(kitFont(Tokens::typeCaption));
            m_resend->setStyleSheet(
                QStringLiteral("QPushButton{border:none;padding:0 2px 0 0;color:%1;}")
                    .arg(Tokens::inkTertiary.resolve(this).name()));
            m_resend->setToolTip(QStringLiteral("Re-send this message"));
            m_resend->setAccessibleName(QStringLiteral("Resend message"));
            m_resend->setObjectName(QStringLiteral("chat.resendMessage.")
                                    + accessibilitySlug(message.id));
            m_resendOpacity = new QGraphicsOpacityEffect(m_resend);
            m_resend->setGraphicsEffect(m_resendOpacity);
            connect(m_resend, &QPushButton::clicked, this, [this] {
                if (m_input.onResend)
                    m_input.onResend();
            });
            stack->addWidget(m_resend, 0, Qt::AlignRight);
        }
        trailing->installEventFilter(this);
        trailing->setMaximumWidth(bubbleWidth);
        row->addWidget(trailing, 0, Qt::AlignBottom);
    } else {
        auto *avatarColumn = new QWidget;
        avatarColumn->setFixedWidth(34);
        if (m_input.showsHeader) {
            avatarColumn->setFixedHeight(34);
            AgentAvatar *avatar;
            if (const auto &consult = m_input.consult) {
                avatar = new AgentAvatar(
                    std::nullopt, consult->name,
                    consult->colorHex.isEmpty() ? std::nullopt
                                                : std::optional<QString>(consult->colorHex),
                    34, true,
                    consult->avatar > 0 ? std::optional<int>(consult->avatar) : std::nullopt,
                    avatarColumn);
            } else {
                avatar = new AgentAvatar(
                    message.agentID, message.displayName, message.senderColorHex, 34,
                    message.senderPresence ? message.senderPresence->isOnline : true, std::nullopt,
                    avatarColumn);
                if (message.senderPresence) {
                    auto *dot = new PresenceDot(
                        presenceLine(message.senderPresence, m_services.clock.now()), avatarColumn);
                    dot->move(34 - 11 + 1, 34 - 11 + 1);
                    dot->raise();
                }
            }
            avatar->setGeometry(0, 0, 34, 34);
            avatar->lower();
        } else {
            avatarColumn->setFixedHeight(1);
        }
        row->addWidget(avatarColumn, 0, Qt::AlignBottom);
        row->addWidget(m_bubble, 0, Qt::AlignBottom);
        if (time)
            row->addWidget(time, 0, Qt::AlignBottom);
        row->addStretch(1);
        row->addSpacing(48);
        m_bubble->installEventFilter(this);
    }
    // Bubbles fit their content up to a reading measure; the spacer takes the rest of the row.
    m_bubble->setMaximumWidth(bubbleWidth);
}

void DiscussionMessageRow::refreshAge()
{
    if (!m_time || !m_input.message.createdAt)
        return;
    const QString age = relativeAgeText(m_input.message.createdAt, m_services.clock.now());
    if (m_time->text() != age)
        m_time->setText(age);
}

QWidget *DiscussionMessageRow::buildHeader()
{
    const DiscussionMessage &message = m_input.message;
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (const auto &consult = m_input.consult) {
        const QColor accent = consult->colorHex.isEmpty() ? Tokens::inkSecondary.resolve(this)
                                                          : colorFromHex(consult->colorHex);
        row->addWidget(new TWText(consult->name, rowName, fixed(accent)));
        if (!consult->role.isEmpty())
            row->addWidget(new RolePill(consult->role, accent));
        row->addWidget(new TWText(QStringLiteral("consulted"), rowSmall, Tokens::inkTertiary));
    } else {
        const SenderAvatarStyle style
            = senderAvatarStyle(message.displayName, message.role, message.senderColorHex);
        const QColor color = rgbColor(style.color, this);
        row->addWidget(new TWText(message.displayName, rowName,
                                  style.color ? fixed(color) : Tokens::inkTertiary));
        if (m_input.isCoordinator) {
            auto *megaphone = new TWSymbolView(QStringLiteral("megaphone.fill"), 8);
            megaphone->setColor(Tokens::warning);
            megaphone->setToolTip(QStringLiteral("Coordinator"));
            megaphone->setAccessibleName(QStringLiteral("Coordinator"));
            row->addWidget(megaphone);
        }
        if (style.label)
            row->addWidget(new RolePill(*style.label, color));
    }
    row->addWidget(buildHoverCluster());
    row->addStretch(1);
    return header;
}

QWidget *DiscussionMessageRow::buildHoverCluster()
{
    const DiscussionMessage &message = m_input.message;
    m_cluster = new QWidget;
    m_cluster->setObjectName(QStringLiteral("chat.hoverCluster"));
    auto *row = new QHBoxLayout(m_cluster);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (message.body && !message.body->isEmpty()) {
        m_copyButton = new QToolButton;
        m_copyButton->setAutoRaise(true);
        m_copyButton->setIconSize(QSize(11, 11));
        m_copyButton->setToolTip(QStringLiteral("Copy message"));
        m_copyButton->setAttribute(Qt::WA_Hover);
        m_copyButton->installEventFilter(this);
        m_copyButton->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0;}"));
        connect(m_copyButton, &QToolButton::clicked, this, &DiscussionMessageRow::copyBody);
        row->addWidget(m_copyButton);
    }
    m_sequence = new TWText(QStringLiteral("seq-") + QString::number(message.seq), rowMono,
                            Tokens::inkTertiary);
    row->addWidget(m_sequence);
    m_receipt = new TWSymbolView(QStringLiteral("checkmark.circle"), 12);
    row->addWidget(m_receipt);
    m_clusterOpacity = new QGraphicsOpacityEffect(m_cluster);
    m_cluster->setGraphicsEffect(m_clusterOpacity);
    return m_cluster;
}

QWidget *DiscussionMessageRow::buildBody(const QString &text)
{
    const DiscussionMessage &message = m_input.message;
    const bool human = message.role == DiscussionRole::Human;
    const bool pageSend = isPageSend(message);
    ObjectNamingStore &namings = m_services.namings;
    const QString linked
        = m_services.links.linkified(text, namings.namingVersion(), false,
                                     [&namings](const QString &id) { return namings.naming(id); });
    const MarkdownRendering rendering = m_services.markdown.rendering(linked);
    const MarkdownTheme::Kind theme = human && !pageSend ? MarkdownTheme::Kind::OnAccent
        : !human && m_input.resolution                   ? MarkdownTheme::Kind::Struck
                                                         : MarkdownTheme::Kind::Standard;
    auto *view = new MessageBodyView(rendering, theme);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &at) {
        QMenu menu(this);
        fillMenu(menu);
        menu.exec(view->mapToGlobal(at));
    });
    connect(view, &MessageBodyView::linkClicked, this, &DiscussionMessageRow::openLink);
    // A link the row will not open shows where it points.
    connect(view, &QTextBrowser::highlighted, view, [view](const QUrl &url) {
        view->setToolTip(
            url.isEmpty() || routeMessageLink(url, true).kind != MessageLinkRoute::Kind::Refused
                ? QString()
                : plainToolTip(url.toString()));
    });
    m_body = view;
    if (rendering.kind == MarkdownRendering::Kind::Plain) {
        m_plainBody = view;
        m_plainText = text;
        view->installEventFilter(this);
    }
    return new MessageFoldView(message.id, human ? m_input.isLatest : false, human && !pageSend,
                               view, m_input.onFold);
}

QWidget *DiscussionMessageRow::buildThreadMarker(bool onHumanBubble)
{
    const QColor ink = onHumanBubble ? QColor(Qt::white) : Tokens::inkTertiary.resolve(this);
    auto *marker = new QPushButton(QStringLiteral("Reply in a thread"));
    marker->setObjectName(QStringLiteral("chat.threadMarker"));
    marker->setFlat(true);
    marker->setIcon(QIcon(kitIconPixmap(QStringLiteral("arrowshape.turn.up.left"), 11, ink)));
    marker->setFont(kitFont(Tokens::typeCaption));
    marker->setStyleSheet(
        QStringLiteral("QPushButton{border:none;padding:0;text-align:left;color:%1;}")
            .arg(ink.name()));
    marker->setToolTip(QStringLiteral("Open the thread this replies in"));
    marker->setEnabled(bool(m_input.onOpenThread));
    if (m_input.onOpenThread)
        marker->setCursor(Qt::PointingHandCursor);
    connect(marker, &QPushButton::clicked, this, [this] {
        if (m_input.onOpenThread)
            m_input.onOpenThread();
    });
    return marker;
}

QWidget *DiscussionMessageRow::buildLinkedLine()
{
    const DiscussionMessage &message = m_input.message;
    const QString subject = *message.subjectObjectId;
    std::optional<DiscussionObjectLinks::Naming> naming = m_services.namings.naming(subject);
    if (message.linkedObjectTitle) {
        DiscussionObjectLinks::Naming titled = naming.value_or(DiscussionObjectLinks::Naming {});
        titled.title = message.linkedObjectTitle;
        naming = titled;
    }
    const bool openable = naming && naming->isOpenable && m_input.onOpenObject;
    const QString title = DiscussionObjectLinks::label(subject, naming);

    // A divider along its top edge, 8 above the line.
    class TopRule final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(QRect(0, 0, width(), 1), Tokens::hairline.resolve(this));
        }
    };
    auto *line = new TopRule;
    line->setObjectName(QStringLiteral("chat.linkedLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("doc.text"), 11);
    symbol->setColor(Tokens::inkTertiary);
    row->addWidget(symbol);
    row->addWidget(new TWText(QStringLiteral("Linked"), Tokens::typeCaption, Tokens::inkTertiary));
    if (openable) {
        auto *button = new QPushButton(literalButtonText(title));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(kitFont(Tokens::typeCaption));
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;color:%1;}")
                                  .arg(Tokens::info.resolve(this).name()));
        connect(button, &QPushButton::clicked, this, [this, subject] {
            if (m_input.onOpenObject)
                m_input.onOpenObject(subject);
        });
        row->addWidget(button);
    } else {
        auto *text = new TWText(title, Tokens::typeCaption, Tokens::info);
        text->setElided(true);
        row->addWidget(text);
    }
    row->addStretch(1);
    return line;
}

void DiscussionMessageRow::prefetchNames()
{
    if (!m_bubble || m_prefetchedFor == m_input.message.id)
        return;
    m_prefetchedFor = m_input.message.id;
    QStringList ids = m_services.links.objectIDs(m_input.message.body.value_or(QString()));
    const std::optional<QString> &subject = m_input.message.subjectObjectId;
    if (subject && subject->startsWith(QLatin1String("obj_")) && !ids.contains(*subject))
        ids.append(*subject);
    if (!ids.isEmpty())
        m_services.namings.prefetch(ids);
}

void DiscussionMessageRow::setRowHovered(bool hovered)
{
    m_rowHovered = hovered;
    // What the pointer reveals stays in the layout; it fades in and out over 0.15 s.
    const auto reveal = [this, hovered](QWidget *part, QGraphicsOpacityEffect *opacity) {
        if (!part)
            return;
        part->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
        const qreal target = hovered ? 1 : 0;
        if (reduceMotion(this) || !isVisible()) {
            opacity->setOpacity(target);
            return;
        }
        auto *fade = new QPropertyAnimation(opacity, "opacity", opacity);
        fade->setDuration(int(Tokens::motionQuick.duration.count()));
        fade->setEasingCurve(QEasingCurve::OutQuad);
        fade->setEndValue(target);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    };
    reveal(m_cluster, m_clusterOpacity);
    reveal(m_resend, m_resendOpacity);
}

void DiscussionMessageRow::refreshReceipt()
{
    if (!m_receipt)
        return;
    const std::optional<DeliveryMark> mark
        = deliveryMark(m_services.deliveries.receipt(m_input.message.id));
    m_receipt->setVisible(mark.has_value());
    if (!mark)
        return;
    m_receipt->setSymbol(mark->symbol);
    m_receipt->setColor(mark->received ? Tokens::info : Tokens::inkTertiary);
    m_receipt->setToolTip(mark->tooltip);
    m_receipt->setAccessibleName(mark->tooltip);
}

void DiscussionMessageRow::refreshCopy()
{
    if (m_bubble)
        m_bubble->setFlash(m_copy->copyFlash());
    if (!m_copyButton)
        return;
    const bool copied = m_copy->didCopy();
    const QColor color = copied ? Tokens::success.resolve(this)
        : m_copyHovered         ? Tokens::ink.resolve(this)
                                : Tokens::inkTertiary.resolve(this);
    m_copyButton->setIcon(
        QIcon(kitIconPixmap(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
                            color, devicePixelRatioF())));
    m_copyButton->setAccessibleName(copied ? QStringLiteral("Copied")
                                           : QStringLiteral("Copy message"));
}

void DiscussionMessageRow::copyBody()
{
    if (m_input.message.body && !m_input.message.body->isEmpty())
        m_copy->copy(*m_input.message.body);
}

void DiscussionMessageRow::fillMenu(QMenu &menu)
{
    const DiscussionMessage &message = m_input.message;
    if (message.body && !message.body->isEmpty())
        menu.addAction(
            QIcon(kitIconPixmap(QStringLiteral("doc.on.doc"), 14, Tokens::ink.resolve(this))),
            QStringLiteral("Copy"), this, &DiscussionMessageRow::copyBody);
    if (m_input.onOpenThread && message.role != DiscussionRole::System)
        menu.addAction(QIcon(kitIconPixmap(QStringLiteral("bubble.left.and.bubble.right"), 14,
                                           Tokens::ink.resolve(this))),
                       QStringLiteral("Reply in thread"), this, [this] {
                           if (m_input.onOpenThread)
                               m_input.onOpenThread();
                       });
    if (m_input.onInspectScope && message.role != DiscussionRole::System)
        menu.addAction(QIcon(kitIconPixmap(QStringLiteral("scope"), 14, Tokens::ink.resolve(this))),
                       QStringLiteral("Inspect scope"), this, [this] {
                           if (m_input.onInspectScope)
                               m_input.onInspectScope();
                       });
    menu.addSeparator();
    if (m_services.reports) {
        if (QAction *report
            = m_services.reports->makeItem(messageReportSubject(message), std::nullopt, &menu))
            menu.addAction(report);
    }
}

void DiscussionMessageRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

void DiscussionMessageRow::openLink(const QUrl &url)
{
    const MessageLinkRoute route = routeMessageLink(url, bool(m_input.onOpenObject));
    switch (route.kind) {
    case MessageLinkRoute::Kind::OpenObject:
        m_input.onOpenObject(route.objectId);
        break;
    case MessageLinkRoute::Kind::ProgramLink:
        if (m_services.openProgramLink)
            m_services.openProgramLink(url);
        break;
    case MessageLinkRoute::Kind::Browser:
        if (m_services.openInBrowser)
            m_services.openInBrowser(url);
        else
            QDesktopServices::openUrl(url);
        break;
    case MessageLinkRoute::Kind::Refused:
        break;
    }
}

void DiscussionMessageRow::fileDepthClaim()
{
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = m_services.clock.now();
    claim.kind = BugClaimKind::MarkdownDepthRefused;
    claim.agentId = m_input.message.agentID;
    claim.summary = QStringLiteral(
        "a message was too deeply structured to lay out and was shown as plain text");
    claim.detail = QString::number(TallowinKit::TextRules::graphemeCount(m_plainText))
        + QStringLiteral(" chars · depth > ")
        + QString::number(MarkdownContentCache::deepestRichLevel);
    m_services.claims.recordClaim(claim);
}

bool DiscussionMessageRow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_plainBody && type == QEvent::Show) {
        fileDepthClaim();
    } else if (watched == m_copyButton && (type == QEvent::Enter || type == QEvent::Leave)) {
        m_copyHovered = type == QEvent::Enter;
        refreshCopy();
    } else if (type == QEvent::Enter || type == QEvent::Leave) {
        // The bubble of an agent's message, or the trailing stack of a person's.
        setRowHovered(type == QEvent::Enter);
    }
    return QWidget::eventFilter(watched, event);
}
