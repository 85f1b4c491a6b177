#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>

// Painted pieces the room-setup sheets share: a surface in one token colour, a hairline
// divider, a team row (a radio row for the new-room wizard, a plain row for the team picker),
// the build row, and the team rows' member names.

class RoomSetupSurface final : public QWidget
{
public:
    RoomSetupSurface(DynamicColor fill, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const DynamicColor m_fill;
};

class RoomSetupDivider final : public QWidget
{
public:
    explicit RoomSetupDivider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A deployed team as a clickable row: its name over the member summary (plain text).
class RoomTeamRow final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { Radio, Plain };
    RoomTeamRow(const QString &name, const QString &summary, Style style, QWidget *parent);

    const QString &name() const { return m_name; }
    const QString &summary() const { return m_summary; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QString m_name;
    const QString m_summary;
    const Style m_style;
    bool m_selected = false;
};

// "Build a new team" over "Cast fresh agents in Teams", dashed until chosen.
class RoomBuildTeamRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RoomBuildTeamRow(QWidget *parent);
    // Its second line: where the new team is built, by the sidebar's name for the place.
    static QString subtitle();
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};

// A roster name without the spaces and tabs around it.
QString roomSetupTrimmedName(const QString &text);

// The names of a deployed team's lead and agents as the roster writes them, each agent once
// (aliases folded), skipping those the roster lacks or names blank.
QStringList rosterMemberNames(const DeployedTeam &team, const QList<DiscussionAgent> &roster);
// "Ada, Bo + 2 more"; `whenNone` for no name.
QString memberNamesSummary(const QStringList &names, const QString &whenNone);
