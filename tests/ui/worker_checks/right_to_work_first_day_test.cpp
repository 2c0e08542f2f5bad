// A new organisation's first day over the program's own back end: a new starter has no check, so the rota
// blocks them; a right-to-work check recorded through the card's wizard lifts the block for every later day.
// A driver's licence card over the same server: asked, recorded and read back, with nothing of the code,
// the licence number or the note in the run's log.
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"
#include "app/ui/widgets/worker_checks/driving_licence_source.h"
#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"
#include "app/ui/widgets/worker_checks/record_licence_check_dialog.h"
#include "app/ui/widgets/worker_checks/right_to_work_source.h"
#include "platform/cloud/document_store.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Every message the program and its back end log while the test runs.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines() << message;
}

class RightToWorkFirstDayTest : public testsupport::LocalServicesFixture
{
protected:
    void SetUp() override
    {
        loggedLines().clear();
        m_previousHandler = qInstallMessageHandler(keepLogLine);
        LocalServicesFixture::SetUp();
        if (!HasFatalFailure())
            signInServices();
    }
    void TearDown() override
    {
        RightToWorkSource::holder().reset();
        DrivingLicenceSource::holder().reset();
        LocalServicesFixture::TearDown();
        qInstallMessageHandler(m_previousHandler);
    }

    QtMessageHandler m_previousHandler = nullptr;

    EmployeeModel addStarter(const QString &id, const QString &name)
    {
        EmployeeModel::Fields f;
        f.id = id;
        f.name = name;
        f.role = u"Carer"_s;
        f.employmentType = u"permanent"_s;
        const EmployeeModel e(f);
        testsupport::runTask(DocumentStore::instance().setDocument(
            FirestoreService::instance().orgCollection(u"employees"_s).child(id), e.toMap()));
        return e;
    }

    /// What the rota planner loads before it judges an assignment.
    QList<RightToWorkStatus> rotaStatuses(const QList<EmployeeModel> &staff)
    {
        RotaApiWorkerChecks &checks = RotaApiWorkerChecks::instance();
        return rightToWorkStatusesFor(testsupport::runTask(checks.getRightToWorkChecks(std::nullopt, true)), staff,
                                      testsupport::runTask(checks.getRightToWorkOverrides()),
                                      testsupport::runTask(checks.getStaffRightToWorkScopeFacts()));
    }
};

TEST_F(RightToWorkFirstDayTest, ACheckRecordedThroughTheWizardLetsTheNewStarterWork)
{
    const EmployeeModel starter = addStarter(u"emp-1"_s, u"Priya Shah"_s);
    const QList<EmployeeModel> staff{starter};
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    const QDate checkedOn(2026, 2, 10);
    const QDate shiftDay(2026, 2, 16);
    ASSERT_EQ(RotaRulesEngine::rightToWorkBlockReason(starter, shiftDay, rotaStatuses(staff)),
              u"No check recorded yet"_s);

    EmployeeRightToWorkCard card(starter.id(), starter.name(), starter.employmentType(), checkedOn);
    card.resize(720, 900);
    card.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card.isLoading(); }, 10000));
    EXPECT_EQ(card.errorText(), QString());
    EXPECT_EQ(card.findChild<QLabel *>(u"rtw-status-line"_s)->text(), u"No check recorded yet"_s);

    QTest::mouseClick(card.findChild<QPushButton *>(u"rtw-record-check"_s), Qt::LeftButton);
    QDialog *wizard = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        wizard = card.findChild<QDialog *>(u"rightToWorkCheckWizard"_s);
        return wizard && wizard->isVisible();
    }));
    QTest::keyClicks(wizard->findChild<QLineEdit *>(u"rtwShareCode"_s), u"w12 345 678"_s);
    QTest::mouseClick(wizard->findChild<QPushButton *>(u"rtwWizardSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card.checks().isEmpty() && !card.isBusy(); }, 10000));
    EXPECT_EQ(card.errorText(), QString());
    EXPECT_TRUE(card.findChild<QLabel *>(u"rtw-status-line"_s)->text().startsWith(u"A valid check is on record"_s))
        << card.findChild<QLabel *>(u"rtw-status-line"_s)->text().toStdString();
    EXPECT_EQ(card.findChild<QPushButton *>(u"rtw-record-check"_s)->text(), u"Record a repeat check"_s);
    ASSERT_EQ(card.checks().size(), 1);
    EXPECT_EQ(card.checks().first().shareCode, u"W12345678"_s);

    // The rota's next load sees the check: no "P1 Block: Right to work" on the shift's day.
    EXPECT_EQ(RotaRulesEngine::rightToWorkBlockReason(starter, shiftDay, rotaStatuses(staff)), std::nullopt);

    // Nothing of the share code, as typed or as sent, reached any log of the run.
    EXPECT_FALSE(loggedLines().isEmpty());
    for (const QString &line : loggedLines()) {
        EXPECT_FALSE(line.contains(u"12345678"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"345 678"_s)) << line.toStdString();
    }
}

TEST_F(RightToWorkFirstDayTest, ALicenceRunOverTheLocalServerLogsNoCodeNumberOrNote)
{
    const EmployeeModel driver = addStarter(u"emp-2"_s, u"Tom Reed"_s);
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(QList<EmployeeModel>{driver}));
    EmployeeDrivingLicenceCard card(driver.id(), driver.name(), QDate(2026, 2, 10));
    card.resize(640, 900);
    card.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card.isLoading(); }, 10000));
    ASSERT_EQ(card.errorText(), QString());

    // Ask the driver, with a note; the answer says it could not be sent.
    QTest::mouseClick(card.findChild<QPushButton *>(u"licence-ask-code"_s), Qt::LeftButton);
    QDialog *ask = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        ask = card.findChild<QDialog *>(u"licenceAskDialog"_s);
        return ask && ask->isVisible();
    }));
    QTest::keyClicks(ask->findChild<QPlainTextEdit *>(u"licence-ask-note"_s), u"Minibus to the coast"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-ask-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card.requests().size() == 1 && !card.isBusy(); }, 10000));
    EXPECT_EQ(card.requests().first().notificationSent, false);

    // A check with a typed code and a licence number, then withdrawn.
    QTest::mouseClick(card.findChild<QPushButton *>(u"licence-record-check"_s), Qt::LeftButton);
    QDialog *record = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        record = card.findChild<QDialog *>(u"recordLicenceCheckDialog"_s);
        return record && record->isVisible();
    }));
    auto *type = record->findChild<QComboBox *>(u"licenceCheckType"_s);
    type->setCurrentIndex(type->findData(u"online_check_code"_s));
    QTest::keyClicks(record->findChild<QLineEdit *>(u"licenceCheckCode"_s), u"QZ48TK71"_s);
    QTest::keyClicks(record->findChild<QLineEdit *>(u"licenceNumber"_s), u"REEDT801234T99AB"_s);
    QTest::mouseClick(record->findChild<QPushButton *>(u"licenceRecordSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card.checks().size() == 1 && !card.isBusy(); }, 10000));
    EXPECT_EQ(card.errorText(), QString());
    EXPECT_EQ(card.checks().first().checkCode, u"QZ48TK71"_s);
    EXPECT_EQ(card.checks().first().licenceNumber, u"REEDT801234T99AB"_s);

    EXPECT_FALSE(loggedLines().isEmpty());
    for (const QString &line : loggedLines()) {
        EXPECT_FALSE(line.contains(u"QZ48TK71"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"REEDT801234"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"Minibus to the coast"_s)) << line.toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
