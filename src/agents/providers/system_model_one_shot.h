#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The operating system's own on-device language model. This computer's system offers none:
// this base is never available and answers nothing.
class SystemModelBackend
{
public:
    struct Question
    {
        QString instructions; // the session's instructions
        QString prompt; // its one user turn
        double temperature = 0;
        int maximumResponseTokens = 0;
    };
    virtual ~SystemModelBackend() = default;
    virtual bool isAvailable() const { return false; }
    // One answer in a fresh session of its own; none when the request fails (a refusal, a
    // cancel).
    virtual QCoro::Task<std::optional<QString>> respond(Question question)
    {
        Q_UNUSED(question)
        co_return std::nullopt;
    }
};

// One question to the system model, answered as text at temperature 0.2 within the caller's
// token limit, with a fresh session each time and the availability read again on every call.
// Here it reports no model and answers nothing, and no other provider stands in (what callers
// send may hold terminal text that must not leave this computer).
class SystemModelOneShot
{
public:
    static constexpr double temperature = 0.2;

    explicit SystemModelOneShot(std::shared_ptr<SystemModelBackend> backend
                                = std::make_shared<SystemModelBackend>());
    virtual ~SystemModelOneShot() = default;

    // Whether the model can be used now.
    virtual bool isAvailable() const;
    // The answer unchanged, or none when the model cannot be used or the request fails. Never
    // throws.
    virtual QCoro::Task<std::optional<QString>> respond(QString instructions, QString prompt,
                                                        int maximumResponseTokens);

private:
    std::shared_ptr<SystemModelBackend> m_backend;
};
