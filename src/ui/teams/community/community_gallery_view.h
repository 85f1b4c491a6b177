#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class APIClient;
class CommunityStore;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RecipeStore;
class TWText;

namespace CommunityGallery {
class CardGrid;
class CardView;
class SheetButton;
class SubmissionRow;
} // namespace CommunityGallery

// The "Community" sheet: the public handle and its picker, the user's submissions with their
// review status, and the gallery to like and adopt from. Each presentation owns a fresh store and
// loads the trending gallery when first shown. Community texts are shown as plain text.
class CommunityGalleryView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 560;

    // `recipes` receives adopted copies; both must outlive the sheet.
    CommunityGalleryView(APIClient &api, RecipeStore &recipes, QWidget *parent = nullptr);
    ~CommunityGalleryView() override;

    // A new gallery as a window-modal sheet over `window`, shown at once and deleted when it
    // closes.
    static CommunityGalleryView *present(APIClient &api, RecipeStore &recipes, QWidget *window);

    // The label of a review status: "In review", "Published", "Rejected", or the value
    // capitalised.
    static QString statusLabel(const QString &status);

    CommunityStore &store() const { return *m_store; }
    // Cards adopted while this sheet is open.
    const QSet<QString> &adopted() const { return m_adopted; }
    // Makes the card the person's own: the copy enters the library, the server hears of it.
    void adopt(const QString &cardId);

    QLineEdit *handleField() const { return m_handleField; }
    QPushButton *saveButton() const;
    QPushButton *cancelButton() const;
    QPushButton *changeButton() const;
    QPushButton *doneButton() const;
    TWText *handleText() const { return m_handleText; }
    // Why the last "Save" was refused; hidden until one is.
    TWText *handleError() const { return m_handleError; }
    TWText *browseNote() const { return m_browseNote; }
    QWidget *submissionsSection() const { return m_submissions; }
    const QList<CommunityGallery::CardView *> &cards() const;
    const QList<CommunityGallery::SubmissionRow *> &submissionRows() const { return m_rows; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    void refresh();
    void refreshHandle();
    void refreshSubmissions();
    void refreshGallery();
    void saveHandle();
    void restyleField();

    APIClient &m_api;
    RecipeStore &m_recipes;
    std::unique_ptr<CommunityStore> m_store;
    QString m_handleDraft;
    bool m_editingHandle = false;
    bool m_handleRefused = false;
    QSet<QString> m_adopted;
    bool m_loadStarted = false;

    QWidget *m_displayForm = nullptr;
    TWText *m_handleText = nullptr;
    CommunityGallery::SheetButton *m_change = nullptr;
    QWidget *m_pickerForm = nullptr;
    QLineEdit *m_handleField = nullptr;
    CommunityGallery::SheetButton *m_save = nullptr;
    CommunityGallery::SheetButton *m_cancel = nullptr;
    TWText *m_handleError = nullptr;
    CommunityGallery::SheetButton *m_done = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_submissions = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<CommunityGallery::SubmissionRow *> m_rows;
    TWText *m_browseNote = nullptr;
    CommunityGallery::CardGrid *m_grid = nullptr;
};
