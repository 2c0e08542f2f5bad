/*
 * Creates the four care route families on one server reference and hands each the same route
 * table. The families are owned here, and DocumentRoutes adds handlers that capture its pointer,
 * so this object must outlive the use of that table.
 */
#include "server/rota/care/care_routes.h"

#include "server/rota/care/document_routes.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/care/task_routes.h"
#include "server/rota/compliance/training_routes.h"

namespace backend::rota {

CareRoutes::CareRoutes(RotaServer &server)
    : m_training(std::make_unique<TrainingRoutes>(server))
    , m_tasks(std::make_unique<TaskRoutes>(server))
    , m_notes(std::make_unique<NoteRoutes>(server))
    , m_documents(std::make_unique<DocumentRoutes>(server))
{
}

CareRoutes::~CareRoutes() = default;

void CareRoutes::addRoutes(RouteTable &routes)
{
    m_training->addRoutes(routes);
    m_tasks->addRoutes(routes);
    m_notes->addRoutes(routes);
    m_documents->addRoutes(routes);
}

} // namespace backend::rota
