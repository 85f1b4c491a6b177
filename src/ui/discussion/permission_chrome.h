#pragma once

#include "ui/kit/tokens.h"

#include <QLabel>
#include <QWidget>

#include <optional>

class QPushButton;

// The rounded panel permission views sit on: the surface colour, an optional hairline border.
class PermissionPanel final : public QWidget
{
    Q_OBJECT
public:
    PermissionPanel(qreal radius, bool bordered, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    bool m_bordered;
};

// An agent's name (or a count of agents) in a thin capsule outline, small and muted.
class PermissionAgentChip final : public QLabel
{
    Q_OBJECT
public:
    PermissionAgentChip(const QString &text, int horizontalInset, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();
    bool m_applying = false;
};

// A decision button whose title gives way to the kit's inline spinner while its decision is
// being sent. Its object name is "permission.<request>.<decision>", both slugged.
class PermissionDecisionButton final : public QWidget
{
    Q_OBJECT
public:
    PermissionDecisionButton(const QString &title, const QString &requestId,
                             const QString &decision, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }
    const QString &decision() const { return m_decision; }
    void setSending(bool sending);
    // The title's colour; a filled button also takes `fill` behind it.
    void setTint(const QColor &title, const std::optional<QColor> &fill = std::nullopt);

private:
    QString m_decision;
    QPushButton *m_button;
    QLabel *m_title;
    QWidget *m_spinner;
};

// The warning-coloured "exclamationmark.shield" header symbol and the "chevron" fold marks.
QWidget *permissionSymbol(const QString &name, int side, const DynamicColor &color,
                          QWidget *parent);
