#pragma once

#include "teams/persona_readiness.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class AttentionCueTarget;
class QVBoxLayout;
class TeamPageController;
class TWDialogCenter;
class TWDialogRequester;
class TWText;
struct DynamicColor;

// A page button drawn by hand: a rounded rectangle (radius 12) in a fill, stroked solid or
// dashed, with a symbol and a title in one line, centred or leading.
class TeamPageButton final : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        const DynamicColor *foreground = nullptr;
        const DynamicColor *fill = nullptr; // none: clear
        qreal fillOpacity = 1;
        const DynamicColor *stroke = nullptr; // none: no stroke
        bool dashed = false;
        bool leading = false;
        int fontSize = 13;
        bool semibold = true;
        QMargins padding {12, 9, 12, 9};
        // A fixed foreground (the destructive side button); overrides `foreground`.
        std::optional<QColor> fixedForeground;
    };

    TeamPageButton(const QString &title, const QString &symbol, Look look,
                   QWidget *parent = nullptr);
    // The page's looks: the filled one ("Deploy", "Use team") and the side column's.
    static Look primaryLook();
    static Look sideLook(bool destructive);
    // Every look the page draws, for the readings of its labels.
    static QList<Look> looks() { return {primaryLook(), sideLook(false), sideLook(true)}; }

    void setContent(const QString &title, const QString &symbol);
    void setLook(const Look &look);
    const QString &symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    QString m_symbol;
    Look m_look;
};

// The team page's side panel: "ABOUT", the deploy explanation, the working-team button, Deploy
// (its attention cue "team-deploy"), the deploy block with one setup button per blocked tool or
// the readiness line, then Rename, Duplicate and Delete team with its confirmation dialog.
class TeamHeaderPanel final : public QWidget
{
    Q_OBJECT
public:
    TeamHeaderPanel(TeamPageController &page, TWDialogCenter &dialogs, QWidget *parent = nullptr);

    void refresh();

    TWText *explanation() const { return m_explanation; }
    TeamPageButton *workingButton() const { return m_working; }
    TeamPageButton *deployButton() const { return m_deploy; }
    AttentionCueTarget *deployCue() const { return m_deployCue; }
    TWText *deployBlockText() const { return m_blockText; }
    const QList<TeamPageButton *> &setupButtons() const { return m_setupButtons; }
    QWidget *readinessLine() const { return m_readiness; }
    TeamPageButton *renameButton() const { return m_rename; }
    TeamPageButton *duplicateButton() const { return m_duplicate; }
    TeamPageButton *deleteButton() const { return m_delete; }
    TWDialogRequester *deleteDialog() const { return m_deleteDialog; }

    // The setup button's title and symbol for a blocker.
    static QPair<QString, QString> setupLabel(const PersonaReadiness::Blocker &blocker);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Deploy: straight on, or first a menu of the rooms the team may go into.
    void chooseWhereToDeploy();

    TeamPageController &m_page;
    QVBoxLayout *m_stack;
    TWText *m_explanation;
    TeamPageButton *m_working;
    TeamPageButton *m_deploy;
    AttentionCueTarget *m_deployCue;
    TWText *m_blockText;
    QVBoxLayout *m_setupBox;
    QList<TeamPageButton *> m_setupButtons;
    QList<PersonaReadiness::Blocker> m_shownBlockers;
    QWidget *m_readiness;
    TeamPageButton *m_rename;
    TeamPageButton *m_duplicate;
    TeamPageButton *m_delete;
    TWDialogRequester *m_deleteDialog;
};
