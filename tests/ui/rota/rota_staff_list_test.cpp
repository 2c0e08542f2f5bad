// The staff cards beside the rota grid: who is inactive (and so cannot be dragged), the initial and the
// second line, and the drag data an active card carries.
#include "app/models/employee_model.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "tests/support/qt_printers.h"

#include <QMimeData>

#include <gmock/gmock.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the staff list's static rules and its drag payload on employees built in memory.
// staffCard makes each employee with the fixed role Carer and puts an end date, when given, at
// noon. The inactive table is used twice: through the static isInactive with a fixed day, then
// through a list filled by setStaff, so the rule and the drag behaviour have to agree row by row.
// The last test covers the card texts without building a list.
EmployeeModel staffCard(const QString &id, const QString &name, const QString &status,
                        std::optional<QDate> end = std::nullopt, QStringList groups = {})
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = u"Carer"_s;
    f.contractStatus = status;
    if (end)
        f.serviceEndDate = QDateTime(*end, QTime(12, 0));
    f.assignedGroups = std::move(groups);
    return EmployeeModel(std::move(f));
}

TEST(RotaStaffList, InactiveCardsAreShownButNeverDragged)
{
    // Fixed so that the end dates fall either side of it: 4 March is inactive, 5 March still
    // active.
    const QDate today(2025, 3, 5);
    const struct
    {
        EmployeeModel staff;
        bool inactive;
    } cases[] = {
        {staffCard(u"a"_s, u"Ann"_s, u"Active"_s), false},
        {staffCard(u"b"_s, u"Ben"_s, u"EXPIRED"_s), true},
        {staffCard(u"c"_s, u"Cat"_s, u"Expired"_s), true},
        {staffCard(u"d"_s, u"Dan"_s, u"Active"_s, QDate(2025, 3, 4)), true},  // ended yesterday
        {staffCard(u"e"_s, u"Eve"_s, u"Active"_s, QDate(2025, 3, 5)), false}, // ends today
        {staffCard(u"f"_s, u"Fay"_s, u"Suspended"_s), false},
    };
    QList<EmployeeModel> staff;
    for (const auto &c : cases) {
        EXPECT_EQ(RotaStaffList::isInactive(c.staff, today), c.inactive) << c.staff.name().toStdString();
        // Added in table order, since cases[row] and staff[row] must describe the same person
        // below.
        staff << c.staff;
    }
    RotaStaffList list;
    list.setStaff(staff, today);
    for (int row = 0; row < staff.size(); ++row) {
        // The test takes ownership of the returned data. Null means the row cannot be dragged.
        std::unique_ptr<QMimeData> data(list.dragDataFor(row));
        EXPECT_EQ(data == nullptr, cases[row].inactive) << row;
        if (data) {
            EXPECT_EQ(QString::fromUtf8(data->data(RotaGridView::staffMimeType())), staff[row].id());
        }
    }
    // Past the six rows, the answer is null.
    EXPECT_EQ(list.dragDataFor(99), nullptr);
}

TEST(RotaStaffList, InitialAndSecondLine)
{
    EXPECT_EQ(RotaStaffList::initialOf(u""_s), u"?"_s);
    EXPECT_EQ(RotaStaffList::initialOf(u"Zoë"_s), u"Z"_s);
    EXPECT_EQ(RotaStaffList::subtitleOf(staffCard(u"a"_s, u"Ann"_s, u"Active"_s)), u"Carer"_s);
    // Without groups, the bullet goes as well as the names.
    EXPECT_EQ(RotaStaffList::subtitleOf(
                  staffCard(u"a"_s, u"Ann"_s, u"Active"_s, std::nullopt, {u"Weekend"_s, u"Night Shift"_s})),
              u"Carer • Weekend, Night Shift"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
