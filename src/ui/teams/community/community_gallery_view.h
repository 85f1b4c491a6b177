#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>

class APIClient;
class CommunityStore;
class RecipeStore;

// The "Community" sheet: the public handle and its picker, the user's submissions with their
// review status, and the gallery to like and adopt from. Each presentation owns a fresh store and
// loads the trending gallery when first shown. Community texts are shown as plain text.
class CommunityGalleryView final : public QDialog
{
    Q_OBJECT
public:
    // `recipes` receives adopted copies; both must outlive the sheet.
    CommunityGalleryView(APIClient &api, RecipeStore &recipes, QWidget *parent = nullptr);
    ~CommunityGalleryView() override;

    // A new gallery as a window-modal sheet over `window`, shown at once and deleted when it
    // closes.
    static CommunityGalleryView *present(APIClient &api, RecipeStore &recipes, QWidget *window);

    // The label and pill tone name of a review status: "In review", "Published", "Rejected", or
    // the value capitalised.
    static QString statusLabel(const QString &status);

    CommunityStore &store() const { return *m_store; }
    // Cards adopted while this sheet is open.
    const QSet<QString> &adopted() const { return m_adopted; }

private:
    APIClient &m_api;
    RecipeStore &m_recipes;
    std::unique_ptr<CommunityStore> m_store;
    QSet<QString> m_adopted;
};
