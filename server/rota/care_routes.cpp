/*
 * Passes addRoutes on to the TrainingRoutes it owns, so that object fills the route table.
 */
#include "server/rota/care_routes.h"

#include "server/rota/training_routes.h"

namespace backend::rota {

CareRoutes::CareRoutes(RotaServer &server) : m_training(std::make_unique<TrainingRoutes>(server)) {}

CareRoutes::~CareRoutes() = default;

void CareRoutes::addRoutes(RouteTable &routes)
{
    m_training->addRoutes(routes);
}

} // namespace backend::rota
