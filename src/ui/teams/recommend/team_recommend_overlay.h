#pragma once

#include "foundation/hook.h"
#include "teams/recommend/team_recommend_service.h"

#include <QPointer>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class HelpLinks;
class QGraphicsBlurEffect;
class QPropertyAnimation;
class PersonaReading;

// The in-window panel of "Recommend a team" over the service's state: what the team is for,
// the lead's question, then the lead's three teams as cards. It keeps no state of its own and
// never hides itself: every way out is one of its handlers, and its presenter (the teams home)
// dismisses it. A child of the covered screen's window, laid over that screen, which it blurs
// and disables while it shows.
class TeamRecommendOverlay final : public QWidget
{
    Q_OBJECT

public:
    struct Handlers
    {
        // "Use this team": the card's name and its raw lead and member ids.
        Required<void(const QString &name, const QString &leadRecipeId,
                      const QStringList &memberRecipeIds)>
            onUse;
        // "Build your own team".
        Required<void()> onBuildOwn;
        // The close button, Cancel, a click on the backdrop and Escape.
        Required<void()> onClose;
    };

    // Built hidden over `covered`; `recipes` draws the cards' cast.
    TeamRecommendOverlay(TeamRecommendService &service, const PersonaReading &recipes,
                         HelpLinks &help, Handlers handlers, QWidget *covered);
    ~TeamRecommendOverlay() override;

    // Blurs and disables the covered screen and fades the overlay in (at once under reduced
    // motion).
    void present();
    // Fades out, gives the covered screen back, and deletes the overlay.
    void dismiss();

    static constexpr qreal blurRadius = 3.5;
    static constexpr int fadeMs = 200;

    // The panel's widest: on the purpose and question steps, and on the recommendations step.
    static constexpr int panelWidth = 720;
    static constexpr int widePanelWidth = 1040;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Parts;
    class Panel;
    void buildPanel();
    QWidget *buildHeader();
    QWidget *buildPurposeStep();
    QWidget *buildQuestionStep();
    QWidget *buildRecommendationsStep();
    QWidget *buildFooter();
    void applyColors();
    void cover();
    void uncover();
    void place();
    void refresh();
    void refreshLeadMenu();
    void refreshCards();
    // Presses the step's primary button when it is enabled; true when it was pressed.
    bool pressPrimary();

    TeamRecommendService &m_service;
    const PersonaReading &m_recipes;
    HelpLinks &m_help;
    Handlers m_handlers;
    QPointer<QWidget> m_covered;
    std::unique_ptr<Parts> m_parts;
    Panel *m_panel = nullptr;
    QPointer<QGraphicsBlurEffect> m_blur;
    QPropertyAnimation *m_fade = nullptr;
    QPropertyAnimation *m_resize = nullptr;
    std::optional<TeamRecommendService::Step> m_placedStep;
    bool m_dismissing = false;
};
