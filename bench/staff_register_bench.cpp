// The staff register and the staff list picker with 2,000 staff: one keystroke of the search with
// the list's relayout and repaint (aim: under 16 ms), one changed document arriving from the live
// stream (aim: under 50 ms), and the picker dialog opened and painted (aim: under 200 ms). The item
// models are updated row by row, never reset.
#include "app/base/app_services.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/screens/staff_sites/staff_records_source.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "app/services/reports/pdf_report_service.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Builds each person from the index alone, so the same count gives the same list every time. First
// names cycle every 16 people and the last name moves on after each block of 16, so n = 17 gives
// "Ben Lee 17". The pairs repeat after 16 × 8 = 128 people, and the number at the end keeps the
// names distinct.
QList<EmployeeModel> benchStaff(int count)
{
    static const QStringList first{u"Ann"_s,  u"Ben"_s,  u"Cara"_s, u"Dev"_s, u"Ella"_s, u"Finn"_s,
                                   u"Gail"_s, u"Hari"_s, u"Isla"_s, u"Joe"_s, u"Kit"_s,  u"Lena"_s,
                                   u"Moe"_s,  u"Nia"_s,  u"Owen"_s, u"Pia"_s};
    static const QStringList last{u"Shah"_s, u"Lee"_s,  u"Moss"_s, u"Reid"_s,
                                  u"Hill"_s, u"Ward"_s, u"Cole"_s, u"Kerr"_s};
    static const QStringList roles{u"Care Assistant"_s, u"Senior Carer"_s, u"Nurse"_s, u"Support Worker"_s};
    QList<EmployeeModel> staff;
    for (int n = 0; n < count; ++n) {
        EmployeeModel::Fields f;
        f.id = u"emp"_s + QString::number(n);
        f.name = first[n % first.size()] + u' ' + last[(n / 16) % last.size()] + u' ' + QString::number(n);
        f.role = roles[n % roles.size()];
        f.assignedGroups = {u"General"_s};
        staff << EmployeeModel(f);
    }
    return staff;
}

// Remembers the live value it handed out, so a benchmark can push a changed list into the stream
// the screen already reads.
class BenchStaffSource final : public StaffRecordsSource
{
public:
    QList<EmployeeModel> staff = benchStaff(2000);
    // Null until employees() is called, and null again once that live value is destroyed. A second
    // call to employees() replaces it, so later pushes reach only the newest live value.
    QPointer<LiveValue<QList<EmployeeModel>>> live;
    LiveValue<QList<EmployeeModel>> *employees(QObject *owner) override
    {
        live = new LiveValue<QList<EmployeeModel>>(owner);
        live->set(staff);
        return live;
    }
    QCoro::Task<WhatsAppDeliveryLog> deliveryLog() override { co_return WhatsAppDeliveryLog{}; }
    QCoro::Task<QList<SiteModel>> sites() override { co_return QList<SiteModel>{}; }
};

// The source is declared before the screen that is given its address, so the screen is destroyed
// first. Keep that order.
void registerKeystroke(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory; // the organisation the register asks for
    BenchStaffSource source;
    EmployeesScreen screen(std::nullopt, nullptr, &source);
    screen.resize(1200, 900);
    screen.show();
    QCoreApplication::processEvents();
    // Typing forward, then deleting back to an empty field. No two neighbours are equal, including
    // the step from the last entry back to the first, so each pass really changes the text;
    // QLineEdit does not signal a text that stays the same.
    const QStringList typed{u"a"_s, u"an"_s, u"ann"_s, u"an"_s, u"a"_s, QString()};
    int i = 0;
    for (auto _ : state) {
        screen.searchField()->setText(typed[i++ % typed.size()]);
        // Lays the list out at once, and repaint() below paints at once. Left to the event loop,
        // that work would fall outside the measured pass, because the loop never processes events.
        screen.listView()->doItemsLayout();
        screen.repaint();
    }
}
BENCHMARK(registerKeystroke)->Unit(benchmark::kMillisecond);

