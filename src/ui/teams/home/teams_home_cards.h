#pragma once

#include "coordination/ports/agent_recipe.h"
#include "teams/personas/team_records.h"
#include "teams/team_casting.h"
#include "ui/kit/layouts.h"
#include "ui/teams/home/teams_home_controller.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QMenu;
class TWText;

// The pieces the teams home is built from. Each is drawn from what it is given and keeps no
// state of its own; names and roles are drawn as plain text.

// The crews row: the kit's flow walk, keeping a child wider than the row at its own width and
// counting the gap after the last child in its natural width.
class FlowStrip final : public FlowLayout
{
    Q_OBJECT
public:
    static constexpr FlowOptions options {false, true};
    explicit FlowStrip(qreal spacing, QWidget *parent = nullptr);
};
// The strip's walk: one spacing between neighbours and between rows.
FlowResult flowStripArrange(const QList<FlowItem> &items, std::optional<qreal> width,
                            qreal spacing);

// A section's header row: the title upper-cased, an optional trailing text, then a hairline
// across the rest of the row.
class SectionHeader final : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QString &title, const std::optional<QString> &trailing,
                  QWidget *parent = nullptr);
    void setTexts(const QString &title, const std::optional<QString> &trailing);
    QString title() const;
    std::optional<QString> trailing() const;

private:
    TWText *m_title;
    TWText *m_trailing;
};
SectionHeader *sectionHeader(const QString &title, const std::optional<QString> &trailing,
                             QWidget *parent = nullptr);

// What one saved team's card shows.
struct TeamCardContent
{
    SavedTeam team;
    QList<AgentRecipe> personas;
    bool live = false;
    // The first bound room's title of a live team, when it is listed.
    std::optional<QString> deployedRoom;
    // Whether any agent of the live team is online now.
    bool online = false;
    bool operator==(const TeamCardContent &) const = default;

    // The top row's badge of a live team: "LIVE" while an agent of it is online, "OFFLINE"
    // while none is (a team deployed before a restart); none for a team that is not live.
    std::optional<QString> badgeText() const;

    // "Deployed in" and "# " + room, else the persona count ("1 agent", "3 agents").
    QString footerText() const;
    // The team's name, ". ", the persona names joined by ", ", then ".".
    QString accessibleLabel() const;
};

// One saved team: a "LIVE" badge when it runs now ("OFFLINE" when deployed but nobody is on),
// its overlapping avatars, name, persona line and footer. Clicking it manages the team.
class TeamCard final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TeamCard(QWidget *parent = nullptr);
    void setContent(const TeamCardContent &content);
    const TeamCardContent &content() const { return m_content; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Over an avatar: the persona's name and role; elsewhere the card's own tooltip.
    bool event(QEvent *event) override;

private:
    int personaLineHeight(int width) const;

    TeamCardContent m_content;
};

// The tile that closes the grid of team cards: a new blank team.
class NewTeamTile final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NewTeamTile(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {214, 150}; }
    QSize minimumSizeHint() const override { return {120, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A built-in crew as a capsule: its members' avatars, its name and their roles, or, in the
// warning colour, what they need before they can run here.
class CrewTile final : public QAbstractButton
{
    Q_OBJECT
public:
    CrewTile(const CrewPreset &crew, QWidget *parent = nullptr);
    void setMembers(const QList<AgentRecipe> &members, const std::optional<QString> &needs);
    const CrewPreset &crew() const { return m_crew; }
    // The members' roles joined by " · ".
    QString rolesLine() const;
    // The second line: what the members need here, else their roles.
    QString secondLine() const { return m_needs.value_or(rolesLine()); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CrewPreset m_crew;
    QList<AgentRecipe> m_members;
    std::optional<QString> m_needs;
};

// "Build your own →" in a crew tile's capsule.
class BuildOwnButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BuildOwnButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A button of the home: a symbol and a title in one of four looks. With a menu it shows a
// chevron; a press on the chevron opens the menu, anywhere else it clicks.
class HomeActionButton final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { Quiet, Tinted, Prominent, Plain };
    HomeActionButton(const QString &symbol, const QString &title, Look look,
                     QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect chevronRect() const;

    QString m_symbol;
    Look m_look;
    QMenu *m_menu = nullptr;
};

// One member of the running team's cast: the avatar with its colour ring and presence dot, the
// name over the role.
class CastCell final : public QWidget
{
    Q_OBJECT
public:
    explicit CastCell(QWidget *parent = nullptr);
    void setMember(const TeamsHomeController::CastMember &member);
    const TeamsHomeController::CastMember &member() const { return m_member; }
    QSize sizeHint() const override { return {170, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TeamsHomeController::CastMember m_member;
};

// A grid of equal columns as many as fit, each between `minimum` and `maximum` wide, items
// leading-aligned; a row is as tall as its tallest item.
class AdaptiveGridLayout final : public QLayout
{
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimum, int maximum, int spacing, int rowSpacing,
                       QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns and their width for an available width.
    static QPair<int, int> columns(int width, int minimum, int maximum, int spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minimum;
    int m_maximum;
    int m_spacing;
    int m_rowSpacing;
};

// The dot at an avatar's bottom-trailing corner: green online, amber working, grey offline.
void paintPresenceDot(QPainter &painter, const QRectF &avatar,
                      TeamsHomeController::Presence presence, const QWidget *widget);
// A persona's round picture in `rect`, ringed in its colour just outside.
void paintPersonaAvatar(QPainter &painter, const QRectF &rect, int avatar, const QColor &ring,
                        qreal ringWidth, const QColor &outline, qreal outlineWidth);
