/*
 * Passes one dialog at a time from the screen that wants it to whatever displays it. A requester
 * posts its spec with the id of its view's window; the centre keeps it under a fresh serial and
 * signals the change. The dialog then ends in one of two ways: the requester takes it back by
 * serial, or endRequest empties the slot and calls back, which clears the requester's spec.
 */
#include "ui/kit/dialog_center.h"

#include <QApplication>
#include <QEvent>

namespace {
constexpr const char *windowIdProperty = "tallowinWindowId";
}

TWDialogSpec TWDialogSpec::doneNotice(const QString &key, const QString &symbol,
                                      const QString &scope, const QString &title,
                                      const QString &body)
{
    TWDialogSpec spec;
    spec.kind = Kind::Notice;
    spec.key = key;
    spec.symbol = symbol;
    spec.scope = scope;
    spec.title = title;
    spec.body = body;
    spec.primary = {QStringLiteral("Done"), [](const QString &) {}};
    return spec;
}

const DynamicColor &dialogKindColor(TWDialogSpec::Kind kind)
{
    switch (kind) {
    case TWDialogSpec::Kind::Destructive:
        return Tokens::danger;
    case TWDialogSpec::Kind::Notice:
        return Tokens::warning;
    default:
        return Tokens::accent;
    }
}

const DynamicColor &dialogPrimaryTint(TWDialogSpec::Kind kind)
{
    return kind == TWDialogSpec::Kind::Destructive ? Tokens::danger : Tokens::accent;
}

bool dialogPrimaryTakesReturn(TWDialogSpec::Kind kind)
{
    return kind != TWDialogSpec::Kind::Destructive;
}

// An entry dialog stays when the area around it is clicked, so a stray click cannot discard typed
// text.
bool dialogBackdropDismisses(TWDialogSpec::Kind kind)
{
    return kind != TWDialogSpec::Kind::Entry;
}

QString dialogTrimmed(const QString &text)
{
    return text.trimmed();
}

void setDialogWindowId(QWidget *window, qint64 id)
{
    if (window)
        window->window()->setProperty(windowIdProperty, id);
}

std::optional<qint64> dialogWindowIdOf(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    // A window that was never given an id yields an invalid variant; testing for it keeps "no id"
    // apart from an id of 0.
    const QVariant v = widget->window()->property(windowIdProperty);
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<qint64> keyDialogWindowId()
{
    return dialogWindowIdOf(QApplication::activeWindow());
}

TWDialogCenter::TWDialogCenter(QObject *parent)
    : QObject(parent)
{ }

quint64 TWDialogCenter::post(const TWDialogSpec &spec, std::optional<qint64> windowId,
                             std::function<void()> dismiss)
{
    // Overwriting does not call the earlier poster's dismiss. If A posts as 1 and B as 2, A's
    // later takeBack(1) finds serial 2 and leaves B's dialog alone.
    const quint64 serial = m_nextSerial++;
    m_request = Request {spec, windowId, std::move(dismiss), serial};
    Q_EMIT requestChanged();
    return serial;
}

void TWDialogCenter::takeBack(quint64 serial)
{
    if (!m_request || m_request->serial != serial)
        return;
    m_request.reset();
    Q_EMIT requestChanged();
}

void TWDialogCenter::endRequest()
{
    if (!m_request)
        return;
    // Copied because the reset destroys the request. The slot is emptied before the call, so a
    // dialog posted from within dismiss is not wiped out.
    const auto dismiss = m_request->dismiss;
    m_request.reset();
    Q_EMIT requestChanged();
    dismiss();
}

TWDialogRequester::TWDialogRequester(TWDialogCenter &center, QWidget *view)
    : QObject(view)
    , m_center(center)
    , m_view(view)
{
    view->installEventFilter(this);
}

TWDialogRequester::~TWDialogRequester()
{
    if (m_shown) {
        m_shown = false;
        m_center.takeBack(m_serial);
    }
}

void TWDialogRequester::setSpec(const std::optional<TWDialogSpec> &spec)
{
    const bool wasSet = m_spec.has_value();
    m_spec = spec;
    Q_EMIT specChanged();
    // Only the change between set and empty posts or takes back; a new spec while set
    // leaves the dialog on screen as it is.
    if (wasSet != spec.has_value())
        sync();
}

bool TWDialogRequester::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show && !m_appeared) {
        m_appeared = true;
        if (m_spec && !m_shown)
            sync();
    }
    return false;
}

void TWDialogRequester::sync()
{
    if (m_spec) {
        m_shown = true;
        std::optional<qint64> windowId = dialogWindowIdOf(m_view);
        // If neither window has an id, the request goes out without one.
        if (!windowId)
            windowId = keyDialogWindowId();
        // The centre may hold this callback longer than the requester lives. Clearing the spec
        // leads back to takeBack, which finds the slot already empty.
        QPointer<TWDialogRequester> self(this);
        m_serial = m_center.post(*m_spec, windowId, [self] {
            if (self)
                self->setSpec(std::nullopt);
        });
        return;
    }
    if (m_shown) {
        m_shown = false;
        m_center.takeBack(m_serial);
    }
}
