#pragma once

#include "ui/kit/dialog_spec.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

// The id the application gives each top-level window, kept on the window itself.
void setDialogWindowId(QWidget *window, qint64 id);
std::optional<qint64> dialogWindowIdOf(const QWidget *widget);
// The key window's id (QApplication::activeWindow()), if it has one.
std::optional<qint64> keyDialogWindowId();

// The one slot for the dialog on screen in any window. A post always overwrites; a take-back
// empties the slot only when it still holds that poster's request, so a screen taking its
// dialog back never closes the one another window has posted since. The composition root
// makes one.
class TWDialogCenter : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        TWDialogSpec spec;
        std::optional<qint64> windowId;
        // Tells the poster its dialog has ended.
        // Optional: a listener; a poster that keeps no state about its dialog gives none.
        Hook<void()> dismiss;
        quint64 serial = 0;
    };

    explicit TWDialogCenter(QObject *parent = nullptr);

    const std::optional<Request> &request() const { return m_request; }
    bool hasRequest() const { return m_request.has_value(); }

    // Returns the serial that identifies this post for takeBack().
    quint64 post(const TWDialogSpec &spec, std::optional<qint64> windowId,
                 std::function<void()> dismiss);
    void takeBack(quint64 serial);
    // The user ended the dialog: empty the slot, then tell its poster.
    void endRequest();

Q_SIGNALS:
    void requestChanged();

private:
    std::optional<Request> m_request;
    quint64 m_nextSerial = 1;
};

// A screen's link to the dialog centre, bound to its optional spec: setting a spec posts it
// addressed to the view's window, emptying it takes it back, and the end of the dialog
// empties it.
class TWDialogRequester : public QObject
{
    Q_OBJECT
public:
    TWDialogRequester(TWDialogCenter &center, QWidget *view);
    ~TWDialogRequester() override;

    const std::optional<TWDialogSpec> &spec() const { return m_spec; }
    void setSpec(const std::optional<TWDialogSpec> &spec);
    bool shown() const { return m_shown; }

Q_SIGNALS:
    void specChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    TWDialogCenter &m_center;
    QPointer<QWidget> m_view;
    std::optional<TWDialogSpec> m_spec;
    bool m_shown = false;
    bool m_appeared = false;
    quint64 m_serial = 0;
};
