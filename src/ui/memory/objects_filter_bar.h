#pragma once

#include "tallowin_kit/clock.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class ObjectsViewModel;
class QLineEdit;
class QMenu;
class QPushButton;

// A chip that opens its pull-down menu under itself: the value when one is chosen, else the
// caption, and a chevron.
class FilterMenuChip final : public QAbstractButton
{
    Q_OBJECT
public:
    FilterMenuChip(const QString &caption, QMenu *menu, QWidget *parent = nullptr);

    void setValue(const std::optional<QString> &value);
    // What the chip reads: the value, else the caption.
    QString shownText() const;
    QMenu *menu() const { return m_menu; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    std::optional<QString> m_value;
    QMenu *m_menu;
};

// The row between the objects page's header and its list: the type and date menus, the author
// field and "Clear" while any filter is set. It edits the browser's filters and nothing else;
// the chosen date window and the author text as typed are its own. The date windows are cut
// from the clock's now when chosen.
class ObjectsFilterBar final : public QWidget
{
    Q_OBJECT
public:
    enum class DateWindow { Any, Day, Week, Month };

    ObjectsFilterBar(ObjectsViewModel &model, const TallowinKit::Clock &clock,
                     QWidget *parent = nullptr);

    // "Any time", "Past 24h", "Past week", "Past 30 days".
    static QString label(DateWindow window);
    static std::optional<DateWindow> dateWindowFromLabel(const QString &label);
    // The cut-off a window writes, taken at `now`; none for any time.
    static std::optional<QDateTime> cutOff(DateWindow window, const QDateTime &now);

    FilterMenuChip *typeChip() const { return m_type; }
    FilterMenuChip *dateChip() const { return m_date; }
    QLineEdit *authorField() const { return m_author; }
    QPushButton *clearButton() const { return m_clear; }
    DateWindow dateWindow() const { return m_dateWindow; }

private:
    QMenu *buildTypeMenu();
    QMenu *buildDateMenu();
    void chooseDate(DateWindow window);
    void submitAuthor();
    void clearAll();
    void refresh();

    ObjectsViewModel &m_model;
    const TallowinKit::Clock &m_clock;
    DateWindow m_dateWindow = DateWindow::Any;
    FilterMenuChip *m_type;
    FilterMenuChip *m_date;
    QLineEdit *m_author;
    QPushButton *m_clear;
};
