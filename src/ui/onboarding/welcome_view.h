#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class HelpLinks;
class QPushButton;

// The welcome page of a first run: what the application is, the three ideas it rests on, the
// four steps that come next and its two ways on, setting up the agents or looking around first.
// It keeps no state; the main window decides when it shows and what its actions do.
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

    WelcomeView(std::function<void()> onConnect, std::function<void()> onLookAround,
                HelpLinks &help, QWidget *parent = nullptr);

    QPushButton *primaryButton() const { return m_primary; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHero(QWidget *parent);
    QWidget *buildCards(QWidget *parent, HelpLinks &help);
    QWidget *buildSteps(QWidget *parent);
    QWidget *buildFooter(QWidget *parent, HelpLinks &help);

    std::function<void()> m_onConnect;
    std::function<void()> m_onLookAround;
    QPushButton *m_primary = nullptr;
};
