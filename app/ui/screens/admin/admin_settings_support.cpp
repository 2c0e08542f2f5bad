#include "app/ui/screens/admin/admin_settings_support.h"

#include "app/services/rota_api/rota_api_exceptions.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace adminsettings {

namespace {

QCoro::Task<void> adminServerDetail(Work work)
{
    try {
        co_await work();
    } catch (const RotaApiException &e) {
        throw std::runtime_error(e.detail().toStdString());
    }
}

} // namespace

Work withServerDetail(Work work)
{
    return [work = std::move(work)] { return adminServerDetail(work); };
}

} // namespace adminsettings
