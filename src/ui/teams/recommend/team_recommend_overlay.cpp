#include "ui/teams/recommend/team_recommend_overlay.h"

#include "teams/recipe_store.h"
#include "teams/recommend/team_recommend_service.h"
#include "ui/help/help_link.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

class TeamRecommendOverlay::Panel : public QWidget
{
public:
    using QWidget::QWidget;
};

TeamRecommendOverlay::TeamRecommendOverlay(TeamRecommendService &service,
                                           const RecipeStore &recipes, HelpLinks &help,
                                           Handlers handlers, QWidget *covered)
    : QWidget(covered ? covered->window() : nullptr)
    , m_service(service)
    , m_recipes(recipes)
    , m_help(help)
    , m_handlers(std::move(handlers))
    , m_covered(covered)
{
    hide();
}

TeamRecommendOverlay::~TeamRecommendOverlay()
{
    uncover();
}

void TeamRecommendOverlay::present()
{
    cover();
    show();
    raise();
}

void TeamRecommendOverlay::dismiss()
{
    uncover();
    hide();
    deleteLater();
}

void TeamRecommendOverlay::cover() { }

void TeamRecommendOverlay::uncover() { }

void TeamRecommendOverlay::refresh() { }

bool TeamRecommendOverlay::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

void TeamRecommendOverlay::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void TeamRecommendOverlay::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void TeamRecommendOverlay::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

void TeamRecommendOverlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
