#pragma once

#include "app/status/cloudflare_platform_status.h"
#include "ui/kit/banner.h"
#include "ui/kit/tokens.h"

class CloudflareStatusStore;
class HelpLinks;
class QPushButton;
class TWSymbolView;
class TWText;

// The look of the banner for one severity.
struct BannerStyle
{
    QString icon;
    DynamicColor tint;
    qreal wash = 0;
    QString title;
    QString subtitle;

    static BannerStyle of(PlatformSeverity severity);
};

// The strip along the top of the main window's content while the platform the workspace runs
// on reports trouble, so failing agents are not blamed on the person's own setup. It draws what
// the status store says and takes no room while the store says it is not visible; its only
// change to the store is the dismissal. The Status link opens the status page in the browser.
class CloudflarePlatformBanner : public TWBanner
{
    Q_OBJECT
public:
    CloudflarePlatformBanner(CloudflareStatusStore &store, HelpLinks &help,
                             QWidget *parent = nullptr);

    CloudflareStatusStore &store() const { return m_store; }
    TWText *subtitleText() const { return messageText(); }
    QPushButton *statusLink() const { return m_statusLink; }
    QPushButton *dismissButton() const { return closeButton(); }
    QWidget *helpGlyph() const { return m_help; }
    // Draws what the store says now.
    void refresh();

protected:
    void applyColors() override;

private:
    void buildRow();

    CloudflareStatusStore &m_store;
    HelpLinks &m_helpLinks;
    BannerStyle m_style;
    QPushButton *m_statusLink = nullptr;
    TWText *m_statusLabel = nullptr;
    TWSymbolView *m_statusArrow = nullptr;
    QWidget *m_help = nullptr;
};
