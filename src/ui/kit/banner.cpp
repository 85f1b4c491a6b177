#include "ui/kit/banner.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

TWBanner::TWBanner(Look look, Entrance entrance, const QString &closeText, QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_entranceKind(entrance)
{
    m_row = new QHBoxLayout(this);
    // The leading bar takes 4 of the left padding's width.
    m_row->setContentsMargins(16 + 4, 8, 16, 8);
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
    texts->setSpacing(2);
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
        setMaximumHeight(int(value.toReal() * sizeHint().height()));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            fade->setOpacity(value.toReal());
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (m_entranceKind == Entrance::SlideAndFade)
            setGraphicsEffect(nullptr);
    });
    hide();
    TWBanner::applyColors();
}

void TWBanner::setLook(Look look)
{
    m_look = std::move(look);
    m_icon->setSymbol(m_look.icon);
    applyColors();
}

void TWBanner::addTrailing(QWidget *part)
{
    m_row->insertWidget(m_row->indexOf(m_close), part, 0, Qt::AlignVCenter);
}

void TWBanner::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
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
