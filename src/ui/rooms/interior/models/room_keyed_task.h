#pragma once

#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// One task of an open room that runs for a key: a new key cancels the running body and raises the
// generation before the next body starts; the same key leaves it running. `cancel` ends it for
// good (the room went away). Bodies check their token after each await. Main thread.
class RoomKeyedTask
{
public:
    using Body = std::function<QCoro::Task<>(TallowinKit::CancellationToken cancellation)>;

    RoomKeyedTask() = default;
    RoomKeyedTask(const RoomKeyedTask &) = delete;
    RoomKeyedTask &operator=(const RoomKeyedTask &) = delete;
    ~RoomKeyedTask() { cancel(); }

    // Starts `body` for `key` unless it already runs for it; none stops it until the next key.
    void run(const std::optional<QString> &key, const Body &body)
    {
        if (m_started && key == m_key)
            return;
        restart(key, body);
    }
    // Starts `body` again for the key even when it runs for it already.
    void restart(const std::optional<QString> &key, const Body &body)
    {
        stop();
        m_started = true;
        m_key = key;
        ++m_generation;
        if (!key)
            return;
        m_token = TallowinKit::Cancellation::create();
        body(m_token);
    }
    void cancel()
    {
        stop();
        m_started = false;
        m_key.reset();
    }

    const std::optional<QString> &key() const { return m_key; }
    int generation() const { return m_generation; }
    bool running() const { return m_token && !m_token->isCancelled(); }

private:
    void stop()
    {
        if (m_token)
            m_token->cancel();
        m_token.reset();
    }

    std::optional<QString> m_key;
    bool m_started = false;
    int m_generation = 0;
    TallowinKit::CancellationToken m_token;
};
