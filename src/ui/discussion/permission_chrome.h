#pragma once

#include "foundation/hook.h"
#include "ui/discussion/models/permission_request_models.h"
#include "ui/kit/tokens.h"

#include <QCoroTask>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <functional>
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

// The decision half both permission views share: the optional reason entry and the decision
// buttons, built here and placed by the view. "Deny" asks twice (its first press opens the reason
// entry); one decision goes at a time with the reason typed so far, and while it is on its way
// every button waits and the pressed one spins. The view shows the state in its own refresh.
class PermissionDecisions
{
public:
    PermissionDecisions(QString requestId, Required<void()> refresh);

    // "permission.<request>.reason", hidden until "Deny" is first pressed.
    QTextEdit *makeReasonField(int height, QWidget *parent);
    PermissionDecisionButton *makeButton(const QString &title, const QString &decision,
                                         QWidget *parent);

    QTextEdit *reasonField() const { return m_reasonField; }
    QPushButton *button(const QString &decision) const;
    // The decision being sent, none while idle.
    const std::optional<QString> &sending() const { return m_sending; }
    bool showsReason() const { return m_showReason; }
    // Whether the last decision sent was not recorded; cleared as the next one goes.
    bool failed() const { return m_failed; }
    void setFailed(bool failed) { m_failed = failed; }

    // "Deny"'s first press opens the reason entry and sends nothing: true when this one did.
    bool openReasonFirst();
    // Every button waits while a decision is on its way; the one pressed spins.
    void showSending() const;

    // Sends `decision` with the reason typed so far, whichever the decision; the handler's answer,
    // or none when `view`, which holds this, has gone meanwhile.
    template<typename Answer>
    QCoro::Task<std::optional<Answer>>
    send(QWidget *view, QString decision,
         std::function<QCoro::Task<Answer>(QString, std::optional<QString>)> decide)
    {
        m_sending = decision;
        m_failed = false;
        m_refresh();
        const std::optional<QString> reason = permissionReason(m_reasonField->toPlainText());
        QPointer<QWidget> self = view;
        QCoro::Task<Answer> deciding = decide(decision, reason);
        Answer answer = co_await std::move(deciding);
        if (!self)
            co_return std::nullopt;
        m_sending.reset();
        co_return answer;
    }

private:
    QString m_requestId;
    Required<void()> m_refresh;
    std::optional<QString> m_sending;
    bool m_showReason = false;
    bool m_failed = false;
    QTextEdit *m_reasonField = nullptr;
    QList<PermissionDecisionButton *> m_buttons;
};

// The warning-coloured "exclamationmark.shield" header symbol and the "chevron" fold marks.
QWidget *permissionSymbol(const QString &name, int side, const DynamicColor &color,
                          QWidget *parent);
