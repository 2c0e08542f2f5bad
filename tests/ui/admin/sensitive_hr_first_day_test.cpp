// A new organisation's first day over the program's own back end: its seeded admin cannot see sensitive HR
// records (the sponsorship register is refused), yet the rota's legal-rule facts load, so Auto-Fill runs;
// the admin grants the access to their own account under Office staff, and the register then answers.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "app/ui/screens/admin/office_staff_account_list.h"
#include "app/services/rota_publish/rota_sources.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/cloud/document_snapshot.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class SensitiveHrFirstDayTest : public admintest::AdminSettingsFixture
{
protected:
    void SetUp() override
    {
        AdminSettingsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The administrator the organisation was made with, signed in with its one-time password, which
        // the organisation account reads from its bootstrap document as the sign-in screens do.
        run(CloudAuth::instance().signInWithEmailAndPassword(ownerEmail(), ownerPassword()));
        const DocumentSnapshot bootstrap = run(DocumentStore::instance().getDocument(
            FirestoreService::instance().orgCollection(u"private"_s).child(u"bootstrap"_s)));
        ASSERT_TRUE(bootstrap.exists);
        m_seededAdmin = bootstrap.data.value(u"seededAdminUsername"_s).toString();
        const QString password = bootstrap.data.value(u"seededAdminPassword"_s).toString();
        ASSERT_FALSE(m_seededAdmin.isEmpty());
        run(RotaApiService::instance().loginOfficeStaff(m_orgCode, m_seededAdmin, password));
    }

    QString m_seededAdmin;

    /// The failure of one legal-rule load of the rota, or none when it loads.
    template<typename Load>
    std::exception_ptr failureOf(Load load)
    {
        try {
            (void)run(load());
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

TEST_F(SensitiveHrFirstDayTest, TheAdminGrantsTheAccessUnderOfficeStaffAndTheLegalRulesLoad)
{
    const RotaSources rota = RotaSources::live();
    // The planner's facts need no such access, so Auto-Fill runs on the first day; the records do.
    EXPECT_EQ(failureOf(rota.sponsorships), nullptr);
    EXPECT_EQ(failureOf(rota.adjustmentConstraints), nullptr);
    EXPECT_EQ(failureOf(rota.rightToWork), nullptr);
    const auto records = [] { return RotaApiWorkforce::instance().getSponsorships(); };
    const std::exception_ptr before = failureOf(records);
    ASSERT_TRUE(before);
    EXPECT_TRUE(rotaapi::isSensitiveHrRefusal(before));

    AdminSettingsScreen *screen = showPage();
    auto *admins = screen->findChild<OfficeStaffAccountList *>(u"adminAccountsSection"_s);
    ASSERT_FALSE(admins->accounts().isEmpty());
    ASSERT_EQ(admins->accounts().front().username, m_seededAdmin);
    EXPECT_FALSE(admins->accounts().front().canViewSensitiveHr);

    // The edit button of the admin's own row, pressed where it is painted.
    QListView *view = admins->view();
    const QModelIndex row = view->model()->index(0, 0);
    const QRect rect = view->visualRect(row);
    QStyleOptionViewItem option;
    option.rect = rect;
    const auto geometry = qobject_cast<TileRowDelegate *>(view->itemDelegate())->layout(option, row, rect.width());
    ASSERT_FALSE(geometry.buttons.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.topLeft() + geometry.buttons.front().center());

    QPointer<QDialog> dialog = dialogNamed(u"officeStaffEditDialog"_s);
    ASSERT_NE(dialog, nullptr);
    auto *hr = dialog->findChild<QCheckBox *>(u"staffFormSensitiveHrCheckbox"_s);
    ASSERT_TRUE(hr->isEnabled());
    hr->click();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"staffFormSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(screen).isEmpty(); }, 10000));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(barOver(screen), u"Account updated successfully."_s);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !admins->accounts().isEmpty() && admins->accounts().front().canViewSensitiveHr; }, 10000));

    // Same session, no new sign-in: the records now answer, and the planner's facts still do.
    EXPECT_EQ(failureOf(records), nullptr);
    EXPECT_EQ(failureOf(rota.sponsorships), nullptr);
    EXPECT_EQ(failureOf(rota.adjustmentConstraints), nullptr);
    EXPECT_EQ(failureOf(rota.rightToWork), nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
