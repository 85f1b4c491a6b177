#pragma once

#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/settings/models/settings_sections.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TWSymbolView;
class TWText;

// The seven pieces every settings pane is built from, so all panes share one look. They lay
// out what they are given and keep no data, but for the disclosure's expanded flag.

// The chip that says where a pane's settings live; read aloud as "Affects <label>".
class SettingsScopeChip final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScopeChip(SettingsScope scope, QWidget *parent = nullptr);

    SettingsScope scope() const { return m_scope; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsScope m_scope;
};

// A pane's frame: the header (title, scope chip, summary, data signal) above the content, in a
// scroll view when it scrolls, pinned top-left; no padding or background of its own.
class SettingsPane final : public QWidget
{
    Q_OBJECT
public:
    // How far a scrolling pane's content stands from the scroll bar at its side.
    static constexpr int scrollBarClearance = 16;
    struct Header
    {
        QString title;
        std::optional<SettingsScope> scope;
        std::optional<QString> summary;
        std::optional<PrivacySignal> signal;
        bool scrolls = true;
    };

    explicit SettingsPane(const Header &header, QWidget *parent = nullptr);

    // Adds a child below the last one, 24 px apart.
    void addContent(QWidget *widget);
    QWidget *body() const { return m_body; }
    SettingsScopeChip *chip() const { return m_chip; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QWidget *m_body;
    QVBoxLayout *m_content;
    SettingsScopeChip *m_chip = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// A labelled run of rows with an optional footnote and help link; the danger form carries the
// warning triangle and no help link.
class SettingsGroup final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString label;
        std::optional<QString> footnote;
        // The help link's widget (none when there is no page for it).
        QWidget *footnoteHelp = nullptr;
        bool danger = false;
    };

    explicit SettingsGroup(const Options &options, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    // Rows of a group sit flush; other widgets sit 8 px apart, as in the group itself.
    QVBoxLayout *contentLayout() const { return m_rows; }
    // The footnote's text, for a footnote that follows its group's data; none without one.
    TWText *footnoteLabel() const { return m_footnote; }

private:
    QVBoxLayout *m_rows;
    TWText *m_footnote = nullptr;
};

// A danger group: a settings group flagged with the warning triangle.
SettingsGroup *makeSettingsDangerGroup(const QString &label, const std::optional<QString> &footnote,
                                       QWidget *parent = nullptr);

// One setting: its title and description on the left, the control at its natural size on the
// right, a hairline above when `showsDivider`.
class SettingsRow : public QWidget
{
    Q_OBJECT
public:
    SettingsRow(const QString &title, const std::optional<QString> &description, bool showsDivider,
                QWidget *control, QWidget *parent = nullptr);

    void setDescription(const QString &description);
    void setShowsDivider(bool shows);
    TWText *titleLabel() const { return m_title; }
    TWText *descriptionLabel() const { return m_description; }
    QWidget *control() const { return m_control; }

private:
    QWidget *m_divider;
    TWText *m_title;
    TWText *m_description;
    QWidget *m_control;
};

// A read-only value as a row: selectable, in the secondary colour, monospaced when asked.
class SettingsValueRow final : public SettingsRow
{
    Q_OBJECT
public:
    SettingsValueRow(const QString &title, const std::optional<QString> &description,
                     const QString &value, bool monospaced, bool showsDivider,
                     QWidget *parent = nullptr);

    void setValue(const QString &value);
    QLabel *valueLabel() const;
};

// A row that opens to show more settings. The content is built on each opening and removed on
// closing; the flag starts from `startsExpanded` and is never stored.
class SettingsDisclosure final : public QWidget
{
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget *(QWidget *parent)>;

    SettingsDisclosure(const QString &title, const std::optional<QString> &description,
                       bool startsExpanded, ContentBuilder content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_content != nullptr; }
    QAbstractButton *toggle() const { return m_toggle; }
    QWidget *content() const { return m_content; }

private:
    void setExpanded(bool expanded);

    ContentBuilder m_builder;
    QAbstractButton *m_toggle;
    TWSymbolView *m_chevron;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

// A switch-style toggle with no label of its own (the row's title labels it).
class SettingsSwitch final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A hairline in the kit's hairline colour.
QWidget *makeSettingsDivider(QWidget *parent);
// Wrapping text in a type and colour.
TWText *makeSettingsText(const QString &text, const TypeToken &type, const DynamicColor &color,
                         QWidget *parent);
// A pushbutton tinted with a kit colour (destructive and prominent actions), in the kit's looks: a
// prominent one filled with it, another bordered with its label in it (borderless when flat),
// readable either way.
void tintSettingsButton(QAbstractButton *button, const DynamicColor &tint, bool prominent);
