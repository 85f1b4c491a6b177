/*
 * Builds the widgets a page shows while it has nothing to list, has failed or is still loading.
 * TWEmptyState lays out its whole block once, in the constructor, from optional parts; afterwards
 * its own code changes just the title, the message and the button colours. TWErrorState is the
 * same block with fixed options. TWLoader draws through a private Dots child whose animation
 * starts on show, stops on hide and serves purely as a clock: every repaint works out the dots'
 * heights from the current time. TWLoadingState centres one pane loader in the space it gets.
 */
#include "ui/kit/empty_states.h"

#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The colours go in through name(), which gives #RRGGBB, so alpha is dropped. The pressed fill is
// derived from the normal one: darker(115) divides its HSV value by 1.15, so 230 becomes 200.
QString buttonStyle(const QColor &fill, const QColor &text, const QColor &border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 6px; padding: 4px 14px; }"
                          "QPushButton:pressed { background: %4; }")
        .arg(fill.name(), text.name(), border.name(), fill.darker(115).name());
}
} // namespace

TWEmptyState::TWEmptyState(const Options &o, QWidget *parent)
    : QWidget(parent)
{
    const bool hero = o.size == Size::Hero;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 48, 48, 48);
    auto *block = new QWidget(this);
    // The measure of 760 counts the two 48-pixel side margins of the outer layout, which leaves
    // 664 for the block itself.
    block->setMaximumWidth(760 - 96);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *symbol = new TWSymbolView(o.systemImage, hero ? 128 : 56, block);
    // Thin, in two tones: the accent over the enclosing shape in the tertiary ink.
    symbol->setColor(Tokens::accent);
    symbol->setSecondaryColor(Tokens::inkTertiary);
    symbol->setWeight(SymbolWeight::Thin);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    // Comes on top of the column's spacing of 12, so the gap under the symbol is 28 for Hero and
    // 16 for Embedded.
    column->addSpacing((hero ? 16 : 4));

    m_title = new TWText(o.title, Tokens::typeHeadline, Tokens::ink, block);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new TWText(o.message, Tokens::typeBody, Tokens::inkSecondary, block);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // A title alone is enough to make the row, but each button also needs its action, so
    // buttonRow() can be set while both button getters return nullptr.
    if (o.actionTitle || o.secondaryTitle) {
        m_buttonRow = new QWidget(block);
        auto *row = new QHBoxLayout(m_buttonRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch();
        if (o.actionTitle && o.action) {
            m_primary = new QPushButton(*o.actionTitle, m_buttonRow);
            if (o.actionID)
                m_primary->setObjectName(*o.actionID);
            // The lambda holds its own copy of the callback, because the options are a reference
            // that may end with the constructor call. Only the optional is checked, so the
            // function inside it must be callable.
            connect(m_primary, &QPushButton::clicked, this, [fn = *o.action] { fn(); });
            row->addWidget(m_primary);
        }
        if (o.secondaryTitle && o.secondaryAction) {
            m_secondary = new QPushButton(*o.secondaryTitle, m_buttonRow);
            connect(m_secondary, &QPushButton::clicked, this, [fn = *o.secondaryAction] { fn(); });
            row->addWidget(m_secondary);
        }
        row->addStretch();
        column->addWidget(m_buttonRow);
    }
    if (o.footnote) {
        auto *footnote = new TWText(*o.footnote, Tokens::typeCaption, Tokens::danger, block);
        footnote->setAlignment(Qt::AlignHCenter);
        footnote->setWordWrap(true);
        column->addWidget(footnote);
    }
    // The block fills the width up to its measure, centred by the spaces beside it; as a row
    // the layout measures the wrapped message and footnote at the block's own width.
    auto *centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(block, 1);
    centred->addStretch(0);
    outer->addStretch();
    outer->addLayout(centred);
    outer->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Gives the buttons their first colours; later calls come from changeEvent.
    styleButtons();
}

void TWEmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TWEmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
}

void TWEmptyState::changeEvent(QEvent *event)
{
    // The style sheets are set on the buttons and not on this widget, so restyling does not send
    // the palette event back here.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        styleButtons();
}

void TWEmptyState::styleButtons()
{
    // The scheme is read afresh on each call and no colour is kept, so calling this again is
    // enough to follow a switch. Either button may have been left out.
    const ColorScheme scheme = schemeOf(this);
    if (m_primary) {
        const KitButtonColors colors
            = kitButtonColors(KitButtonLook::Filled, Tokens::accent, scheme);
        m_primary->setStyleSheet(buttonStyle(colors.fill, colors.label, colors.border));
    }
    if (m_secondary) {
        const KitButtonColors colors
            = kitButtonColors(KitButtonLook::Bordered, Tokens::ink, scheme);
        m_secondary->setStyleSheet(buttonStyle(colors.fill, colors.label, colors.border));
    }
}

