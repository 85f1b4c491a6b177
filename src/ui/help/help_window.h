#pragma once

#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class ApplicationInfo;
class CLIReadinessStore;
class HelpCorpus;
class MarkdownContentCache;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TWText;

// A "Tallowin Help" window: the questions by section or the search results beside the page
// shown, with its reference, the program's version (the one the application info gives and
// Settings shows) and "Copy diagnostics". Links in a page that name
// another page switch the page here; every other link goes to the system's handler.
class HelpWindow final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        const HelpCorpus &corpus;
        MarkdownContentCache &markdown;
        const ApplicationInfo &info;
        const CLIReadinessStore &readiness;
        TallowinKit::Sleeper &sleeper;
    };
    enum class LinkHandling { Handled, OpenInSystem };

    static constexpr QSize defaultSize {820, 560};
    static constexpr QSize minimumContentSize {640, 420};
    static constexpr int sidebarMinimum = 200;
    static constexpr int sidebarIdeal = 240;
    static constexpr int sidebarMaximum = 300;
    static constexpr TallowinKit::Milliseconds copiedFor {2000};

    HelpWindow(Services services, std::optional<QString> initialSlug, QWidget *parent = nullptr);

    const std::optional<QString> &initialSlug() const { return m_initialSlug; }
    // The page shown and the row selected (none selected for a page no list shows).
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &slug);
    QString query() const;
    void setQuery(const QString &query);
    bool copied() const { return m_copied; }

    // The first page of the first section that has one.
    std::optional<QString> firstSlug() const;
    // A help link naming a page switches to it here; anything else is for the system.
    LinkHandling handlePageLink(const QUrl &url);
    // Puts the report for the page on the clipboard; "Copied" for two seconds.
    void copyDiagnostics(const QString &slug);

Q_SIGNALS:
    void selectionChanged();
    void copiedChanged();

private:
    QWidget *buildSidebar();
    QWidget *buildSearchRow();
    QWidget *buildPane();
    QWidget *buildFooter();
    // The rows for the query: the sections, the results or "No results".
    void refreshList();
    void refreshListSelection();
    void refreshPage();
    void setCopied(bool copied);
    QCoro::Task<> resetCopiedLater();

    Services m_services;
    std::optional<QString> m_initialSlug;
    std::optional<QString> m_selection;
    bool m_copied = false;

    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_paneStack = nullptr;
    QScrollArea *m_scroll = nullptr;
    TWText *m_question = nullptr;
    TWText *m_answer = nullptr;
    QVBoxLayout *m_pageColumn = nullptr;
    QWidget *m_body = nullptr;
    TWText *m_reference = nullptr;
    TWText *m_version = nullptr;
    QPushButton *m_copy = nullptr;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};
