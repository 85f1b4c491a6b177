/*
 * Builds two panels about a conversation's scope: a banner whose caution can change after
 * construction, and an inspector laid out in full by its constructor from ThreadScopeFacts. In the
 * banner, m_warned links setWarning(), which picks the icon and its colour, with paintEvent(),
 * which picks the fill. The inspector updates nothing afterwards, so another message takes another
 * inspector. An action button or mismatch box that does not apply is not created, and its accessor
 * returns null.
 */
#include "ui/discussion/scope_views.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A plain button showing a muted symbol, named for assistive technology by its tooltip.
QPushButton *symbolButton(const QString &symbol, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setIcon(kitIcon(symbol, 13, Tokens::inkTertiary));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(22, 22);
    return button;
}

// A rounded panel behind the widget's content.
void paintPanel(QWidget *widget, const QColor &fill, qreal radius)
{
    // This opens its own painter, so the function may run only inside the widget's paintEvent,
    // with no other painter active on it.
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(widget->rect()), radius, radius);
}

// The amber box of a scope mismatch.
class MismatchBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The tint is only 0.12 opaque, so the inspector's card colour shows through beneath it.
        paintPanel(this, withAlpha(Tokens::warning.resolve(this), 0.12), 8);
    }
};

} // namespace

// The name and coordinator are copied into the members, not moved, because the layout below still
// reads them. Both are laid out once and setWarning() changes neither, so a new scope or
// coordinator takes a new banner.
ScopeLensBanner::ScopeLensBanner(QString scopeName, std::optional<DiscussionAgent> coordinator,
                                 std::optional<QString> warning,
                                 std::optional<std::function<void()>> onApplyTemplate,
                                 std::optional<std::function<void()>> onShowDecisions,
                                 QWidget *parent)
    : QWidget(parent)
    , m_scopeName(scopeName)
    , m_coordinator(coordinator)
    , m_icon(new TWSymbolView(QStringLiteral("bubble.left.and.bubble.right"), 11, this))
    , m_caution(new TWText(QString(), Tokens::typeCaption, Tokens::warning, this))
{
    setObjectName(QStringLiteral("scopeLens.banner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(m_icon);
    // "Posting to " runs straight into the scope's name, on one line.
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(
        new TWText(QStringLiteral("Posting to "), Tokens::typeCaption, Tokens::inkTertiary, this));
    auto *name = new TWText(scopeName, Tokens::typeCaption, Tokens::inkSecondary, this);
    name->setWeight(QFont::Bold);
    name->setElided(true);
    line->addWidget(name);
    row->addLayout(line);
    if (coordinator) {
        auto *who = new QWidget(this);
        auto *whoRow = new QHBoxLayout(who);
        whoRow->setContentsMargins(0, 0, 0, 0);
        whoRow->setSpacing(3);
        whoRow->addWidget(new AgentAvatar(coordinator->agentId, coordinator->displayName,
                                          coordinator->avatarColor, 15, coordinator->isOnline(),
                                          std::nullopt, who));
        auto *whoName
            = new TWText(coordinator->displayName, {11, QFont::Medium}, Tokens::inkTertiary, who);
        whoName->setElided(true);
        whoRow->addWidget(whoName);
        who->setToolTip(plainToolTip(QStringLiteral("Coordinator: ") + coordinator->displayName));
        row->addWidget(who);
    }
    row->addSpacing(8);
    row->addStretch(1);
    m_caution->setObjectName(QStringLiteral("scopeLens.caution"));
    m_caution->setElided(true);
    // With its width hint ignored, a long caution is elided into the room left over and cannot
    // widen the banner. While it is hidden, the stretch before it takes that room, so the buttons
    // stay at the trailing edge.
    m_caution->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_caution, 1);
    if (onApplyTemplate) {
        m_apply = symbolButton(QStringLiteral("square.stack.3d.up"),
                               QStringLiteral("Apply a dispatch template"), this);
        // `this` as the context ends the connection with the banner, so the host's handler is not
        // called after that.
        connect(m_apply, &QPushButton::clicked, this, std::move(*onApplyTemplate));
        row->addWidget(m_apply);
    }
    if (onShowDecisions) {
        m_decisions
            = symbolButton(QStringLiteral("checklist"), QStringLiteral("View decisions"), this);
        connect(m_decisions, &QPushButton::clicked, this, std::move(*onShowDecisions));
        row->addWidget(m_decisions);
    }
    // The flag is set to the opposite of what is coming, so that setWarning() cannot return early:
    // without a warning m_warned is true, has_value() is false, and the icon gets its muted
    // colour. With the matching value the icon would keep the colour it was built with.
    m_warned = !warning;
    setWarning(warning);
}

// The text and the accessible name follow each call, but the icon and fill change only when a
// caution appears or goes. An empty string that is present still counts as a caution and turns the
// banner amber.
void ScopeLensBanner::setWarning(const std::optional<QString> &warning)
{
    setAccessibleName(scopeLensAccessibleLabel(m_scopeName, m_coordinator, warning));
    m_caution->setText(warning.value_or(QString()));
    m_caution->setVisible(warning.has_value());
    if (m_warned == warning.has_value())
        return;
    m_warned = warning.has_value();
    m_icon->setSymbol(m_warned ? QStringLiteral("exclamationmark.triangle.fill")
                               : QStringLiteral("bubble.left.and.bubble.right"));
    m_icon->setColor(m_warned ? Tokens::warning : Tokens::inkTertiary);
    // The fill is drawn by hand from m_warned, so the banner itself has to be repainted.
    update();
}

void ScopeLensBanner::paintEvent(QPaintEvent *)
{
    paintPanel(this,
               m_warned ? withAlpha(Tokens::warning.resolve(this), 0.12)
                        : Tokens::surface.resolve(this),
               8);
}

// The rows and the mismatch text below are read from m_facts alone, so what facts() returns agrees
// with what the panel shows.
ThreadScopeInspector::ThreadScopeInspector(DiscussionMessage message,
                                           std::optional<QString> parentScopeId, bool parentFound,
                                           std::optional<QString> currentScopeId,
                                           QString currentScopeName, std::function<void()> onClose,
                                           QWidget *parent)
    : QWidget(parent)
    , m_facts(std::move(message), std::move(parentScopeId), parentFound, std::move(currentScopeId),
              std::move(currentScopeName))
{
    setObjectName(QStringLiteral("scopeInspector"));
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *scope = new TWSymbolView(QStringLiteral("scope"), 14, this);
    scope->setColor(Tokens::ink);
    header->addWidget(scope);
    auto *title
        = new TWText(QStringLiteral("Scope Inspector"), Tokens::typeBody, Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("scopeInspector.close"));
    close->setFlat(true);
    close->setAccessibleName(QStringLiteral("Close scope inspector"));
    close->setIcon(kitIcon(QStringLiteral("xmark.circle.fill"), 16, Tokens::inkTertiary));
    close->setFixedSize(22, 22);
    connect(close, &QPushButton::clicked, this, std::move(onClose));
    header->addWidget(close);
    column->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    // The panel is fixed at 340 px, which leaves 308 between the margins; a long value or detail
    // can grow only downwards and needs the word wrap.
    for (const ThreadScopeFacts::Row &row : m_facts.rows()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(2);
        block->addWidget(
            new TWText(row.label.toUpper(), {10, QFont::Medium}, Tokens::inkTertiary, this));
        auto *value = new TWText(row.value, Tokens::typeCallout, Tokens::ink, this);
        value->setWordWrap(true);
        block->addWidget(value);
        if (row.detail) {
            auto *detail
                = new TWText(*row.detail, {11, QFont::Normal, true}, Tokens::inkTertiary, this);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            detail->setWordWrap(true);
            block->addWidget(detail);
        }
        column->addLayout(block);
    }

    if (m_facts.isMismatch()) {
        m_mismatch = new MismatchBox(this);
        m_mismatch->setObjectName(QStringLiteral("scopeInspector.mismatch"));
        auto *line = new QHBoxLayout(m_mismatch);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(6);
        auto *triangle
            = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, m_mismatch);
        triangle->setColor(Tokens::warning);
        // Aligned to the top, the triangle stays beside the first line when the text wraps to
        // several.
        line->addWidget(triangle, 0, Qt::AlignTop);
        auto *text = new TWText(m_facts.mismatchText(), Tokens::typeCaption, Tokens::inkSecondary,
                                m_mismatch);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addWidget(m_mismatch);
    }
    // Takes the spare height, so a panel taller than its content keeps its rows together at the
    // top.
    column->addStretch(1);
}

void ThreadScopeInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Tokens::card.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    // The half pixel inset keeps the 1 px outline inside the widget; on the bare rect its outer
    // half would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
