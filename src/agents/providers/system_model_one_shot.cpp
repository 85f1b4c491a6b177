/*
 * Passes a question to the backend held in m_backend at the fixed temperature, and gives back
 * nothing when that backend reports itself unavailable.
 */
#include "agents/providers/system_model_one_shot.h"

SystemModelOneShot::SystemModelOneShot(std::shared_ptr<SystemModelBackend> backend)
    : m_backend(std::move(backend))
{ }

bool SystemModelOneShot::isAvailable() const
{
    return m_backend->isAvailable();
}

QCoro::Task<std::optional<QString>>
SystemModelOneShot::respond(QString instructions, QString prompt, int maximumResponseTokens)
{
    if (!m_backend->isAvailable())
        co_return std::nullopt;
    // The local copy keeps the backend alive until the answer arrives, even if this object is gone
    // by then.
    const std::shared_ptr<SystemModelBackend> backend = m_backend;
    SystemModelBackend::Question question {std::move(instructions), std::move(prompt), temperature,
                                           maximumResponseTokens};
    co_return co_await backend->respond(std::move(question));
}
