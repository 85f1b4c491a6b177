#include "ui/onboarding/first_run/first_run_cards.h"

#include "diagnostics/help/help_surface.h"
#include "ui/kit/controls.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The action row: the help link, flexible space, then the given buttons.
QHBoxLayout *actionRow(HelpLinks &help, HelpSurface surface, const QString &linkTitle,
                       QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    if (QWidget *link = help.makeLink(surface, linkTitle, parent))
        row->addWidget(link, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

QString symbolOf(bool done, bool current)
{
    if (done)
        return QStringLiteral("checkmark.circle.fill");
    return current ? QStringLiteral("arrow.right.circle") : QStringLiteral("circle");
}

} // namespace

FirstRunCardShell::FirstRunCardShell(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(cardWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    // The overlay gives the card its height for its width; a wrapped label's narrow minimum
    // must not stretch it.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    const ShadowToken shadow = Tokens::cardShadow();
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setColor(shadow.color);
    effect->setBlurRadius(shadow.radius);
    effect->setOffset(shadow.dx, shadow.dy);
    setGraphicsEffect(effect);
}

void FirstRunCardShell::addDetail(QWidget *detail)
{
    m_details.append(detail);
    m_column->addWidget(detail);
    detail->setVisible(!m_compact);
}

void FirstRunCardShell::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (QWidget *detail : std::as_const(m_details))
        detail->setVisible(!compact);
}

int FirstRunCardShell::heightFor(int width, bool compact) const
{
    const QMargins margins = m_column->contentsMargins();
    const int inside = width - margins.left() - margins.right();
    const auto heightOf = [inside](auto *part) {
        return part->hasHeightForWidth() ? part->heightForWidth(inside) : part->sizeHint().height();
    };
    int height = margins.top() + margins.bottom();
    int parts = 0;
    for (int i = 0; i < m_column->count(); ++i) {
        QLayoutItem *item = m_column->itemAt(i);
        QWidget *widget = item->widget();
        // A detail counts by what it would show, shown or not now.
        if (widget && m_details.contains(widget)) {
            if (compact)
                continue;
            height += heightOf(widget);
        } else if (item->isEmpty()) {
            continue;
        } else {
            height += heightOf(item);
        }
        ++parts;
    }
    return height + m_column->spacing() * std::max(0, parts - 1);
}

QPushButton *FirstRunCardShell::addHeader(const QString &title, const QString &dismissId)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *label = new TWText(title, Tokens::typeHeadline, Tokens::ink, this);
    header->addWidget(label, 1, Qt::AlignTop);
    auto *close = new QPushButton(this);
    close->setObjectName(dismissId);
    close->setFlat(true);
    close->setAccessibleName(QStringLiteral("Dismiss"));
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setIcon(kitIcon(QStringLiteral("xmark"), 11, Tokens::inkTertiary));
    close->setIconSize(QSize(11, 11));
    close->setFixedSize(22, 22);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    header->addWidget(close, 0, Qt::AlignTop);
    m_column->addLayout(header);
    return close;
}

QPushButton *FirstRunCardShell::makeNotNow()
{
    m_notNowButton = new QPushButton(QStringLiteral("Not now"), this);
    m_notNowButton->setObjectName(QStringLiteral("notNow"));
    m_notNowButton->setFlat(true);
    m_notNowButton->setFont(kitFont(Tokens::typeCallout));
    m_notNowButton->setCursor(Qt::PointingHandCursor);
    applyColors();
    return m_notNowButton;
}

QPushButton *FirstRunCardShell::makePrimary(const QString &title, const QString &id)
{
    m_primaryButton = new QPushButton(title, this);
    m_primaryButton->setObjectName(id);
    m_primaryButton->setFont(kitFont(Tokens::typeCallout));
    m_primaryButton->setCursor(Qt::PointingHandCursor);
    m_primaryButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyColors();
    return m_primaryButton;
}

