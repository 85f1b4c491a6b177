#pragma once

#include <QUrl>
#include <QWebEnginePage>

class WebSandbox;

// A page of the sandbox's profile that shows one document at a time: it navigates only to its
// own document (fragments included) and "about", opens no windows, asks nothing (alert is
// answered at once, confirm with false, prompt with no text) and is denied every permission.
// Each load is tagged with the document's address, so a late report of a load that was given up
// is told apart from the current one. The sandbox must be available.
class SandboxPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit SandboxPage(WebSandbox &sandbox, QObject *parent = nullptr);
    ~SandboxPage() override;

    // Whether a navigation to `url` stays on `document` or "about".
    static bool allowsNavigation(const QUrl &url, const QUrl &document);

    // Stops whatever loads and loads `html`; answers the load's tag.
    QUrl loadDocument(const QString &html);
    const QUrl &document() const { return m_document; }

Q_SIGNALS:
    // A load ended, successfully or not; `tag` names the load.
    void documentLoaded(const QUrl &tag, bool ok);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    WebSandbox &m_sandbox;
    QUrl m_document;
};
