#pragma once

#include "discussion/conversation_message.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "ui/discussion/models/scope_views_model.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class TWSymbolView;
class TWText;

// The banner over a conversation that says where a message written now is posted, who
// coordinates there and, when posting there behaves unexpectedly, a caution. It offers the
// templates and decisions actions its host gives it. The caution comes and goes with the draft,
// so it is changed in place.
class ScopeLensBanner final : public QWidget
{
    Q_OBJECT
public:
    // Each action none: its button is not shown.
    ScopeLensBanner(QString scopeName, std::optional<DiscussionAgent> coordinator,
                    std::optional<QString> warning,
                    std::optional<std::function<void()>> onApplyTemplate,
                    std::optional<std::function<void()>> onShowDecisions,
                    QWidget *parent = nullptr);

    QPushButton *applyTemplateButton() const { return m_apply; }
    QPushButton *decisionsButton() const { return m_decisions; }
    // Shows the caution, or none.
    void setWarning(const std::optional<QString> &warning);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_scopeName;
    std::optional<DiscussionAgent> m_coordinator;
    bool m_warned = false;
    TWSymbolView *m_icon;
    TWText *m_caution;
    QPushButton *m_apply = nullptr;
    QPushButton *m_decisions = nullptr;
};

// A small panel telling where one message belongs and warning when a reply sits in another
// scope than its thread's root.
class ThreadScopeInspector final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;

    ThreadScopeInspector(DiscussionMessage message, std::optional<QString> parentScopeId,
                         bool parentFound, std::optional<QString> currentScopeId,
                         QString currentScopeName, std::function<void()> onClose,
                         QWidget *parent = nullptr);

    const ThreadScopeFacts &facts() const { return m_facts; }
    QWidget *mismatchBox() const { return m_mismatch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThreadScopeFacts m_facts;
    QWidget *m_mismatch = nullptr;
};