// The braces fill Options by position, so a field added or moved there shifts the values here.
// Title and callback land in the action slots, which is why the retry button needs both of them.
TWErrorState::TWErrorState(const QString &title, const QString &message,
                           const std::optional<QString> &retryTitle,
                           std::optional<std::function<void()>> onRetry, QWidget *parent)
    : TWEmptyState(Options {QStringLiteral("exclamationmark.triangle"),
                            title,
                            message,
                            retryTitle,
                            std::move(onRetry),
                            std::nullopt,
                            std::nullopt,
                            {},
                            std::nullopt,
                            Size::Hero},
                   parent)
{ }

class TWLoader::Dots : public QWidget
{
public:
    Dots(Scale scale, std::optional<DynamicColor> tint, QWidget *parent)
        : QWidget(parent)
        , m_scale(scale)
        , m_tint(std::move(tint))
        , m_animation(new QVariantAnimation(this))
    {
        const bool pane = scale == Scale::Pane;
        m_diameter = pane ? 9 : 5;
        m_spacing = pane ? 7 : 4;
        m_lift = pane ? 8 : 4;
        // The height is one dot plus room for a full lift. Pane: 3 * 9 + 2 * 7 = 41 wide and 9 + 8
        // = 17 high; inline: 23 wide and 9 high.
        setFixedSize(3 * m_diameter + 2 * m_spacing, m_diameter + m_lift);
        // Nothing reads the animated value. It counts one step per millisecond so that it differs
        // at each tick, since valueChanged fires only on a change and is what asks for the
        // repaint.
        m_animation->setStartValue(0);
        m_animation->setEndValue(3600000);
        m_animation->setDuration(3600000);
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    qreal lift(int index) const
    {
        if (m_animation->state() != QAbstractAnimation::Running)
            return 0;
        // Each dot runs 150 ms behind the one before it. At 100 ms dot 0 reads 100, dot 1 reads
        // -50 and dot 2 reads -200, so breathe() has to take negative times.
        const std::chrono::milliseconds t(m_animation->currentTime() - index * 150);
        return breathe(t, std::chrono::milliseconds(450));
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // Reduced motion is looked at only here, so a change of that setting takes effect the next
        // time the loader is shown. Without a start, lift() stays 0 and the dots rest.
        if (!reduceMotion(this))
            m_animation->start();
    }
    void hideEvent(QHideEvent *) override { m_animation->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor color = m_tint ? m_tint->resolve(this) : palette().color(QPalette::WindowText);
        for (int i = 0; i < 3; ++i) {
            const qreal v = lift(i);
            // A resting dot sits at the bottom with opacity 0.55, a fully lifted one at the top
            // with 1. Halfway in a pane, v = 0.5 gives opacity 0.775 and y = 8 - 4 = 4.
            p.setOpacity(0.55 + 0.45 * v);
            p.setBrush(color);
            p.drawEllipse(
                QRectF(i * (m_diameter + m_spacing), m_lift - v * m_lift, m_diameter, m_diameter));
        }
    }

private:
    Scale m_scale;
    std::optional<DynamicColor> m_tint;
    QVariantAnimation *m_animation;
    int m_diameter;
    int m_spacing;
    int m_lift;
};

TWLoader::TWLoader(Scale scale, const std::optional<QString> &label,
                   const std::optional<DynamicColor> &tint, QWidget *parent)
    : QWidget(parent)
    , m_dots(new Dots(scale, tint, this))
{
    const bool pane = scale == Scale::Pane;
    QBoxLayout *layout = pane ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                              : static_cast<QBoxLayout *>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(pane ? 12 : 8);
    layout->addWidget(m_dots, 0, pane ? Qt::AlignHCenter : Qt::AlignVCenter);
    // A pane loader always has a label, "Loading" if none is given. An inline one without a label
    // leaves labelView() null, yet still gets the accessible name below.
    if (pane || label) {
        m_label
            = new TWText(label.value_or(QStringLiteral("Loading")),
                         pane ? Tokens::typeBody : Tokens::typeCaption, Tokens::inkSecondary, this);
        layout->addWidget(m_label, 0, pane ? Qt::AlignHCenter : Qt::AlignVCenter);
    }
    setAccessibleName(label.value_or(QStringLiteral("Loading")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal TWLoader::dotLift(int index) const
{
    return m_dots->lift(index);
}

TWLoadingState::TWLoadingState(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The label is always passed on, even when empty, so the loader's own "Loading" is not used
    // here.
    layout->addWidget(new TWLoader(TWLoader::Scale::Pane, label, Tokens::accent, this), 0,
                      Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
