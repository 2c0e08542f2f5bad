// Builds the screen of each destination. Subsystems register their screens at start-up; a
// destination without a registered screen gets the "not available yet" page.
#pragma once

#include "app/ui/layout/app_screen.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

/// The dashboard-navigate call: a destination with the optional searches handed to it.
struct DashboardNavigation
{
    AppScreen screen = AppScreen::dashboard;
    std::optional<QString> employeeSearchQuery;
    std::optional<QString> clientSearchQuery;
    std::optional<QString> importantDatesClientId;
};

/// What a screen receives from the main layout: the two navigation callbacks and the pending values.
class EmployeeModel;

struct ScreenContext
{
    AppScreen screen = AppScreen::dashboard;
    QString label;
    std::function<void(AppScreen)> navigate;
    std::function<void(const DashboardNavigation &)> dashboardNavigate;
    std::optional<QString> pendingStaffSearch;          ///< for `employees`
    std::optional<QString> pendingClientSearch;         ///< for `clients`
    std::optional<QString> pendingImportantDatesClient; ///< for `importantDates`
    /// For `shiftAvailability`: this staff member's grid opens in place of the list of all staff.
    std::shared_ptr<const EmployeeModel> pendingAvailabilityEmployee;
};

class ScreenRegistry
{
public:
    /// The factory returns a new widget owned by `parent`.
    using Factory = std::function<QWidget *(const ScreenContext &context, QWidget *parent)>;

    static void registerScreen(AppScreen screen, Factory factory);
    static void unregisterScreen(AppScreen screen);
    static bool hasScreen(AppScreen screen);
    /// The registered screen, or the placeholder page with the destination's label and icon.
    static QWidget *build(const ScreenContext &context, QWidget *parent);
};
