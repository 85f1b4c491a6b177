/*
 * Draws and runs the shared parts of the permission views: the panel, the agent chip, the decision
 * buttons and the state behind them. A view builds its reason field and buttons through
 * PermissionDecisions, which keeps what is being sent and whether the reason is open. When that
 * state changes it calls the view's refresh callback, and the view answers by reading the state
 * back and calling showSending. The widgets belong to their Qt parents; only plain pointers are
 * kept here.
 */
#include "ui/discussion/permission_chrome.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

PermissionPanel::PermissionPanel(qreal radius, bool bordered, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_bordered(bordered)
{ }

void PermissionPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Tokens::surface.resolve(this));
    if (m_bordered)
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    else
        painter.setPen(Qt::NoPen);
    // Half a pixel in from each edge, a 1 px pen fills whole pixels and isn't clipped: a 100 by 40
    // widget gets an outline from (0.5, 0.5) to (99.5, 39.5).
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

PermissionAgentChip::PermissionAgentChip(const QString &text, int horizontalInset, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(kitFont({10, QFont::Medium}));
    setContentsMargins(horizontalInset, 2, horizontalInset, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyColor();
}

void PermissionAgentChip::applyColor()
{
    // setPalette sends PaletteChange back to changeEvent before it returns. The flag stops that
    // event from calling applyColor again without end, while a theme change from outside still
    // gets through.
    m_applying = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Tokens::inkTertiary.resolve(this));
    setPalette(palette);
    m_applying = false;
}

void PermissionAgentChip::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyColor();
}

void PermissionAgentChip::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    // The base class opens its own painter on this widget to draw the text, so this one must be
    // finished first.
    painter.end();
    QLabel::paintEvent(event);
}

PermissionDecisionButton::PermissionDecisionButton(const QString &title, const QString &requestId,
                                                   const QString &decision, QWidget *parent)
    : QWidget(parent)
    , m_decision(decision)
    , m_button(new QPushButton(this))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setObjectName(QStringLiteral("permission.%1.%2")
                                .arg(accessibilitySlug(requestId), accessibilitySlug(decision)));
    m_button->setAccessibleName(title);
    // Inside a QDialog a push button is auto-default, and Enter could then send a decision; this
    // turns that off.
    m_button->setAutoDefault(false);
    m_button->setMinimumHeight(28);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 0, 12, 0);
    m_title = new QLabel(title, m_button);
    m_title->setTextFormat(Qt::PlainText);
    // The label lies on top of the button, so clicks must pass through it to land.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_button);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->hide();
    m_spinner = spinner;
    row->addStretch(1);
    row->addWidget(m_title);
    row->addWidget(m_spinner);
    row->addStretch(1);
    // Room for the title at the weight a filled button draws it in.
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    // QPushButton sizes itself from its own text, which is empty here, and not from the layout
    // inside it, so the width is set by hand. The 36 covers the two 12 px margins and leaves 12
    // spare: a 50 px title gives 86.
    m_button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(title) + 36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PermissionDecisionButton::setSending(bool sending)
{
    m_title->setVisible(!sending);
    m_spinner->setVisible(sending);
}

// Replaces the button's whole style sheet, so repeated calls don't pile up. The QLabel rule
// reaches the title because it is a child of the button. Without a fill no QPushButton rule is
// written and the button keeps its normal look.
void PermissionDecisionButton::setTint(const QColor &title, const std::optional<QColor> &fill)
{
    QString sheet = QStringLiteral("QLabel { color: %1; %2}")
                        .arg(title.name(QColor::HexArgb),
                             fill ? QStringLiteral("font-weight: 600; ") : QString());
    if (fill)
        sheet += QStringLiteral(" QPushButton { background: %1; border: none; border-radius: 6px; }"
                                " QPushButton:disabled { background: %2; }")
                     .arg(fill->name(QColor::HexArgb), withAlpha(*fill, 0.5).name(QColor::HexArgb));
    m_button->setStyleSheet(sheet);
}

PermissionDecisions::PermissionDecisions(QString requestId, Required<void()> refresh)
    : m_requestId(std::move(requestId))
    , m_refresh(std::move(refresh))
{ }

// Must be called before openReasonFirst or send, since both use the field without checking it.
QTextEdit *PermissionDecisions::makeReasonField(int height, QWidget *parent)
{
    m_reasonField = new QTextEdit(parent);
    m_reasonField->setObjectName(QStringLiteral("permission.") + accessibilitySlug(m_requestId)
                                 + QStringLiteral(".reason"));
    m_reasonField->setAcceptRichText(false);
    m_reasonField->setPlaceholderText(QStringLiteral("Reason (optional)"));
    m_reasonField->setTabChangesFocus(true);
    m_reasonField->setFixedHeight(height);
    m_reasonField->hide();
    return m_reasonField;
}

PermissionDecisionButton *PermissionDecisions::makeButton(const QString &title,
                                                          const QString &decision, QWidget *parent)
{
    auto *button = new PermissionDecisionButton(title, m_requestId, decision, parent);
    m_buttons.append(button);
    return button;
}

QPushButton *PermissionDecisions::button(const QString &decision) const
{
    for (const PermissionDecisionButton *entry : m_buttons)
        if (entry->decision() == decision)
            return entry->button();
    return nullptr;
}

bool PermissionDecisions::openReasonFirst()
{
    if (m_showReason)
        return false;
    // Set before the refresh, which reads it to show the field; focus comes last, once the field
    // can be visible. Nothing here clears the flag, so later presses return false and go on to
    // send.
    m_showReason = true;
    m_refresh();
    m_reasonField->setFocus();
    return true;
}

void PermissionDecisions::showSending() const
{
    for (PermissionDecisionButton *entry : m_buttons) {
        // An empty optional equals no decision, so when idle the buttons are enabled and none
        // spins. With "deny" on its way, both are disabled and only "deny" spins.
        entry->button()->setEnabled(!m_sending);
        entry->setSending(m_sending == entry->decision());
    }
}

QWidget *permissionSymbol(const QString &name, int side, const DynamicColor &color, QWidget *parent)
{
    auto *symbol = new TWSymbolView(name, side, parent);
    symbol->setColor(color);
    return symbol;
}
