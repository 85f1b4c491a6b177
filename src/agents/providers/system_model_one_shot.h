#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// One question to the operating system's own on-device language model, answered as text at
// temperature 0.2 within the caller's token limit, with a fresh session each time. This
// computer's system offers no such model: it reports none and answers nothing, and no other
// provider stands in (what callers send may hold terminal text that must not leave it).
class SystemModelOneShot
{
public:
    virtual ~SystemModelOneShot() = default;
    static constexpr double temperature = 0.2;

    // Whether the model can be used now; read again on every call.
    virtual bool isAvailable() const { return false; }
    // The answer as the model gave it, or none when the model cannot be used or the request
    // fails. Never throws.
    virtual QCoro::Task<std::optional<QString>> respond(QString instructions, QString prompt,
                                                        int maximumResponseTokens)
    {
        Q_UNUSED(instructions)
        Q_UNUSED(prompt)
        Q_UNUSED(maximumResponseTokens)
        co_return std::nullopt;
    }
};
