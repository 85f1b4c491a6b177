/*
 * Turns the store's platform status into a coloured strip with a title, a subtitle, a status link
 * and a close button. Either of two store signals leads to refresh, which asks the store whether
 * to show, picks a BannerStyle for the severity and hands its parts to the TWBanner base. The
 * close button only calls the store's dismiss; the strip itself goes away when a later refresh
 * finds the store no longer wants it visible.
 */
#include "ui/status/cloudflare_platform_banner.h"

#include "app/status/cloudflare_status_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>

// Maps five severities to three looks. The switch has no default label, so a compiler can warn
// when a new severity is not handled here.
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
    // These three share the look after the switch: Unknown, for example, breaks out and gets the
    // warning triangle with a wash of 0.06.
    case PlatformSeverity::Unknown:
    case PlatformSeverity::Operational:
    case PlatformSeverity::Minor:
        break;
    }
    return {QStringLiteral("exclamationmark.triangle.fill"), Tokens::warning, 0.06,
            QStringLiteral("Some things may be slower right now"),
            QStringLiteral("Replies and file uploads may lag. Tallowin is still reachable.")};
}

namespace {

// Carries only the icon, tint and wash; refresh sets the title and subtitle on their own text
// widgets.
TWBanner::Look platformLook(const BannerStyle &style)
{
    return {style.icon, style.tint, style.wash};
}

} // namespace

// Starts from the Minor look because buildRow already reads m_style.tint, before refresh has asked
// the store for the real severity. The store and the help links are kept by reference, so both
// must outlive the banner.
CloudflarePlatformBanner::CloudflarePlatformBanner(CloudflareStatusStore &store, HelpLinks &help,
                                                   QWidget *parent)
    : TWBanner(platformLook(BannerStyle::of(PlatformSeverity::Minor)), Entrance::SlideAndFade,
               QStringLiteral("Dismiss"), parent)
    , m_store(store)
    , m_helpLinks(help)
    , m_style(BannerStyle::of(PlatformSeverity::Minor))
{
    setObjectName(QStringLiteral("platformStatus.banner"));
    setAccessibleName(QStringLiteral("Platform status"));
    buildRow();
    // Visibility can change with a new status or with a dismissal, so both signals lead to the
    // same refresh.
    connect(&m_store, &CloudflareStatusStore::statusChanged, this,
            &CloudflarePlatformBanner::refresh);
    connect(&m_store, &CloudflareStatusStore::dismissedSignatureChanged, this,
            &CloudflarePlatformBanner::refresh);
    refresh();
}

void CloudflarePlatformBanner::buildRow()
{
    titleText()->setObjectName(QStringLiteral("platformStatus.title"));
    subtitleText()->setObjectName(QStringLiteral("platformStatus.subtitle"));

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
    // The label and the arrow lie on top of the button; letting the mouse pass through them keeps
    // the whole link clickable.
    m_statusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusArrow = new TWSymbolView(QStringLiteral("arrow.up.right"), 12, m_statusLink);
    m_statusArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_statusLabel);
    inside->addWidget(m_statusArrow);
    // A QPushButton sizes itself by its own text and icon, both unset here, so the minimum has to
    // come from the inner layout.
    m_statusLink->setMinimumSize(inside->sizeHint());
    // The address is read from the store at each click, not kept from construction.
    connect(m_statusLink, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(m_store.adapter().baseURL()); });
    addTrailing(m_statusLink);

    // May give no glyph; m_help, and so helpGlyph(), is then null.
    m_help = m_helpLinks.makeGlyph(HelpSurface::PlatformCloudflareIncident, this);
    if (m_help)
        addTrailing(m_help);

    closeButton()->setObjectName(QStringLiteral("platformStatus.dismiss"));
    connect(closeButton(), &QPushButton::clicked, this, [this] { m_store.dismiss(); });
}

void CloudflarePlatformBanner::refresh()
{
    // When the store says not visible, the style and texts stay as last drawn and only setShown
    // runs.
    const bool visible = m_store.isBannerVisible();
    if (visible) {
        const PlatformSeverity severity = m_store.status().severity;
        m_style = BannerStyle::of(severity);
        titleText()->setText(m_style.title);
        subtitleText()->setText(m_style.subtitle);
        // A Major incident cannot be closed by hand; the button returns once the severity is a
        // lesser one.
        closeButton()->setVisible(severity != PlatformSeverity::Major);
        setLook(platformLook(m_style));
    }
    setShown(visible);
}

// Adds the tint of the status link's two children, which the base does not know of. Needs buildRow
// to have run, since it uses their pointers unchecked.
void CloudflarePlatformBanner::applyColors()
{
    TWBanner::applyColors();
    m_statusLabel->setColor(m_style.tint);
    m_statusArrow->setColor(m_style.tint);
    m_statusLink->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
}