void FirstRunCardShell::applyColors()
{
    const ColorScheme scheme = schemeOf(this);
    if (m_notNowButton)
        m_notNowButton->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                .arg(readableOn(Tokens::inkSecondary.resolve(scheme),
                                Tokens::cardRaised.resolve(scheme), 4.5)
                         .name()));
    if (m_primaryButton)
        m_primaryButton->setStyleSheet(
            kitButtonStyle(KitButtonLook::Filled, Tokens::accent, scheme));
}

void FirstRunCardShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void FirstRunCardShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, Tokens::cardRaised.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(path);
}

FirstConversationGuideCard::FirstConversationGuideCard(HelpLinks &help, Actions actions,
                                                       QWidget *parent)
    : FirstRunCardShell(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("firstConversation.card"));
    setAccessibleName(QStringLiteral("Get to your first reply"));
    QPushButton *close = addHeader(QStringLiteral("Get to your first reply"),
                                   QStringLiteral("firstConversation.dismiss"));
    connect(close, &QPushButton::clicked, this, [this] { m_actions.onDismiss(); });

    auto *steps = new QWidget(this);
    steps->setObjectName(QStringLiteral("firstConversation.steps"));
    auto *list = new QVBoxLayout(steps);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    const QList<std::pair<FirstConversationGuide::Step, QString>> rows {
        {FirstConversationGuide::Step::BringOnline, QStringLiteral("Bring your team online")},
        {FirstConversationGuide::Step::SendMessage, QStringLiteral("Send your first message")},
        {FirstConversationGuide::Step::AwaitReply, QStringLiteral("Get a reply")}};
    const QStringList keys {QStringLiteral("bringOnline"), QStringLiteral("sendMessage"),
                            QStringLiteral("awaitReply")};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Row row {rows[i].first};
        row.row = new QWidget(steps);
        row.row->setObjectName(QStringLiteral("firstConversation.step.") + keys[i]);
        row.row->setAccessibleName(rows[i].second);
        auto *line = new QHBoxLayout(row.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        row.symbol = new TWSymbolView(QStringLiteral("circle"), 14, row.row);
        row.title = new TWText(rows[i].second, Tokens::typeCallout, Tokens::ink, row.row);
        line->addWidget(row.symbol, 0, Qt::AlignVCenter);
        line->addWidget(row.title, 1);
        list->addWidget(row.row);
        m_rows.append(row);
    }
    addDetail(steps);

    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("firstConversation.warning"));
    auto *warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(8);
    auto *triangle
        = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, m_warning);
    triangle->setColor(Tokens::warning);
    m_warningText = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_warning);
    m_warningText->setWordWrap(true);
    m_recover = new QPushButton(m_warning);
    m_recover->setObjectName(QStringLiteral("firstConversation.recover"));
    m_recover->setFont(kitFont(Tokens::typeCaption));
    m_recover->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_recover, &QPushButton::clicked, this, [this] { m_actions.onRecover(); });
    warning->addWidget(triangle, 0, Qt::AlignVCenter);
    warning->addWidget(m_warningText, 1, Qt::AlignVCenter);
    warning->addWidget(m_recover, 0, Qt::AlignVCenter);
    column()->addWidget(m_warning);

    QHBoxLayout *actionsRow = actionRow(help, HelpSurface::ChatFirstConversation,
                                        QStringLiteral("About first messages"), this);
    QPushButton *notNow = makeNotNow();
    notNow->setObjectName(QStringLiteral("firstConversation.notNow"));
    connect(notNow, &QPushButton::clicked, this, [this] { m_actions.onDismiss(); });
    m_primary = makePrimary(QString(), QStringLiteral("firstConversation.primary"));
    connect(m_primary, &QPushButton::clicked, this, [this] { m_actions.onPrimary(); });
    actionsRow->addWidget(notNow, 0, Qt::AlignVCenter);
    actionsRow->addWidget(m_primary, 0, Qt::AlignVCenter);
    column()->addLayout(actionsRow);
    refresh();
}

