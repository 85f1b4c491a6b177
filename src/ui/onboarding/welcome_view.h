#pragma once

#include "foundation/hook.h"
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class HelpLinks;
class QPushButton;

// The welcome page of a first run: what the application is, the three ideas it rests on, the
// four steps that come next and its two ways on, setting up the agents or looking around first.
// It keeps no state; the main window decides when it shows and what its actions do. The footer
// with the two ways on follows the steps, and stays at the bottom of the view while the page is
// taller than the window, so "Set up your agents" never waits below the fold.
class WelcomeView final : public QScrollArea
{
    Q_OBJECT
public:
    struct Pillar
    {
        QString symbol;
        QString title;
        QString body;
        QString example;
    };
    struct Step
    {
        QString key;
        QString title;
        QString body;
        QString hint;
    };
    static const QList<Pillar> &pillars();
    static const QList<Step> &steps();

    WelcomeView(Required<void()> onConnect, Required<void()> onLookAround, HelpLinks &help,
                QWidget *parent = nullptr);

    QPushButton *primaryButton() const { return m_primary; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHero(QWidget *parent);
    QWidget *buildCards(QWidget *parent, HelpLinks &help);
    QWidget *buildSteps(QWidget *parent);
    QWidget *buildFooter(QWidget *parent, HelpLinks &help);
    // The footer's band: where the steps leave it, or at the view's bottom when that is higher.
    void placeFooter();

    Required<void()> m_onConnect;
    Required<void()> m_onLookAround;
    QPushButton *m_primary = nullptr;
    QWidget *m_footerSlot = nullptr; // the footer's room in the page
    QWidget *m_footerBand = nullptr;
};
