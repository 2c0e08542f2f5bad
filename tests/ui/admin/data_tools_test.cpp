// The data tools of the admin settings page over the program's own back end: the health report, the
// clean-up asked for with the organisation's name and the password, and the deletion of the whole
// organisation. A wrong phrase or password, or a server that cannot be reached at the lookup, deletes
// nothing; a step that fails leaves the dialog listing what is done and what is left, and a retry
// finishes; afterwards the organisation's e-mail and code are refused and nothing of it is left.
#include "app/main/home_route.h"
#include "app/models/doc_value.h"
#include "app/models/staff_user_model.h"
#include "app/services/app_settings.h"
#include "app/services/session_service.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/screens/admin/data_tools_cards.h"
#include "platform/cloud/file_storage.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using ::testing::ElementsAre;

/// The services' calls, except that a call named in `failOnce` fails the first time it is made, and the
/// lookup can be made to find nothing.
class FailingOnceCalls final : public OrganisationDeletionCalls
{
public:
    QCoro::Task<std::optional<QString>> findServerOrganisation() override
    {
        if (serverHoldsNothing)
            co_return std::nullopt;
        const std::optional<QString> id = co_await OrganisationDeletionCalls::findServerOrganisation();
        co_return id;
    }
    QCoro::Task<QStringList> deleteDocuments() override
    {
        fail(u"deleteDocuments"_s);
        return OrganisationDeletionCalls::deleteDocuments();
    }
    QCoro::Task<void> deleteServerOrganisation(QString id) override
    {
        fail(u"deleteServerOrganisation"_s);
        return OrganisationDeletionCalls::deleteServerOrganisation(std::move(id));
    }
    QCoro::Task<void> signOut() override
    {
        fail(u"signOut"_s);
        return OrganisationDeletionCalls::signOut();
    }
    QCoro::Task<void> deleteSignInAccount(QString password) override
    {
        fail(u"deleteSignInAccount"_s);
        return OrganisationDeletionCalls::deleteSignInAccount(std::move(password));
    }
    QCoro::Task<void> endSession() override
    {
        fail(u"endSession"_s);
        return OrganisationDeletionCalls::endSession();
    }

    QStringList failOnce;
    bool serverHoldsNothing = false;
    /// Set: the rota server's calls go to a port nobody listens on.
    std::unique_ptr<RotaApiService> unreachable;

protected:
    RotaApiOrganisation &organisations() override
    {
        if (!unreachable)
            return OrganisationDeletionCalls::organisations();
        if (!m_unreachableOrganisations)
            m_unreachableOrganisations = std::make_unique<RotaApiOrganisation>(unreachable.get());
        return *m_unreachableOrganisations;
    }

private:
    std::unique_ptr<RotaApiOrganisation> m_unreachableOrganisations;
    void fail(const QString &name)
    {
        if (failOnce.removeOne(name))
            throw std::runtime_error("The connection was reset.");
    }
};

/// What is left of the organisation in the back end's files.
struct Remains
{
    int documents = 0;
    int logoFiles = 0;
    int rotaRows = 0;
    int accounts = 0;
    bool operator==(const Remains &) const = default;
};

void PrintTo(const Remains &r, std::ostream *os)
{
    *os << "{documents " << r.documents << ", logo files " << r.logoFiles << ", rota rows " << r.rotaRows
        << ", accounts " << r.accounts << "}";
}

class DataToolsTest : public admintest::AdminSettingsFixture
{
protected:
    void SetUp() override
    {
        AdminSettingsFixture::SetUp();
        if (HasFatalFailure())
            return;
        SessionService::holder().reset();
        const QDateTime signedInAt(QDate(2026, 7, 2), QTime(9, 0), QTimeZone::utc());
        run(SessionService::instance().loginStaff(
            StaffUserModel(m_managerId, managerName(), true, u"Manager"_s, signedInAt), true, false));
        // A little of everything the deletion must take: documents, a logo file, rota rows.
        const StorePath org = FirestoreService::instance().orgDoc();
        run(FirestoreService::instance().updateOrganizationFields(DocMap{{u"name"_s, DocValue(u"Riverside Care"_s)}}));
        for (const QString &id : {u"e1"_s, u"e2"_s})
            run(DocumentStore::instance().setDocument(org.child(u"employees"_s).child(id),
                                                      DocMap{{u"name"_s, DocValue(u"Ann "_s + id)}}));
        run(FileStorage::instance().upload(u"organization_logos/"_s + m_orgUid + u"/logo_1.jpg"_s, "jpeg",
                                           u"image/jpeg"_s));
        source.deletionCallsOverride = &calls;
    }
    void TearDown() override
    {
        SessionService::holder().reset();
        AdminSettingsFixture::TearDown();
    }

