#pragma once

#include "foundation/hook.h"
#include "ui/onboarding/first_run/first_conversation_guide.h"

#include <QWidget>

#include <functional>
#include <optional>

class HelpLinks;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TWSymbolView;
class TWText;

// The floating card both first-run cards are drawn in: a 400-wide column (12 between sections,
// 16 inside) on the raised surface, radius 16, a hairline border and the card shadow. Compact,
// while the screen under it is short of room, it shows its title, a warning and its buttons and
// leaves its details out.
class FirstRunCardShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 400;

    explicit FirstRunCardShell(QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // Its height at `width`, whole or compact, whichever it shows now.
    int heightFor(int width, bool compact) const;

protected:
    QVBoxLayout *column() const { return m_column; }
    // A part the compact card leaves out, added to the column.
    void addDetail(QWidget *detail);
    // The header row: the title and the borderless close button ("xmark", "Dismiss").
    QPushButton *addHeader(const QString &title, const QString &dismissId);
    // A borderless "Not now" and the accent-filled primary button, in the card; their colours
    // follow the scheme.
    QPushButton *makeNotNow();
    QPushButton *makePrimary(const QString &title, const QString &id);
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    // Sets the colours of the scheme on the buttons that keep them in style sheets.
    void applyColors();

    QList<QWidget *> m_details;
    QPushButton *m_notNowButton = nullptr;
    QPushButton *m_primaryButton = nullptr;
    bool m_compact = false;
};

// The first-conversation guide's card: its checklist, the warning line with its recovery button
// while something stands in the way, the help link, "Not now" and the step's primary button.
// It holds no state: the guide sets the step and the blocker, and every button calls back.
class FirstConversationGuideCard final : public FirstRunCardShell
{
    Q_OBJECT
public:
    struct Actions
    {
        Required<void()> onPrimary;
        Required<void()> onRecover;
        Required<void()> onDismiss;
    };

    FirstConversationGuideCard(HelpLinks &help, Actions actions, QWidget *parent = nullptr);

    void setState(FirstConversationGuide::Step step,
                  const std::optional<FirstConversationGuide::Blocker> &blocker);

private:
    struct Row
    {
        FirstConversationGuide::Step step;
        QWidget *row = nullptr;
        TWSymbolView *symbol = nullptr;
        TWText *title = nullptr;
    };
    void refresh();

    Actions m_actions;
    FirstConversationGuide::Step m_step = FirstConversationGuide::Step::BringOnline;
    std::optional<FirstConversationGuide::Blocker> m_blocker;
    QList<Row> m_rows;
    QWidget *m_warning = nullptr;
    TWText *m_warningText = nullptr;
    QPushButton *m_recover = nullptr;
    QPushButton *m_primary = nullptr;
};

// The first-deploy nudge's card: "Create your first team", what a team is and who hands out
// its cards, the help link, "Not now" and the primary button.
class FirstDeployNudgeCard final : public FirstRunCardShell
{
    Q_OBJECT
public:
    FirstDeployNudgeCard(HelpLinks &help, std::function<void()> onCreate,
                         std::function<void()> onDismiss, QWidget *parent = nullptr);

    // The workspace's managed coordinator by its live name; none while the workspace runs none.
    void setCoordinator(const std::optional<QString> &managedName);
    // Who hands out the cards: the managed coordinator where the workspace runs one, else the
    // team's lead.
    static QString bodyText(const std::optional<QString> &managedName);

private:
    TWText *m_body;
};
