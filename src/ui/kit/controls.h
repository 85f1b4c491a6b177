#pragma once

#include "foundation/hook.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;
class TWSymbolView;

// A row of equal-width segments over any value; exactly the segment whose value equals the
// selection is selected (none when no segment has it).
class TWSegmentedControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    struct Segment
    {
        QVariant value;
        QString label;
    };

    TWSegmentedControl(const QList<Segment> &segments, const QVariant &selection,
                       const QString &accessibilityName, QWidget *parent = nullptr);

    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);
    QAbstractButton *segmentButton(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QVariant &value);
    // Every press, also of the selected segment.
    void segmentPressed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_buttons;
    QList<Segment> m_segments;
    QVariant m_selection;
};

// A bar of pill tabs keyed by string, with optional counts; keeps its ideal width, one line of
// tabs, while there is room, and wraps them onto more lines where it is squeezed.
class TWPillTabs : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    struct Item
    {
        QString key;
        QString label;
        std::optional<int> count;
    };

    // `twID` names each tab's object from its key (none named by default).
    TWPillTabs(const QList<Item> &items, const QString &selection, const QString &accessibilityName,
               Hook<QString(const QString &)> twID, QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    void setSelection(const QString &key);
    QAbstractButton *tab(int index) const;

    // "Label" or "Label, 3".
    static QString spokenLabel(const Item &item);

Q_SIGNALS:
    void selectionChanged(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_tabs;
    QString m_selection;
};

// An outlined chip that shows whether a filter is on; the owner changes `selected`.
class FilterChip : public QAbstractButton
{
    Q_OBJECT
public:
    FilterChip(const QString &label, bool selected, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { } // the owner decides
};

// A rounded search box bound to a query; every edit is written straight through.
class TWSearchField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
public:
    TWSearchField(const QString &placeholder, bool inSidebar, QWidget *parent = nullptr);

    QString query() const;
    void setQuery(const QString &query);
    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void queryChanged(const QString &query);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    QLineEdit *m_field;
    TWSymbolView *m_symbol;
    bool m_inSidebar;
};

// A plus that grows into an accent pill reading "New Room" while the pointer is over it.
class TWNewRoomButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TWNewRoomButton(QWidget *parent = nullptr);

    bool hovering() const { return m_hovering; }
    // For screenshots and tests: the look with the pointer over it.
    void setHovering(bool hovering);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovering = false;
    qreal m_progress = 0; // 0 bare plus ... 1 full pill
    QVariantAnimation *m_animation;
};

// A push button's style sheet in resolved colours: the fill, its text and its border, paler
// while disabled (set again when the scheme changes).
QString kitButtonStyle(const QColor &fill, const QColor &text, const QColor &border);

// The kit's push button looks over a tint: filled with it under a white label, bordered (the
// tint's label on the raised card colour inside a hairline) or borderless (the tint's label
// alone, on a card). Their colours keep the label readable in both schemes: a label stands
// 4.5:1 from what it is drawn on, white on a fill 3:1 (as on the accent), the tint moved darker or
// lighter only as far as that takes.
enum class KitButtonLook { Filled, Bordered, Borderless };
struct KitButtonColors
{
    QColor fill;
    QColor label;
    QColor border;
};
KitButtonColors kitButtonColors(KitButtonLook look, const DynamicColor &tint, ColorScheme scheme);
QString kitButtonStyle(KitButtonLook look, const DynamicColor &tint, ColorScheme scheme);

// The first `n` user-perceived characters of `value` when it has more, else nothing.
std::optional<QString> limitText(const QString &value, int n);
// Keeps a field's text to `n` user-perceived characters as it is edited.
void limitText(QLineEdit *field, int n);
void limitText(QPlainTextEdit *field, int n);
