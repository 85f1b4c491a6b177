/*
 * Lays out and paints a tinted strip with an icon, two texts and a close button, and animates it
 * in and out through its maximum height, so the layout around it gives way step by step.
 * `setShown` records the wanted state and starts the animation, whose finish handler reads that
 * state to decide whether to hide. `applyColors` pushes the look's colours into the child widgets,
 * while `paintEvent` resolves them afresh. `setCompact` and `compactSaving` are handed to
 * `KeepClear`, and both rest on the same padding constants.
 */
#include "ui/kit/banner.h"

#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int bannerRowPadding = 8;
constexpr int bannerCompactRowPadding = 4;
constexpr int bannerTextSpacing = 2;

} // namespace

TWBanner::TWBanner(Look look, Entrance entrance, const QString &closeText, QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_entranceKind(entrance)
{
    m_row = new QHBoxLayout(this);
    // The leading bar takes 4 of the left padding's width.
    m_row->setContentsMargins(16 + 4, bannerRowPadding, 16, bannerRowPadding);
    m_row->setSpacing(12);
    m_iconTile = new QWidget(this);
    m_iconTile->setObjectName(QStringLiteral("bannerIconTile"));
    m_iconTile->setFixedSize(30, 30);
    auto *tileLayout = new QVBoxLayout(m_iconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new TWSymbolView(m_look.icon, 14, m_iconTile);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    m_row->addWidget(m_iconTile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(bannerTextSpacing);
    m_title = new TWText(QString(), TypeToken {13, QFont::DemiBold}, Tokens::ink, this);
    m_message = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_message->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    m_row->addLayout(texts, 1);
    m_row->addSpacing(12);

    m_close = new QPushButton(this);
    m_close->setFlat(true);
    m_close->setFixedSize(22, 22);
    m_close->setToolTip(closeText);
    m_close->setAccessibleName(closeText);
    m_row->addWidget(m_close, 0, Qt::AlignVCenter);

    m_entrance = new QVariantAnimation(this);
    m_entrance->setDuration(int(Tokens::motionStandard.duration.count()));
    m_entrance->setEasingCurve(Tokens::motionStandard.curve);
    // It slides down from the top edge (fading in, when made so), and leaves the same way.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The hint is read at each step, so text changed mid-slide still counts: at 0.5 with a
        // hint of 60 the limit is 30.
        setMaximumHeight(int(value.toReal() * sizeHint().height()));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            fade->setOpacity(value.toReal());
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        // Hidden before the height limit is lifted, or a banner that has slid away could flash at
        // full size.
        if (!m_shown)
            hide();
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (m_entranceKind == Entrance::SlideAndFade)
            setGraphicsEffect(nullptr);
    });
    hide();
    // No override is reached during construction, so a subclass must colour its own parts once
    // they exist.
    TWBanner::applyColors();
    KeepClear::markBanner(this,
                          {.setCompact = [this](bool compact) { setCompact(compact); },
                           .saving = [this] { return compactSaving(); }});
}

void TWBanner::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    const int padding = compact ? bannerCompactRowPadding : bannerRowPadding;
    const QMargins margins = m_row->contentsMargins();
    m_row->setContentsMargins(margins.left(), padding, margins.right(), padding);
    m_message->setVisible(!compact);
    // Compact, the message is a hover away.
    m_title->setToolTip(compact ? m_message->text() : QString());
}

// Works from size hints, not the current height, so the answer does not depend on which state it
// is in. With a 30 px tile, a 16 px title and a 32 px message, whole is max(30, 16 + 34) + 16 = 66
// and compact is max(30, 16) + 8 = 38, saving 28.
int TWBanner::compactSaving() const
{
    const int title = m_title->sizeHint().height();
    // The title shares the message's column, so its width serves even while the message is hidden.
    const int width = std::max(1, m_title->width());
    const int message
        = m_message->text().isEmpty() ? 0 : m_message->heightForWidth(width) + bannerTextSpacing;
    int tallest = m_iconTile->height();
    // Spacers and the text column have no widget and drop out; the close button, fixed at 22 px,
    // is never taller than the tile.
    for (int i = 0; i < m_row->count(); ++i)
        if (QWidget *part = m_row->itemAt(i)->widget();
            part && part != m_iconTile && part != m_close && part->isVisibleTo(this))
            tallest = std::max(tallest, part->sizeHint().height());
    const int whole = std::max(tallest, title + message) + 2 * bannerRowPadding;
    const int compact = std::max(tallest, title) + 2 * bannerCompactRowPadding;
    return std::max(0, whole - compact);
}

void TWBanner::setLook(Look look)
{
    m_look = std::move(look);
    m_icon->setSymbol(m_look.icon);
    applyColors();
}

void TWBanner::addTrailing(QWidget *part)
{
    // Looking up the close button's index each time keeps parts in the order added: A, then B,
    // then close.
    m_row->insertWidget(m_row->indexOf(m_close), part, 0, Qt::AlignVCenter);
}

void TWBanner::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Stopping part-way emits no `finished`, so the interrupted run's end handler does not hide or
    // reset anything.
    m_entrance->stop();
    if (reduceMotion(this)) {
        setVisible(shown);
        return;
    }
    if (m_entranceKind == Entrance::SlideAndFade && !graphicsEffect())
        setGraphicsEffect(new QGraphicsOpacityEffect(this));
    show();
    m_entrance->setStartValue(shown ? 0.0 : 1.0);
    m_entrance->setEndValue(shown ? 1.0 : 0.0);
    m_entrance->start();
}

void TWBanner::applyColors()
{
    const QColor tint = m_look.tint.resolve(this);
    m_iconTile->setStyleSheet(
        QStringLiteral("#bannerIconTile { background: %1; border-radius: 8px; }")
            .arg(withAlpha(tint, 0.18).name(QColor::HexArgb)));
    m_icon->setColor(m_look.tint);
    m_close->setIcon(kitIcon(QStringLiteral("xmark"), 12, Tokens::inkTertiary));
    m_close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
    update();
}

void TWBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor tint = m_look.tint.resolve(this);
    // The card goes first, as the translucent wash must mix with it; the bar and edge lines lie on
    // top.
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));
    painter.fillRect(rect(), withAlpha(tint, m_look.wash));
    painter.fillRect(QRectF(0, 0, 4, height()), tint);
    painter.fillRect(QRectF(0, 0, width(), 1), withAlpha(tint, 0.55));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Tokens::hairline.resolve(this));
}

void TWBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}