void registerOneChangedDocument(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    BenchStaffSource source;
    EmployeesScreen screen(std::nullopt, nullptr, &source);
    screen.resize(1200, 900);
    screen.show();
    QCoreApplication::processEvents();
    // A copy to edit: QList shares its data until the first write, so changing this one leaves the
    // source's own list as it was.
    QList<EmployeeModel> staff = source.staff;
    int n = 0;
    for (auto _ : state) {
        EmployeeModel::Changes change;
        // Person 5 starts as "Senior Carer" (5 % 4 = 1 in the roles list), so the first pass, with
        // n = 0, sets "Care Assistant" and the next sets "Senior Carer" again. Starting with the
        // other role would make the first push carry no change.
        change.role = (n++ % 2) ? u"Senior Carer"_s : u"Care Assistant"_s;
        staff[5] = staff[5].copyWith(change);
        source.live->set(staff);
        screen.repaint();
    }
}
BENCHMARK(registerOneChangedDocument)->Unit(benchmark::kMillisecond);

// The staff list is built once outside the loop and outlives each dialog, which the feed relies on
// because it captures the list by reference.
void pickerDialogOpen(benchmark::State &state)
{
    const QList<EmployeeModel> staff = benchStaff(2000);
    for (auto _ : state) {
        // The dialog lives on the stack for one pass and deletes its child widgets at the end of
        // it, so the time covers tearing down as well as opening and painting.
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *picker = new StaffListWidget({.selectionMode = true,
                                            .initialSelectedIds = {u"emp3"_s, u"emp40"_s},
                                            .feed =
                                                [&staff](QObject *owner) {
                                                    auto *live = new LiveValue<QList<EmployeeModel>>(owner);
                                                    live->set(staff);
                                                    return live;
                                                }},
                                           &dialog);
        layout->addWidget(picker);
        dialog.resize(520, 640);
        dialog.show();
        dialog.repaint();
    }
}
BENCHMARK(pickerDialogOpen)->Unit(benchmark::kMillisecond);

/// The register's source whose print goes the application's way, with 30 sites and every person's site
/// held, so the print names each one's site.
class PrintingStaffSource final : public StaffRecordsSource
{
public:
    QList<EmployeeModel> staff = benchStaff(2000);
    // Finishes at once without resolving anything, so no time goes on it here.
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool) override { co_return; }
    LiveValue<QList<EmployeeModel>> *employees(QObject *owner) override
    {
        auto *live = new LiveValue<QList<EmployeeModel>>(owner);
        live->set(staff);
        return live;
    }
    QCoro::Task<WhatsAppDeliveryLog> deliveryLog() override { co_return WhatsAppDeliveryLog{}; }
    QCoro::Task<QList<SiteModel>> sites() override
    {
        QList<SiteModel> all;
        for (int s = 0; s < 30; ++s)
            all << SiteModel({.id = u"site"_s + QString::number(s), .name = u"Branch "_s + QString::number(s)});
        co_return all;
    }
    // Uses the same "site" ids as sites(), so each id here finds its branch: n = 31 gives "site1",
    // which is "Branch 1". Change the 30 in both places together, or some people will point at a
    // site that is not in the list.
    QHash<QString, QString> staffBranchIds() override
    {
        QHash<QString, QString> branches;
        for (int n = 0; n < staff.size(); ++n)
            branches.insert(staff[n].id(), u"site"_s + QString::number(n % 30));
        return branches;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The register's print of its 2,000 staff, the application's whole way (sites named, rows, layout, the
/// preview opened): the longest the window's thread was held.
void printHold_staffRegister(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    PrintingStaffSource source;
    EmployeesScreen screen(std::nullopt, nullptr, &source);
    screen.resize(1200, 900);
    screen.show();
    auto *print = screen.findChild<QAction *>(u"printStaffDetails"_s);
    // A missing action fails before any waiting. Otherwise the wait lasts until all 2,000 rows are
    // in the model, so that the print does not start on a part-filled register.
    if (!print || !benchhold::waitUntil([&] { return screen.listView()->model()->rowCount() == 2000; }))
        throw std::runtime_error("the register did not load");
    benchhold::holdsOf(state, capture, [&] { print->trigger(); });
}
BENCHMARK(printHold_staffRegister)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin as it is constructed. A
    // platform already set in the environment is kept, so the benches can still be run in real
    // windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
