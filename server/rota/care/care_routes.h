// The care-record route families of the rota server in one owner: trainings and compliance records,
// handover notes, note types, checklists and tasks, documents and retention.
#pragma once

#include <memory>

namespace backend::rota {

class RotaServer;
class RouteTable;
class DocumentRoutes;
class NoteRoutes;
class TaskRoutes;
class TrainingRoutes;

class CareRoutes
{
public:
    explicit CareRoutes(RotaServer &server);
    ~CareRoutes();

    void addRoutes(RouteTable &routes);

private:
    std::unique_ptr<TrainingRoutes> m_training;
    std::unique_ptr<TaskRoutes> m_tasks;
    std::unique_ptr<NoteRoutes> m_notes;
    std::unique_ptr<DocumentRoutes> m_documents;
};

} // namespace backend::rota
