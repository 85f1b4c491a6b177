#pragma once

#include "auth_sheet_controller.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TWLoader;
class TWText;

// The sign-in sheet: a window-modal dialog, 420 wide and at least 500 high, in which a
// signed-out user signs in or creates an account through the hosted-authentication client. It
// draws its controller's state and hands every control to the controller's operations; the
// controls carry the "auth.*" names. It closes itself once the controller finishes.
class TallowinAuthSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;
    static constexpr int minimumSheetHeight = 500;
    static constexpr int contentWidth = 320;

    TallowinAuthSheet(HostedAuthClient &client, TallowinKit::Sleeper &sleeper,
                      const QString &websiteHost, std::function<void()> onComplete,
                      QWidget *parent = nullptr);
    ~TallowinAuthSheet() override;

    AuthSheetController &controller() { return *m_controller; }

    // The controls, for the presenter's tests and screenshots.
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *codeField() const { return m_code; }
    QCheckBox *termsCheckBox() const { return m_terms; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *switchLink() const { return m_switchLink; }
    QToolButton *closeButton() const { return m_close; }
    QList<QPushButton *> socialButtons() const;
    QLabel *errorLine() const;
    QLabel *titleLabel() const;
    QLabel *subtitleLabel() const;

    // The application's logo, `side` points square.
    static QPixmap appLogo(int side, qreal devicePixelRatio);

    // "prefix" + "Terms of Use" + " and " + "Privacy Policy" + ".", the two links to the
    // website's pages (the host escaped).
    static QString legalText(const QString &prefix, const QUrl &terms, const QUrl &privacy);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBrand();
    QWidget *buildLoading();
    QWidget *buildForm();
    QWidget *buildFooter();
    QWidget *buildSocialSection();
    void rebuildSocialButtons();
    void render();
    void fitHeight();
    void applyStyle();
    void styleField(QLineEdit *field, AuthSheet::Field focusValue);
    void fieldReturned(AuthSheet::Field field);

    AuthSheetController *m_controller;
    bool m_prepared = false;
    std::optional<AuthSheet::Field> m_appliedFocus;
    QList<HostedAuth::SocialProvider> m_shownProviders;

    QToolButton *m_close = nullptr;
    TWText *m_title = nullptr;
    TWText *m_subtitle = nullptr;
    QStackedWidget *m_stepContent = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_social = nullptr;
    QWidget *m_socialButtonBox = nullptr;
    QHash<QPushButton *, QString> m_socialKeys;
    QHash<QPushButton *, TWLoader *> m_socialSpinners;
    QLabel *m_notice = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_code = nullptr;
    QWidget *m_termsRow = nullptr;
    QCheckBox *m_terms = nullptr;
    QLabel *m_termsText = nullptr;
    QWidget *m_errorRow = nullptr;
    TWText *m_error = nullptr;
    QPushButton *m_primary = nullptr;
    TWLoader *m_primarySpinner = nullptr;
    QLabel *m_primaryTitle = nullptr;
    QPushButton *m_back = nullptr;
    QWidget *m_switchRow = nullptr;
    TWText *m_switchPrompt = nullptr;
    QPushButton *m_switchLink = nullptr;
    QList<QWidget *> m_dividerLines;
    TWText *m_dividerText = nullptr;
};
