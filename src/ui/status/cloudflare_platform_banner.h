#pragma once

#include "app/status/cloudflare_platform_status.h"
#include "ui/kit/tokens.h"

#include <QWidget>

class CloudflareStatusStore;
class HelpLinks;
class QPushButton;
class QVariantAnimation;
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
class CloudflarePlatformBanner : public QWidget
{
    Q_OBJECT
public:
    CloudflarePlatformBanner(CloudflareStatusStore &store, HelpLinks &help,
                             QWidget *parent = nullptr);

    CloudflareStatusStore &store() const { return m_store; }
    TWText *titleText() const { return m_title; }
    TWText *subtitleText() const { return m_subtitle; }
    QPushButton *statusLink() const { return m_statusLink; }
    QPushButton *dismissButton() const { return m_dismiss; }
    QWidget *helpGlyph() const { return m_help; }
    // Whether the store says the strip shows (the strip may still be sliding out).
    bool isShown() const { return m_shown; }
    // Draws what the store says now.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildRow();
    void setVisibleAnimated(bool visible);
    void applyColors();

    CloudflareStatusStore &m_store;
    HelpLinks &m_helpLinks;
    bool m_shown = false;
    BannerStyle m_style;
    QWidget *m_iconTile = nullptr;
    TWSymbolView *m_icon = nullptr;
    TWText *m_title = nullptr;
    TWText *m_subtitle = nullptr;
    QPushButton *m_statusLink = nullptr;
    TWText *m_statusLabel = nullptr;
    TWSymbolView *m_statusArrow = nullptr;
    QWidget *m_help = nullptr;
    QPushButton *m_dismiss = nullptr;
    QVariantAnimation *m_entrance = nullptr;
};