    /// What the organisation holds once the page's own loads have finished writing (the id bridge rows
    /// its staff and client reads resolve can land after the sections show): two readings 100 ms apart agree.
    Remains settledRemains() const
    {
        Remains last = remains();
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            const Remains now = remains();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    Remains remains() const
    {
        Remains r;
        backend::SqlDatabase cloud(m_dir.filePath(u"backend.sqlite"_s), u"test-remains-cloud"_s, {});
        const auto count = [](backend::SqlDatabase &db, const QString &sql, const QString &value) {
            QSqlQuery q = db.exec(sql, {value});
            return q.next() ? q.value(0).toInt() : -1;
        };
        r.documents = count(cloud, u"SELECT COUNT(*) FROM documents WHERE name LIKE ?"_s,
                            u"organizations/"_s + m_orgUid + u"%"_s);
        r.logoFiles = count(cloud, u"SELECT COUNT(*) FROM files WHERE name LIKE ?"_s,
                            u"organization_logos/"_s + m_orgUid + u"/%"_s);
        r.accounts = count(cloud, u"SELECT COUNT(*) FROM accounts WHERE uid = ?"_s, m_orgUid);
        backend::SqlDatabase rota = rotaDatabase(u"test-remains-rota"_s);
        QStringList tables;
        QSqlQuery t = rota.exec(u"SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS "
                                u"(SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'org_uid')"_s);
        while (t.next())
            tables << t.value(0).toString();
        for (const QString &table : std::as_const(tables))
            r.rotaRows += count(rota, u"SELECT COUNT(*) FROM \""_s + table + u"\" WHERE org_uid = ?"_s, m_orgUid);
        return r;
    }

    void click(QWidget *page, const QString &name)
    {
        auto *target = page->findChild<QWidget *>(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
    }

    /// Types `phrase` into the typed confirmation and presses its button when it is enabled (Cancel when not);
    /// answers whether it was enabled.
    bool confirmWith(const QString &phrase)
    {
        auto *dialog = dialogNamed<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        EXPECT_EQ(dialog->findChild<QLabel *>(u"typedConfirmationRequired"_s)->text(), u"Riverside Care"_s);
        QTest::keyClicks(dialog->field(), phrase);
        const bool enabled = dialog->confirmButton()->isEnabled();
        if (enabled)
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else
            dialog->reject();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }));
        return enabled;
    }

    OrganisationDeletionDialog *deletionDialog()
    {
        return dialogNamed<OrganisationDeletionDialog>(u"organisationDeletionDialog"_s);
    }

    /// Types the password (when given) and presses the dialog's button; waits until the run has ended.
    void pressDelete(OrganisationDeletionDialog *dialog, const std::optional<QString> &password)
    {
        if (password) {
            auto *field = dialog->findChild<QLineEdit *>(u"organisationDeletionPassword"_s);
            field->clear();
            QTest::keyClicks(field, *password);
        }
        QPointer<OrganisationDeletionDialog> guard(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"organisationDeletionConfirm"_s), Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return !guard || (!guard->isBusy() && !barOver(guard).isEmpty()) || !guard->isVisible(); }, 20000));
    }

    /// Every step done and the organisation gone: its e-mail and code are refused.
    void expectGone(const Remains &before)
    {
        EXPECT_GT(before.documents, 0);
        EXPECT_GT(before.logoFiles, 0);
        EXPECT_GT(before.rotaRows, 0);
        EXPECT_EQ(remains(), Remains{});
        EXPECT_FALSE(CloudAuth::instance().currentUser().has_value());
        EXPECT_FALSE(SessionService::instance().currentUser().has_value());
        // With nobody signed in, the window's root is the organisation sign-in.
        EXPECT_EQ(homeRouteFor({.cloudStateKnown = true, .cloudUserSignedIn = false, .staffSignedIn = false}),
                  HomeRoute::login);
        EXPECT_ANY_THROW(run(CloudAuth::instance().signInWithEmailAndPassword(ownerEmail(), ownerPassword())));
        EXPECT_ANY_THROW(run(m_service->loginOfficeStaff(m_orgCode, managerName(), managerPassword())));
    }

    FailingOnceCalls calls;
};

