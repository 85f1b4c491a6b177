#pragma once

#include "ui/kit/tokens.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVariantAnimation;
class TWText;

// A centred block for a page or panel with nothing to show yet: symbol, title, message, up to
// two buttons and a footnote in the danger colour.
class TWEmptyState : public QWidget
{
    Q_OBJECT
public:
    enum class Size { Hero, Embedded };

    struct Options
    {
        QString systemImage;
        QString title;
        QString message;
        // A button shows only with both its title and its action.
        std::optional<QString> actionTitle;
        std::optional<std::function<void()>> action;
        std::optional<QString> actionID;
        std::optional<QString> secondaryTitle;
        std::optional<std::function<void()>> secondaryAction;
        std::optional<QString> footnote;
        Size size = Size::Hero;
    };

    explicit TWEmptyState(const Options &options, QWidget *parent = nullptr);

    // The buttons actually drawn (nullptr when left out).
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *secondaryButton() const { return m_secondary; }
    QWidget *buttonRow() const { return m_buttonRow; }
    void setTitle(const QString &title);
    void setMessage(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The button colours follow the scheme, so they are set again when it changes.
    void styleButtons();

    TWText *m_title = nullptr;
    TWText *m_message = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_secondary = nullptr;
    QWidget *m_buttonRow = nullptr;
};

// An empty state with the warning triangle and an optional retry button.
class TWErrorState : public TWEmptyState
{
    Q_OBJECT
public:
    TWErrorState(const QString &title, const QString &message,
                 const std::optional<QString> &retryTitle,
                 std::optional<std::function<void()>> onRetry, QWidget *parent = nullptr);
};

// Three bouncing dots with an optional label, inline or pane-sized.
class TWLoader : public QWidget
{
    Q_OBJECT
public:
    enum class Scale { Inline, Pane };

    TWLoader(Scale scale, const std::optional<QString> &label = std::nullopt,
             const std::optional<DynamicColor> &tint = std::nullopt, QWidget *parent = nullptr);

    // Lift (0...1) of dot i at the loader's current time; 0 under reduce motion.
    qreal dotLift(int index) const;
    TWText *labelView() const { return m_label; }

private:
    class Dots;
    Dots *m_dots;
    TWText *m_label = nullptr;
};

// A pane loader in the accent colour filling the space it is given.
class TWLoadingState : public QWidget
{
    Q_OBJECT
public:
    explicit TWLoadingState(const QString &label, QWidget *parent = nullptr);
};
