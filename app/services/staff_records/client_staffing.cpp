/*
 * Builds the field maps for shift staffing and breaks and hands them to FirestoreService; the two
 * builders do no I/O, so their maps can be checked without a store.
 */
#include "app/services/staff_records/client_staffing.h"

#include "app/models/doc_value.h"
#include "app/services/firestore_service/firestore_service.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace clientstaffing {

DocMap clientFields(const ClientAssignmentWrite &write)
{
    DocMap requirements;
    for (auto it = write.requirements.cbegin(); it != write.requirements.cend(); ++it)
        requirements.set(it.key(), DocValue(it.value()));
    // The requirements key is written even when the map is empty.
    return DocMap{{u"shift_staffing_requirements"_s, DocValue(std::move(requirements))},
                  {u"staff_required_am"_s, DocValue(0)},
                  {u"staff_required_pm"_s, DocValue(0)}};
}

DocMap breakFields(const QString &patternId, std::optional<int> minutes)
{
    const bool remove = !minutes || *minutes <= 0;
    DocMap entry;
    // The delete marker sits inside the nested map, so it names one pattern's entry rather than
    // the whole shiftPatternBreakMinutes field: 30 stores the number, 0 stores the marker.
    entry.set(patternId, remove ? DocValue::deleteField() : DocValue(*minutes));
    DocMap fields;
    fields.set(u"shiftPatternBreakMinutes"_s, DocValue(std::move(entry)));
    return fields;
}

QCoro::Task<void> writeClient(ClientAssignmentWrite write)
{
    co_await FirestoreService::instance().updateServiceUserFields(write.clientId, clientFields(write));
}

QCoro::Task<void> writeBreak(QString patternId, std::optional<int> minutes)
{
    co_await FirestoreService::instance().updateOrganizationFields(breakFields(patternId, minutes));
}

} // namespace clientstaffing