void FirstConversationGuideCard::setState(
    FirstConversationGuide::Step step,
    const std::optional<FirstConversationGuide::Blocker> &blocker)
{
    if (step == m_step && blocker == m_blocker)
        return;
    m_step = step;
    m_blocker = blocker;
    refresh();
}

void FirstConversationGuideCard::refresh()
{
    for (const Row &row : std::as_const(m_rows)) {
        const bool done = row.step == FirstConversationGuide::Step::AwaitReply
            ? m_step == FirstConversationGuide::Step::Done
            : int(m_step) > int(row.step);
        const bool current = !done && m_step == row.step;
        const QString value = done ? QStringLiteral("done")
                                   : (current ? QStringLiteral("current") : QStringLiteral("todo"));
        row.row->setProperty("accessibilityValue", value);
        row.row->setAccessibleDescription(value);
        row.symbol->setSymbol(symbolOf(done, current));
        row.symbol->setColor(done ? Tokens::success
                                  : (current ? Tokens::accent : Tokens::inkTertiary));
        row.title->setColor(done ? Tokens::inkSecondary : Tokens::ink);
    }
    const std::optional<QString> message = blockerMessage(m_blocker);
    m_warning->setVisible(message.has_value());
    if (message) {
        m_warningText->setText(*message);
        m_recover->setText(literalButtonText(recoverTitle(*m_blocker)));
    }
    const bool hasPrimary = m_step == FirstConversationGuide::Step::BringOnline
        || m_step == FirstConversationGuide::Step::SendMessage;
    m_primary->setVisible(hasPrimary);
    if (hasPrimary)
        m_primary->setText(m_step == FirstConversationGuide::Step::BringOnline
                               ? QStringLiteral("Bring them online")
                               : QStringLiteral("Open the room"));
}

FirstDeployNudgeCard::FirstDeployNudgeCard(HelpLinks &help, std::function<void()> onCreate,
                                           std::function<void()> onDismiss, QWidget *parent)
    : FirstRunCardShell(parent)
{
    setObjectName(QStringLiteral("firstDeploy.card"));
    setAccessibleName(QStringLiteral("Create your first team"));
    QPushButton *close = addHeader(QStringLiteral("Create your first team"),
                                   QStringLiteral("firstDeploy.dismiss"));
    connect(close, &QPushButton::clicked, this, [onDismiss] { onDismiss(); });
    m_body = new TWText(bodyText(std::nullopt), Tokens::typeCallout, Tokens::inkSecondary, this);
    m_body->setObjectName(QStringLiteral("firstDeploy.body"));
    m_body->setWordWrap(true);
    addDetail(m_body);
    QHBoxLayout *actions
        = actionRow(help, HelpSurface::TeamsFirstDeploy, QStringLiteral("How teams work"), this);
    QPushButton *notNow = makeNotNow();
    notNow->setObjectName(QStringLiteral("firstDeploy.notNow"));
    connect(notNow, &QPushButton::clicked, this, [onDismiss] { onDismiss(); });
    QPushButton *primary = makePrimary(QStringLiteral("Create your first team"),
                                       QStringLiteral("firstDeploy.primary"));
    connect(primary, &QPushButton::clicked, this, [onCreate] { onCreate(); });
    actions->addWidget(notNow, 0, Qt::AlignVCenter);
    actions->addWidget(primary, 0, Qt::AlignVCenter);
    column()->addLayout(actions);
}

void FirstDeployNudgeCard::setCoordinator(const std::optional<QString> &managedName)
{
    m_body->setText(bodyText(managedName));
}

QString FirstDeployNudgeCard::bodyText(const std::optional<QString> &managedName)
{
    const QString name = managedName.value_or(QString()).simplified();
    return QStringLiteral("Setup’s done. A team is where agents get a name and a job. Make one, "
                          "add a member or two, then press Deploy on the team’s page — that’s "
                          "when the workspace starts doing real work. ")
        + (name.isEmpty() ? QStringLiteral("The team’s lead") : name)
        + QStringLiteral(" hands out the cards.");
}
