#pragma once

#include "teams/bench/bench_row_facts.h"

#include <QWidget>

class QMenu;
class QToolButton;

// The add control at the end of a bench row: a plus that adds (or re-casts onto the one other
// ready tool and adds), or a warning menu of the ways to make the persona runnable. Built once;
// `setFacts` reshapes it.
class BenchAddControl final : public QWidget
{
    Q_OBJECT
public:
    BenchAddControl(const QString &teamId, const BenchRowFacts &facts, QWidget *parent = nullptr);

    void setFacts(const BenchRowFacts &facts);
    const BenchRowFacts &facts() const { return m_facts; }
    QToolButton *button() const { return m_button; }
    // The warning menu (empty while the control is a plus).
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void addRequested(const AgentRecipe &persona);
    void recastAndAddRequested(const QString &kind, const AgentRecipe &persona);
    void setUpRequested(const QString &kind);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_teamId;
    BenchRowFacts m_facts;
    BenchAddChoice m_choice;
    QToolButton *m_button;
    QMenu *m_menu;
};
