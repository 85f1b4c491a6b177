#pragma once

#include "ui/kit/tokens.h"
#include "ui/usage/models/usage_page_rules.h"

#include <QWidget>

class ContextFuelGauge;
class QVBoxLayout;
class ShimmerClock;
class TWText;

// A rounded card's ground: the fill (at an opacity) and a 1 px outline, solid or dashed.
class UsageCardFrame : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        qreal radius = 12;
        qreal fillOpacity = 1;
        bool dashed = false;
    };
    explicit UsageCardFrame(Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

// One provider's card: its name and number of agents, the headline window (label, share used
// in its status colour, gauge, when it refills) and the agent's other windows, the checking row or
// the provider's note, and its agents with their models. Built once; `setGroup` updates it in
// place.
class ProviderCard final : public UsageCardFrame
{
    Q_OBJECT
public:
    ProviderCard(const QString &provider, QWidget *parent = nullptr);

    void setGroup(const UsagePage::ProviderGroup &group, const UsagePage::CardReading &reading);

    const QString &provider() const { return m_provider; }
    const UsagePage::CardReading &reading() const { return m_reading; }
    TWText *countView() const { return m_count; }
    TWText *percentView() const { return m_percent; }
    TWText *refillsView() const { return m_refills; }
    TWText *refillsInView() const { return m_refillsIn; }
    // The agent's other windows, a line each, under the headline one.
    TWText *otherWindowsView() const { return m_others; }
    QWidget *checkingRow() const { return m_checking; }
    TWText *noteView() const { return m_note; }
    ContextFuelGauge *gauge() const { return m_gauge; }
    // Each agent row's name and model, as shown.
    QStringList agentLines() const;

private:
    QWidget *buildWindowBlock();
    QWidget *buildCheckingRow();
    void setAgents(const QList<DiscussionAgent> &agents);

    QString m_provider;
    UsagePage::CardReading m_reading;
    QList<DiscussionAgent> m_agents;
    TWText *m_count;
    QWidget *m_window = nullptr;
    TWText *m_label = nullptr;
    TWText *m_percent = nullptr;
    ContextFuelGauge *m_gauge = nullptr;
    TWText *m_refills = nullptr;
    TWText *m_refillsIn = nullptr;
    TWText *m_others = nullptr;
    QWidget *m_checking = nullptr;
    TWText *m_note = nullptr;
    QWidget *m_agentRows = nullptr;
    QVBoxLayout *m_agentList = nullptr;
};

// The empty page's stand-in for a provider's card, with the shape of a real one: label and
// percentage, bar, refill line, drawn as placeholders inside a dashed outline.
class PlaceholderProviderCard final : public UsageCardFrame
{
    Q_OBJECT
public:
    PlaceholderProviderCard(const QString &provider, ShimmerClock &shimmer,
                            QWidget *parent = nullptr);
};
