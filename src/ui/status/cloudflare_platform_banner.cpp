#include "ui/status/cloudflare_platform_banner.h"

#include "app/status/cloudflare_status_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

BannerStyle BannerStyle::of(PlatformSeverity severity)
{
    switch (severity) {
    case PlatformSeverity::Maintenance:
        return {QStringLiteral("wrench.and.screwdriver"), Tokens::inkSecondary, 0.05,
                QStringLiteral("Planned Cloudflare maintenance"),
                QStringLiteral("Brief connectivity blips are possible.")};
    case PlatformSeverity::Major:
        return {QStringLiteral("exclamationmark.octagon.fill"), Tokens::danger, 0.10,
                QStringLiteral("Tallowin is having trouble connecting"),
                QStringLiteral("Agents may be unreachable and dispatches may fail. This is the "
                               "platform, not your setup.")};
    case PlatformSeverity::Unknown:
    case PlatformSeverity::Operational:
    case PlatformSeverity::Minor:
        break;
    }
    return {QStringLiteral("exclamationmark.triangle.fill"), Tokens::warning, 0.06,
            QStringLiteral("Some things may be slower right now"),
            QStringLiteral("Replies and file uploads may lag. Tallowin is still reachable.")};
}

CloudflarePlatformBanner::CloudflarePlatformBanner(CloudflareStatusStore &store, HelpLinks &help,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_helpLinks(help)
    , m_style(BannerStyle::of(PlatformSeverity::Minor))
{
    setObjectName(QStringLiteral("platformStatus.banner"));
    setAccessibleName(QStringLiteral("Platform status"));
    buildRow();
    m_entrance = new QVariantAnimation(this);
    m_entrance->setDuration(int(Tokens::motionStandard.duration.count()));
    m_entrance->setEasingCurve(Tokens::motionStandard.curve);
    // It slides down from the top edge while fading in, and leaves the same way.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setMaximumHeight(int(value.toReal() * sizeHint().height()));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            fade->setOpacity(value.toReal());
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
        setMaximumHeight(QWIDGETSIZE_MAX);
        setGraphicsEffect(nullptr);
    });
    hide();
    connect(&m_store, &CloudflareStatusStore::statusChanged, this,
            &CloudflarePlatformBanner::refresh);
    connect(&m_store, &CloudflareStatusStore::dismissedSignatureChanged, this,
            &CloudflarePlatformBanner::refresh);
    refresh();
}

void CloudflarePlatformBanner::buildRow()
{
    auto *row = new QHBoxLayout(this);
    // The leading bar takes 4 of the left padding's width.
    row->setContentsMargins(16 + 4, 8, 16, 8);
    row->setSpacing(12);
    m_iconTile = new QWidget(this);
    m_iconTile->setObjectName(QStringLiteral("platformStatusIconTile"));
    m_iconTile->setFixedSize(30, 30);
    auto *tileLayout = new QVBoxLayout(m_iconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new TWSymbolView(m_style.icon, 14, m_iconTile);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    row->addWidget(m_iconTile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TWText(QString(), TypeToken {13, QFont::DemiBold}, Tokens::ink, this);
    m_title->setObjectName(QStringLiteral("platformStatus.title"));
    m_subtitle = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_subtitle->setObjectName(QStringLiteral("platformStatus.subtitle"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    m_statusLink = new QPushButton(this);
    m_statusLink->setObjectName(QStringLiteral("platformStatus.statusLink"));
    m_statusLink->setFlat(true);
    m_statusLink->setCursor(Qt::PointingHandCursor);
    m_statusLink->setToolTip(QStringLiteral("Open Cloudflare's status page"));
    m_statusLink->setAccessibleName(QStringLiteral("Status"));
    auto *inside = new QHBoxLayout(m_statusLink);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(4);
    m_statusLabel = new TWText(QStringLiteral("Status"), TypeToken {12, QFont::Medium},
                               m_style.tint, m_statusLink);
    m_statusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusArrow = new TWSymbolView(QStringLiteral("arrow.up.right"), 12, m_statusLink);
    m_statusArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_statusLabel);
    inside->addWidget(m_statusArrow);
    m_statusLink->setMinimumSize(inside->sizeHint());
    connect(m_statusLink, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(m_store.adapter().baseURL()); });
    row->addWidget(m_statusLink, 0, Qt::AlignVCenter);

    m_help = m_helpLinks.makeGlyph(HelpSurface::PlatformCloudflareIncident, this);
    if (m_help)
        row->addWidget(m_help, 0, Qt::AlignVCenter);

    m_dismiss = new QPushButton(this);
    m_dismiss->setObjectName(QStringLiteral("platformStatus.dismiss"));
    m_dismiss->setFlat(true);
    m_dismiss->setFixedSize(22, 22);
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_store.dismiss(); });
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
}

void CloudflarePlatformBanner::refresh()
{
    const bool visible = m_store.isBannerVisible();
    const bool wasShown = m_shown;
    m_shown = visible;
    if (visible) {
        const PlatformSeverity severity = m_store.status().severity;
        m_style = BannerStyle::of(severity);
        m_icon->setSymbol(m_style.icon);
        m_title->setText(m_style.title);
        m_subtitle->setText(m_style.subtitle);
        m_dismiss->setVisible(severity != PlatformSeverity::Major);
        applyColors();
    }
    if (wasShown != visible)
        setVisibleAnimated(visible);
}

void CloudflarePlatformBanner::setVisibleAnimated(bool visible)
{
    m_entrance->stop();
    if (reduceMotion(this)) {
        setVisible(visible);
        return;
    }
    if (!graphicsEffect())
        setGraphicsEffect(new QGraphicsOpacityEffect(this));
    show();
    m_entrance->setStartValue(visible ? 0.0 : 1.0);
    m_entrance->setEndValue(visible ? 1.0 : 0.0);
    m_entrance->start();
}

void CloudflarePlatformBanner::applyColors()
{
    const QColor tint = m_style.tint.resolve(this);
    m_iconTile->setStyleSheet(QStringLiteral("#platformStatusIconTile { background: %1;"
                                             " border-radius: 8px; }")
                                  .arg(withAlpha(tint, 0.18).name(QColor::HexArgb)));
    m_icon->setColor(m_style.tint);
    m_statusLabel->setColor(m_style.tint);
    m_statusArrow->setColor(m_style.tint);
    m_statusLink->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_dismiss->setIcon(QIcon(kitIconPixmap(
        QStringLiteral("xmark"), 12, Tokens::inkTertiary.resolve(this), devicePixelRatioF())));
    m_dismiss->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
    update();
}

void CloudflarePlatformBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor tint = m_style.tint.resolve(this);
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));
    painter.fillRect(rect(), withAlpha(tint, m_style.wash));
    painter.fillRect(QRectF(0, 0, 4, height()), tint);
    painter.fillRect(QRectF(0, 0, width(), 1), withAlpha(tint, 0.55));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Tokens::hairline.resolve(this));
}

void CloudflarePlatformBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}
