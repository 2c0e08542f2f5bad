// Small pieces the admin settings page and its dialogs share.
#pragma once

#include <QString>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}

namespace adminsettings {

using Work = std::function<QCoro::Task<void>()>;

/// `work`, except that a refusal of the rota server fails with the server's detail text alone, which the
/// page shows after its own prefix ("Failed to delete: " and the detail).
Work withServerDetail(Work work);

} // namespace adminsettings