TEST_F(DataToolsTest, TheHealthReportGivesOneLinePerSectionAndOneLinePerProblem)
{
    IntegrityReport clean;
    IntegrityReport employees;
    employees.add(IntegrityReport::employeesSection(), u"Employee e9: Missing Name"_s);
    const auto texts = [](const IntegrityReport &r) {
        QStringList out;
        for (const datatools::ReportLine &l : datatools::healthReportLines(r))
            out << l.text;
        return out;
    };
    EXPECT_THAT(texts(clean),
                ElementsAre(u"\u2705 Employees: Healthy"_s, u"\u2705 ServiceUsers: Healthy"_s,
                            u"\u2705 Organization: Healthy"_s, u"\u2705 Legacy rota data (pre-migration): Healthy"_s));
    EXPECT_THAT(texts(employees), ElementsAre(u"\u274c Employees: 1 Issues"_s, u"\u2022 Employee e9: Missing Name"_s,
                                              u"\u2705 ServiceUsers: Healthy"_s, u"\u2705 Organization: Healthy"_s,
                                              u"\u2705 Legacy rota data (pre-migration): Healthy"_s));

    // On the page, over this organisation: a named employee each, so four healthy lines.
    AdminSettingsScreen *screen = showPage();
    click(screen, u"adminVerifyDataHealth"_s);
    QDialog *report = dialogNamed(u"dataVerificationReport"_s);
    ASSERT_NE(report, nullptr);
    QStringList shown;
    for (const QLabel *line : report->findChildren<QLabel *>(u"dataVerificationLine"_s))
        shown << line->text();
    EXPECT_EQ(shown, texts(clean));
}

TEST_F(DataToolsTest, ThePrivacyPolicyOpensOnTheSiteSetOnlyWhenItIsAWebAddress)
{
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {std::nullopt, u"https://tavrin.co.uk/privacy-policy"_s},
        {u"https://care.example.org/"_s, u"https://care.example.org/privacy-policy"_s},
        {u"http://intranet.example.org"_s, u"http://intranet.example.org/privacy-policy"_s},
        {u"file:///etc/passwd"_s, u"https://tavrin.co.uk/privacy-policy"_s},
        {u"javascript:alert(1)"_s, u"https://tavrin.co.uk/privacy-policy"_s},
        {u"not a web address"_s, u"https://tavrin.co.uk/privacy-policy"_s},
    };
    for (const auto &[site, address] : cases) {
        SCOPED_TRACE(site.value_or(u"(none)"_s).toStdString());
        if (site)
            AppSettings::publisherSite.set(*site);
        else
            PreferenceStore::instance().remove(AppSettings::publisherSite.key());
        EXPECT_EQ(privacyPolicyAddress(), address);
    }

    AdminSettingsScreen *screen = showPage();
    click(screen, u"adminPrivacyPolicy"_s);
    EXPECT_EQ(source.privacyPolicyOpened, 1);
}

TEST_F(DataToolsTest, CleanupAsksForTheNameAndPasswordAndReportsEachCollection)
{
    AdminSettingsScreen *screen = showPage();
    const Remains before = settledRemains();

    // A wrong name never enables the button.
    click(screen, u"adminCleanupLegacyData"_s);
    EXPECT_FALSE(confirmWith(u"Riverside"_s));

    // The right name, then a wrong password: refused in the password dialog, which stays open.
    click(screen, u"adminCleanupLegacyData"_s);
    ASSERT_TRUE(confirmWith(u"Riverside Care"_s));
    QDialog *password = dialogNamed(u"dataToolsPasswordDialog"_s);
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password->findChild<QLineEdit *>(u"dataToolsPasswordField"_s), u"wrong-horse"_s);
    QTest::mouseClick(password->findChild<QPushButton *>(u"dataToolsPasswordConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return barOver(password).startsWith(u"Cleanup Failed: "_s); }, 10000));
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(remains(), before);

    // The right password: the report names every collection (the local store keeps none at its root).
    auto *field = password->findChild<QLineEdit *>(u"dataToolsPasswordField"_s);
    field->clear();
    QTest::keyClicks(field, ownerPassword());
    QTest::mouseClick(password->findChild<QPushButton *>(u"dataToolsPasswordConfirm"_s), Qt::LeftButton);
    QDialog *report = dialogNamed(u"cleanupReport"_s);
    ASSERT_NE(report, nullptr);
    QStringList lines;
    for (const QLabel *line : report->findChildren<QLabel *>(u"cleanupReportLine"_s))
        lines << line->text();
    EXPECT_THAT(lines, ElementsAre(u"employees: 0 deleted, 0 failed"_s, u"locations: 0 deleted, 0 failed"_s,
                                   u"priority_configs: 0 deleted, 0 failed"_s, u"rota_days: 0 deleted, 0 failed"_s,
                                   u"rotas: 0 deleted, 0 failed"_s, u"service_users: 0 deleted, 0 failed"_s,
                                   u"settings: 0 deleted, 0 failed"_s, u"In all: 0 deleted, 0 failed."_s));
    EXPECT_EQ(remains(), before);
}

TEST_F(DataToolsTest, AWrongPhraseOrPasswordOrAnUnreachableServerDeletesNothing)
{
    AdminSettingsScreen *screen = showPage();
    const Remains before = settledRemains();

    click(screen, u"adminDeleteAccount"_s);
    EXPECT_FALSE(confirmWith(u"riverside care"_s)); // case counts
    EXPECT_EQ(remains(), before);

    click(screen, u"adminDeleteAccount"_s);
    ASSERT_TRUE(confirmWith(u"Riverside Care"_s));
    OrganisationDeletionDialog *dialog = deletionDialog();
    ASSERT_NE(dialog, nullptr);

    pressDelete(dialog, u"   "_s);
    EXPECT_EQ(barOver(dialog), u"Password is required"_s);

    pressDelete(dialog, u"wrong-horse"_s);
    EXPECT_TRUE(barOver(dialog).startsWith(u"Deletion Failed: "_s)) << barOver(dialog).toStdString();
    EXPECT_TRUE(dialog->stepTexts().isEmpty());
    EXPECT_EQ(remains(), before);

    // The rota server cannot be reached when the organisation is looked up.
    calls.unreachable = std::make_unique<RotaApiService>(u"http://127.0.0.1:9/v1/ostrail"_s);
    pressDelete(dialog, ownerPassword());
    EXPECT_TRUE(barOver(dialog).startsWith(u"Deletion Failed: "_s)) << barOver(dialog).toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->stepTexts().isEmpty());
    EXPECT_EQ(remains(), before);
    EXPECT_TRUE(CloudAuth::instance().currentUser().has_value());
}

