#include "community_store.h"

#include "api/api_client.h"

CommunityStore::CommunityStore(APIClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

QCoro::Task<> CommunityStore::load(QString sort)
{
    Q_UNUSED(sort)
    co_return;
}

QCoro::Task<bool> CommunityStore::setHandle(QString handle)
{
    Q_UNUSED(handle)
    co_return false;
}

QCoro::Task<> CommunityStore::toggleLike(Card card)
{
    Q_UNUSED(card)
    co_return;
}

QCoro::Task<bool> CommunityStore::publish(AgentRecipe persona)
{
    Q_UNUSED(persona)
    co_return false;
}

void CommunityStore::recordAdoption(const Card &card)
{
    Q_UNUSED(card)
}

AgentRecipe CommunityStore::adoptedCopy(const AgentRecipe &persona, const QList<AgentRecipe> &)
{
    return persona;
}

void CommunityStore::setError(const QString &text)
{
    m_error = text;
}
