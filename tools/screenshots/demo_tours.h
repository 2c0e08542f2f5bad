// The ways the screenshot writers go through the demo organisation's screens, shared with the demo walk
// (tools/demo_org/walk): each tour opens a screen, its pages and dialogs in turn and stops at every place a
// picture is taken. The writers grab the picture there; the walk reads what a person would read there.
//
// A tour needs the demo session (screenshot_support.h) up; it fails the running test with a gtest assertion
// when a screen it expects does not come.
#pragma once

#include "app/models/employee_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class MainLayout;
class QWidget;

namespace screenshots {

struct TourStop
{
    QString name;             ///< the picture's file name without the theme suffix ("leave_add_dialog")
    QWidget *shown = nullptr; ///< what is grabbed: the window (with its dialogs when `withDialogs`) or a dialog
    bool withDialogs = false; ///< grab the screen area, so dialogs open over `shown` are in the picture
};
using TourVisit = std::function<void(const TourStop &)>;

/// A visit that saves each stop's picture into outputDir() with `suffix`.
TourVisit pictureVisit(const QString &suffix);

/// The rota with its staff sidebar and conflict panel, a filled slot's candidate picker, the priorities
/// and the custom rota view.
void rotaActionsTour(MainLayout &layout, const TourVisit &visit);
/// The staff register (also filtered), the employee dialog for a new person (address suggestions when a
/// places service answers, holidays) and for an existing one (app access, link code), the staff list picker.
void employeesTour(MainLayout &layout, const TourVisit &visit);
/// A few leave requests, dual holiday pay, a saved calculation and a statutory record for an active staff
/// member, made once per process through the rota server; the person they are for (none without staff).
std::optional<EmployeeModel> leaveTourPerson();
/// The leave list, the leave manager (in the window and as a page), adding and reviewing leave, leave
/// records over the manager, the conflict dialog, the holiday pay record and its correction, Leave Records.
void leaveTour(MainLayout &layout, const EmployeeModel &who, const TourVisit &visit);
/// The availability list, its lock, overview and request dialogs, a staff member's grid (wide, narrow, the
/// copy forward question) and a saved change over a published shift.
void availabilityTour(MainLayout &layout, const TourVisit &visit);
/// "Timesheets & Pay" on both tabs, a timesheet's detail and its hours dialog.
void timesheetsTour(MainLayout &layout, const TourVisit &visit);
/// Admin settings and their dialogs: adding an office-staff account, the health report, the clean-up and
/// deletion confirmations and the deletion's password (nothing is cleaned or deleted), and a deletion over
/// scripted calls stopped at a failed step.
void adminSettingsTour(MainLayout &layout, const TourVisit &visit);

} // namespace screenshots
