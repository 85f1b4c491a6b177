#pragma once

#include <QString>

// What the detail pane needs of the workspace search's model until the search screen exists:
// the workspace it searches, its query, and a search at once (no debounce). Does nothing.
class SearchModeling
{
public:
    virtual ~SearchModeling() = default;
    // Another workspace resets the query, filters and results.
    virtual void setWorkspace(const QString &workspaceId) { Q_UNUSED(workspaceId) }
    virtual QString query() const { return {}; }
    virtual void setQuery(const QString &query) { Q_UNUSED(query) }
    virtual void searchNow() { }
};
