/*
 * Picks the core on each call, so client() follows the same choice.
 */
#include "app/services/rota_api/rota_api_subsystem.h"

#include "app/services/rota_api/rota_api_service.h"

RotaApiService &RotaApiSubsystem::core() const
{
    return m_core ? *m_core : RotaApiService::instance();
}

RotaApiClient &RotaApiSubsystem::client() const
{
    return core().client();
}