struct FailingStep
{
    const char *call;
    std::vector<const char *> afterFailure; ///< the state shown after each step's label
};

void PrintTo(const FailingStep &step, std::ostream *os)
{
    *os << step.call;
}

class DataToolsFailingStepTest : public DataToolsTest, public ::testing::WithParamInterface<FailingStep>
{};

TEST_P(DataToolsFailingStepTest, TheDialogListsWhatIsDoneAndLeftAndARetryFinishes)
{
    const QStringList labels = {u"Delete the organisation's documents and logo files"_s,
                                u"Delete the organisation on the rota server"_s, u"Sign the organisation account out"_s,
                                u"End the office-staff session"_s};
    QStringList expected;
    for (std::size_t i = 0; i < GetParam().afterFailure.size(); ++i)
        expected << labels[qsizetype(i)] + u" \u2014 "_s + QString::fromUtf8(GetParam().afterFailure[i]);

    calls.failOnce = {QString::fromUtf8(GetParam().call)};
    AdminSettingsScreen *screen = showPage();
    const Remains before = settledRemains();
    click(screen, u"adminDeleteAccount"_s);
    ASSERT_TRUE(confirmWith(u"Riverside Care"_s));
    QPointer<OrganisationDeletionDialog> dialog = deletionDialog();
    ASSERT_NE(dialog, nullptr);

    pressDelete(dialog, ownerPassword());
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->stepTexts(), expected);
    EXPECT_EQ(barOver(dialog), u"Deletion Failed: The connection was reset."_s);

    pressDelete(dialog, std::nullopt);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    expectGone(before);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, DataToolsFailingStepTest,
    ::testing::Values(FailingStep{"deleteDocuments",
                                  {"failed: The connection was reset.", "not reached", "not reached", "not reached"}},
                      FailingStep{"deleteServerOrganisation",
                                  {"done", "failed: The connection was reset.", "not reached", "not reached"}},
                      FailingStep{"signOut", {"done", "done", "failed: The connection was reset.", "not reached"}},
                      FailingStep{"endSession", {"done", "done", "done", "failed: The connection was reset."}}));

TEST_F(DataToolsTest, AnOrganisationTheServerDoesNotHoldIsDeletedWithItsSignInAccount)
{
    calls.serverHoldsNothing = true;
    AdminSettingsScreen *screen = showPage();
    const Remains before = settledRemains();
    click(screen, u"adminDeleteAccount"_s);
    ASSERT_TRUE(confirmWith(u"Riverside Care"_s));
    QPointer<OrganisationDeletionDialog> dialog = deletionDialog();
    ASSERT_NE(dialog, nullptr);
    pressDelete(dialog, ownerPassword());
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    // The sign-in account is deleted; the back end takes the organisation's rota rows with it.
    expectGone(before);
}

} // namespace TAVRIN_UNIT
} // namespace
