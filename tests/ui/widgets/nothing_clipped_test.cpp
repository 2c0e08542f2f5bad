// Dialogs and pages at 1280 x 720 in both themes (the shared dialogs, the planner's and the staff screens' ones,
// the sign-in pages with the first-login card): no visible button or label lies outside its window or is drawn
// shorter than it needs, and each dialog closes with Esc (it has a Cancel, Back or Close); a message over a
// dialog leaves its buttons clear.
#include "app/models/organization_model.h"
#include "app/models/shift_pattern.h"
#include "tests/support/app_theme_scope.h"
#include "app/models/staff_client_results.h"
#include "app/services/theme_service.h"
#include "app/ui/dialogs/bulk_delete_result_dialog.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"
#include "app/ui/theme/shell_theme.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/auth/auth_gateway.h"
#include "app/ui/screens/auth/change_password_screen.h"
#include "app/ui/screens/auth/staff_login_screen.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "app/ui/screens/rota/auto_fill_warnings_dialog.h"
#include "app/ui/screens/rota/candidate_picker_dialog.h"
#include "app/ui/screens/rota/candidate_picker_entries.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/pre_publish_check_dialog.h"
#include "app/ui/screens/rota/shift_cancellation.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/staff_sites/site_form_dialog.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Whether `w` sits inside a scroll area's viewport below `window` (it may be scrolled away on purpose).
bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    // The walk begins at the parent, so a scroll area does not count as inside itself, and it ends
    // at the window, so scroll areas further out have no say.
    for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(up))
            return true;
    return false;
}

/// The visible buttons and labels of `window` that lie partly outside it, or are shorter than they need.
QStringList clippedControls(QWidget *window)
{
    QStringList out;
    QList<QWidget *> controls;
    // Buttons are taken even without text, as an icon can be cut too; labels without text are left
    // out below.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        controls << b;
    for (QLabel *l : window->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            controls << l;
    for (QWidget *w : std::as_const(controls)) {
        // Visibility is asked relative to the window, so controls on hidden pages or in hidden
        // groups are skipped. Names starting with qt_ belong to Qt's own inner widgets.
        if (!w->isVisibleTo(window) || w->objectName().startsWith(u"qt_"_s))
            continue;
        // A line edit's own icon buttons (clear, reveal) are drawn inside it at the size it gives them.
        if (qobject_cast<QLineEdit *>(w->parentWidget()))
            continue;
        // The list holds only labels and buttons, so whatever is not a label can be cast to a
        // button. The text is cut to 40 characters to keep failure messages short.
        const QString name = QString::fromLatin1(w->metaObject()->className()) + u" \""_s
                             + (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                          : qobject_cast<QAbstractButton *>(w)->text())
                                   .left(40)
                             + u"\" "_s + w->objectName();
        // The box is in window coordinates, and the whole of it must fit: a control that sticks
        // out by part of its width is reported as well.
        const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!insideScrollArea(w, window) && !window->rect().contains(box))
            out << name + u": outside its window"_s;
        // A wrapping label needs more height the narrower it gets, so its need is worked out for
        // the width it really has. Other controls are measured by their size hint. One pixel is
        // forgiven below: with 20 needed, 19 passes and 18 is reported.
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        if (w->height() + 1 < needed)
            out << name + u": %1 px tall, needs %2"_s.arg(w->height()).arg(needed);
        // A line that does not wrap is cut off at its right when it is narrower than its text.
        const auto *label = qobject_cast<QLabel *>(w);
        // Wrapping labels are left out because their size hint is only a preferred width; a
        // narrower one takes more lines, which the height check covers. Buttons are always
        // measured here.
        if ((!label || !label->wordWrap()) && w->width() + 1 < w->sizeHint().width())
            out << name + u": %1 px wide, needs %2"_s.arg(w->width()).arg(w->sizeHint().width());
    }
    // A scroll area that does not scroll sideways must not hold a page wider than itself: what lies past its
    // right edge cannot be reached.
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        // Areas that may show a horizontal bar are skipped, since the user can scroll to the rest.
        // So is an area that has no page set.
        if (!area->isVisibleTo(window) || !area->widget()
            || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        // The viewport is compared, not the area itself, because frame and vertical bar take room
        // from what the page can use.
        if (area->widget()->width() > area->viewport()->width() + 1)
            out << u"QScrollArea "_s + area->objectName()
                       + u": its page is %1 px wide in a %2 px view"_s.arg(area->widget()->width())
                             .arg(area->viewport()->width());
    }
    return out;
}

/// A sites back end whose saves fail with a long refusal, for the form's failure line.
class RefusingSitesSource final : public SitesSource
{
public:
    // An empty list is enough here, as the form cases get their site directly.
    QCoro::Task<QList<SiteModel>> getSites() override { co_return QList<SiteModel>(); }
    QCoro::Task<SiteModel> createSite(QString, QString, QString, double, double, std::optional<int>,
                                      std::optional<QString>) override
    {
        // The co_return after the throw is never reached, but it makes the function a coroutine.
        // The exception then travels through the returned task to whoever awaits it, rather than
        // leaving the call itself.
        throw refusal();
        co_return SiteModel(SiteModel::Fields{});
    }
    QCoro::Task<SiteModel> updateSite(QString, SiteChange) override
    {
        // Saving an existing site must fail in the same way, so the failure line gets the same
        // long text on either path.
        throw refusal();
        co_return SiteModel(SiteModel::Fields{});
    }
    QCoro::Task<void> deleteSite(QString) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest, QString) override { co_return; }

private:
    // The message holds very long runs without a space. A label that can break only between words
    // would be forced wide by them, which is what the failed-save case has to catch.
    static RotaApiException refusal()
    {
        return RotaApiException(
            422, u"{\"detail\":{\"error\":\"SITE_INVALID\",\"message\":\"The position given lies outside every "
                 u"supported region (SITE_POSITION_OUTSIDE_EVERY_SUPPORTED_REGION_OF_THE_SERVICE); see "
                 u"https://example.org/help/sites/positions/outside_supported_regions for what to do next.\"}}"_s);
    }
};

/// The owner's first-login credentials for the staff sign-in page.
class FirstLoginGateway final : public AuthGateway
{
public:
    QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString, QString, QString) override
    {
        // Signing in is not part of these checks, so a call is turned into a failure. The
        // co_return keeps this a coroutine, as in the sites source.
        throw std::runtime_error("not in this test");
        co_return OfficeStaffLoginResult{};
    }
    QCoro::Task<std::optional<FirstLoginCredentials>> fetchBootstrapCredentials() override
    {
        // A filled optional gives the sign-in page something to show; the page test below waits
        // for the card that presents it.
        co_return std::optional<FirstLoginCredentials>(
            FirstLoginCredentials{u"admin.hughes"_s, u"Vq7-pL2x-9KdT"_s, u"KQ5WHG"_s});
    }
    QCoro::Task<void> changeOwnPassword(QString, QString) override { co_return; }
};

// Shared by the preview and the warnings dialogs: six proposals with reasons, plus one warning
// tied to a slot and one with an empty slot id, so both kinds of row are laid out.
ScheduleResult clippedProposals()
{
    ScheduleResult r;
    const QStringList names{u"Amara Okafor"_s, u"Ben Hughes"_s, u"Chloe Patel"_s};
    // Three names are dealt out in turn by i % 3, so each worker gets two of the six slots. The id
    // uses the same remainder and therefore stays matched to its name.
    for (int i = 0; i < 6; ++i) {
        // The day is padded to two digits, 03 to 08. clippedSlotLabel parses it as dd, so an
        // unpadded day would not be read as a date.
        const QString slot = u"c1_2025-03-%1_early"_s.arg(3 + i, 2, 10, QChar(u'0'));
        r.proposals.insert(slot, testsupport::employee(u"e%1"_s.arg(i % 3), names[i % 3]));
        r.reasons.insert(slot, u"Team leader for Rose House · regular worker"_s);
    }
    r.warnings << SchedulerWarning{u"Unfilled"_s, u"Nobody free: 3 on leave, 2 over their weekly maximum"_s,
                                   u"c1_2025-03-09_late"_s, ValidationSeverity::block}
               << SchedulerWarning{u"Ben Hughes"_s, u"P5: Over Max Hours (50.0 > 48.0)"_s, QString(),
                                   ValidationSeverity::warning};
    return r;
}

QString clippedSlotLabel(const QString &slotId)
{
    // A slot id has three parts joined by underscores, and section 1 is the day in the middle. The
    // id for i = 0 in the proposals comes out as a label with "Mon 03 Mar" between the house and
    // the shift.
    const QDate day = QDate::fromString(slotId.section(u'_', 1, 1), u"yyyy-MM-dd"_s);
    // The C locale keeps day and month names in English on any machine, so text widths do not vary
    // with the system language. The ending is fixed, whatever the third part of the id says.
    return u"Rose House · "_s + QLocale::c().toString(day, u"ddd dd MMM"_s) + u" · Early"_s;
}

// Holds one client with a notice result and one that could not be checked, so the dialog has to
// lay out both kinds of entry.
PrePublishCheckReport clippedReport()
{
    PrePublishCheckReport report;
    NoticeCheckResult notice;
    notice.noticeThresholdHours = 72;
    // The count is set by hand and must agree with the shifts appended below: one shift, with 20.5
    // hours of notice against a threshold of 72.
    notice.breachCount = 1;
    NoticeCheckShift shift;
    shift.startsAt = QDateTime(QDate(2025, 3, 4), QTime(7, 30));
    shift.noticeHours = 20.5;
    shift.band = u"red"_s;
    notice.shifts << shift;
    notice.disclaimer = u"These checks help you keep records; they are not legal advice."_s;
    report.addNoticeCheck(u"c1"_s, u"Rose House"_s, notice);
    report.addUncheckedClient(u"Oak Lodge"_s);
    return report;
}

OfferCandidate clippedCandidate(const QString &id, const QString &name, double contract, double weekly)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = u"Senior Care Worker"_s;
    f.placeOfService = u"Leeds"_s;
    f.contractHours = contract;
    f.assignedGroups = {u"Days"_s};
    // The last value is what remains of the contract: 20 contracted and 8 worked leaves 12, while
    // 37.5 and 40 gives -2.5, so a candidate over contract is shown too.
    return OfferCandidate{EmployeeModel(f), weekly, contract - weekly};
}

// One row of the table: a name for failure traces, a factory, and an optional step for dialogs
// that change size or content after opening.
struct DialogCase
{
    const char *name;
    // Returns a new dialog parented to the given window; the test loop deletes it after use.
    std::function<QDialog *(QWidget *parent)> make;
    std::function<void(QDialog *shown)> then = {}; ///< a change made once the dialog shows
};

// Called afresh for each theme. The factories run after this function has returned, so they
// capture night and result by value; references to these locals would dangle.
std::vector<DialogCase> dialogCases()
{
    ShiftPattern::Fields night;
    night.id = u"night"_s;
    night.name = u"Waking night"_s;
    night.startTime = u"21:00"_s;
    // The end is earlier than the start, so this shift runs past midnight, ten hours from 21:00 to
    // 07:00.
    night.endTime = u"07:00"_s;
    BulkDeleteResult result;
    // Both counts match the rows below, one deleted and one blocked, and only the blocked row
    // carries a reason.
    result.deletedCount = 1;
    result.blockedCount = 1;
    result.results = {{u"a"_s, u"Ann Hughes"_s, u"deleted"_s, std::nullopt},
                      {u"b"_s, u"Bob Price"_s, u"blocked"_s, u"Has shifts on a published rota"_s}};
    return {
        {"typed confirmation",
         [](QWidget *p) {
             return new TypedConfirmationDialog({u"Delete staff member"_s,
                                                 {u"Deleting Ann O\u2019Neil removes her from every rota, her leave "
                                                  u"and her timesheets. This cannot be undone."_s},
                                                 u"Ann O\u2019Neil"_s,
                                                 u"Delete"_s,
                                                 u"To confirm, type the staff member's name below exactly as shown."_s},
                                                p);
         }},
        {"bulk delete result",
         [result](QWidget *p) {
             return new BulkDeleteResultDialog(u"Delete staff"_s, result,
                                               u"Kept records still have shifts on a published rota."_s, {}, p);
         }},
        {"WhatsApp delivery log error",
         [](QWidget *p) {
             return new WhatsAppDeliveryDialog(u"Could not read the WhatsApp delivery log: request timed out"_s, p);
         }},
        {"regenerate the live rota", [](QWidget *p) { return new LiveRegenerationChoiceDialog(3, p); }},
        {"shorten or move a shift",
         [night](QWidget *p) {
             auto *d = new CancelShiftDialog(u"Oak House, Mon 3 Mar, Waking night"_s, u"Ann Hughes"_s,
                                             QDate(2025, 3, 3), ShiftPattern(night), p);
             // The kind is set before the dialog opens, so its first layout already includes these
             // fields. The next case changes it after opening instead, when the dialog must grow
             // to fit.
             d->setKind(u"curtailed"_s);
             return d;
         }},
        {"a shift's cancellation turned into a move once open",
         [night](QWidget *p) {
             return new CancelShiftDialog(u"Oak House, Mon 3 Mar, Waking night"_s, u"Ann Hughes"_s, QDate(2025, 3, 3),
                                          ShiftPattern(night), p);
         },
         [](QDialog *d) { static_cast<CancelShiftDialog *>(d)->setKind(u"moved"_s); }},
        {"a shift pattern's refused entry",
         [](QWidget *p) {
             auto *d = new ShiftPatternDialog(std::nullopt, std::nullopt, {}, p);
             d->findChild<QLineEdit *>(u"patternName"_s)->setText(u"Early"_s);
             d->findChild<QLineEdit *>(u"patternStart"_s)->setText(u"25:00"_s);
             // The refusal is set directly, without a save, so the case tests only how the message
             // fits under its field. The text 25:00 entered above is the kind of value it refuses.
             d->setFieldErrors({}, u"Enter a 24-hour time as HH:mm, e.g. 08:00"_s, {});
             return d;
         }},
        {"Auto-Fill preview with its figure chips",
         [](QWidget *p) {
             AutoFillPreviewFacts facts;
             facts.figures = {6, 1, 86};
             facts.workersLower = u"care workers"_s;
             facts.shortNotice = 1;
             facts.thresholdHours = 72;
             facts.defaultsBasis = u"The default comes from the organisation's notice settings."_s;
             const ScheduleResult proposals = clippedProposals();
             QHash<QString, NoticePreviewShift> notice;
             NoticePreviewShift shortOne;
             // Notices are looked up by slot id, so the reference has to be a key that exists
             // among the proposals. Taking the first key keeps it right if the ids change.
             shortOne.ref = proposals.proposals.firstKey();
             shortOne.noticeHours = 21.6;
             shortOne.band = u"red"_s;
             notice.insert(shortOne.ref, shortOne);
             return new AutoFillPreviewDialog(proposals, clippedSlotLabel, notice, facts, p);
         }},
        {"Auto-Fill warnings",
         [](QWidget *p) { return new AutoFillWarningsDialog(clippedProposals().warnings, clippedSlotLabel, p); }},
        {"before you publish", [](QWidget *p) { return new PrePublishCheckDialog(clippedReport(), p); }},
        {"offer a shift",
         [](QWidget *p) {
             // Remaining hours come out as 12, -2.5 and 12, so the list has to fit a negative
             // figure as well. The send callback returns an empty text and does nothing else.
             auto *d = new OfferShiftSheet(
                 u"Rose House · Mon 03 Mar · Waking night"_s,
                 {clippedCandidate(u"s1"_s, u"Ben Okafor"_s, 20, 8),
                  clippedCandidate(u"s2"_s, u"Chloe Patel"_s, 37.5, 40),
                  clippedCandidate(u"s3"_s, u"Dan Hughes"_s, 30, 18)},
                 [](QStringList, std::optional<QString>) -> QCoro::Task<QString> { co_return QString(); }, p);
             QAbstractItemModel *rows = d->findChild<QListView *>(u"offerCandidates"_s)->model();
             // Ticks the first candidate through the model, so the dialog is measured with a
             // selection made.
             rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
             return d;
         }},
        {"offers on a shift",
         [](QWidget *p) {
             // One offer is still open, with a note and two people asked, and the other is filled,
             // so the dialog is measured with rows in two states.
             OpenShiftModel open;
             open.id = u"o1"_s;
             open.status = OpenShiftStatus::open;
             open.note = u"Cover needed while Ann is on leave"_s;
             open.offeredToStaffIds = {u"s1"_s, u"s2"_s};
             OpenShiftModel filled;
             filled.id = u"o2"_s;
             filled.status = OpenShiftStatus::filled;
             return new OpenShiftOffersDialog(
                 u"Rose House · Mon 03 Mar · Waking night"_s, {open, filled},
                 [](QString) -> QCoro::Task<OpenShiftModel> { co_return OpenShiftModel(); }, p);
         }},
        {"a sleep-in's candidate picker, live with someone in it",
         [](QWidget *p) {
             // A person already in the slot, working periods and the sleep-in flag are combined to
             // give the dialog its fullest content.
             CandidatePickerSlot slot;
             slot.label = u"Rose House · Mon 03 Mar · Sleep-in"_s;
             slot.current = testsupport::employee(u"a"_s, u"Ann Hughes"_s);
             slot.hasWorkingPeriods = true;
             slot.sleepIn = true;
             // Two candidates are valid and one is blocked with a reason, so the longer blocked
             // text is measured next to plain rows.
             QList<CandidateEntry> entries{
                 {testsupport::employee(u"b"_s, u"Ben Okafor"_s), {}, ValidationResult::valid(), {}, false},
                 {testsupport::employee(u"c"_s, u"Chloe Patel"_s), {}, ValidationResult::valid(), {}, false},
                 {testsupport::employee(u"d"_s, u"Dan Hughes"_s),
                  {},
                  ValidationResult::blocked(u"Rest Block: Only 7.0h rest after the Early"_s),
                  {},
                  false}};
             return new CandidatePickerDialog(slot, entries, {}, p);
         }},
        {"a site after a failed save",
         [](QWidget *p) {
             // Static because the form goes on using the source after this factory returns: the
             // step below saves through it. A local source would be gone by then.
             static RefusingSitesSource sites;
             SiteModel::Fields f;
             f.id = u"w"_s;
             f.name = u"Wyre House"_s;
             f.address = u"27 Wyre Road, Fleetwood FY7 6JF"_s;
             f.timezone = u"Europe/London"_s;
             // The position is filled in so that the save gets past the form's own check for one
             // and reaches the refusing source. The next case leaves it out on purpose.
             f.latitude = 53.9236;
             f.longitude = -3.013;
             f.addressSet = true;
             f.coordinatesSet = true;
             f.geofenceRadiusMeters = 150;
             return new SiteFormDialog(SiteModel(f), sites, p);
         },
         [](QDialog *d) {
             auto *form = static_cast<SiteFormDialog *>(d);
             // Gives the form a real change to save. It also makes this a record that has been
             // edited, which matters when Esc is pressed in the test loop.
             form->nameField()->edit()->setText(u"Wyre House (north wing)"_s);
             testsupport::runTask(form->save());
             // ASSERT_TRUE returns from this lambda only, so the test loop still goes on to
             // measure and close the dialog.
             ASSERT_TRUE(form->errorLabel()->isVisible());
             // isVisible() stays true for a label scrolled out of view. The visible region equals
             // the full rectangle only when no parent cuts any of it off.
             EXPECT_EQ(form->errorLabel()->visibleRegion(), QRegion(form->errorLabel()->rect()))
                 << "the refusal is in sight whole, not scrolled off below the form";
         }},
        {"a site without a position after Save",
         [](QWidget *p) {
             // Here the form stops at its own position check, so the errors expected below come
             // from the form and not from the source's refusal.
             static RefusingSitesSource sites;
             SiteModel::Fields f;
             f.id = u"w"_s;
             f.name = u"Wyre House"_s;
             f.address = u"27 Wyre Road, Fleetwood FY7 6JF"_s;
             f.timezone = u"Europe/London"_s;
             f.addressSet = true;
             return new SiteFormDialog(SiteModel(f), sites, p);
         },
         [](QDialog *d) {
             auto *form = static_cast<SiteFormDialog *>(d);
             form->latitudeField()->edit()->clear();
             form->longitudeField()->edit()->clear();
             QCoreApplication::processEvents();
             // Widths are taken once the open dialog has settled and before the errors appear, so
             // any later difference is due to the messages.
             const int dialogWidth = form->width();
             const int latitudeWidth = form->latitudeField()->width();
             const int longitudeWidth = form->longitudeField()->width();
             // The task has to finish before the errors are read; the events processed next let
             // the layout take up the new lines.
             testsupport::runTask(form->save());
             QCoreApplication::processEvents();
             for (FormField *field : {form->latitudeField(), form->longitudeField()}) {
                 EXPECT_EQ(field->errorText(), u"Required \u2014 a site without a position has no geofence."_s);
                 // The error label's name is built from the wrapped field's own object name, so
                 // the same lookup serves both fields.
                 const auto *error = field->findChild<QLabel *>(field->field()->objectName() + u"Error"_s);
                 ASSERT_NE(error, nullptr);
                 EXPECT_LE(error->width(), field->width()) << "the error wraps inside its field";
             }
             EXPECT_EQ(form->width(), dialogWidth);
             EXPECT_EQ(form->latitudeField()->width(), latitudeWidth) << "the pair keeps its widths";
             EXPECT_EQ(form->longitudeField()->width(), longitudeWidth);
         }},
        {"adjust hours with its refusal",
         [](QWidget *p) {
             TimesheetEntry entry;
             entry.id = u"e1"_s;
             // 450 minutes is 7 h 30 min. Both fields are emptied below, so Save is pressed with
             // no hours entered and the dialog has to show its refusal.
             entry.computedPayableMinutes = 450;
             return new AdjustHoursDialog(entry, u"Care worker"_s, p);
         },
         [](QDialog *d) {
             auto *adjust = static_cast<AdjustHoursDialog *>(d);
             adjust->hoursField()->clear();
             adjust->minutesField()->clear();
             // Read before the click, because the new message must make the dialog taller and not
             // squeeze the rows already there.
             const int before = adjust->height();
             QTest::mouseClick(adjust->saveButton(), Qt::LeftButton);
             QCoreApplication::processEvents();
             ASSERT_TRUE(adjust->errorLabel()->isVisible());
             EXPECT_GT(adjust->height(), before) << "the dialog grows for its message";
             EXPECT_EQ(adjust->errorLabel()->visibleRegion(), QRegion(adjust->errorLabel()->rect()))
                 << "the message is in sight whole";
         }},
        {"a reason asked for under a message of several lines",
         [](QWidget *p) {
             // The message has two paragraphs parted by an empty line, so the label needs a height
             // that suits its wrapped width, and the reason field must still fit below it.
             return new ReasonDialog({.title = u"Place a legal hold?"_s,
                                      .message = u"A hold keeps this document whatever its retention date says, and "
                                                 "blocks it from being disposed of or erased. Use it when a tribunal "
                                                 "claim, an investigation or an inspection means the record has to be "
                                                 "preserved.\n\nIt never shortens retention — only extends it."_s,
                                      .confirm = u"Place hold"_s,
                                      .required = true},
                                     p);
         }},
        {"pick a date",
         [](QWidget *p) {
             // The starting day lies between minimum and maximum, so the dialog opens on a date
             // that can be chosen.
             return new DatePickerDialog({.objectName = u"datePicker"_s,
                                          .title = u"Date of Birth"_s,
                                          .initial = QDate(1990, 1, 1),
                                          .minimum = QDate(1950, 1, 1),
                                          .maximum = QDate(2025, 3, 5)},
                                         p);
         }},
    };
}

TEST(NothingClipped, DialogsAt1280By720InBothThemes)
{
    testsupport::AppThemeScope theme;
    // Preferences are kept in memory, so switching the theme here leaves the user's stored
    // settings alone.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    for (const bool dark : {false, true}) {
        // toggle() only flips the current state, so it runs just when the service differs from the
        // wanted theme. The loop then holds whichever theme the service starts in.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        theme.apply(dark);
        // A new window for each pass, so parent and dialogs are created after the theme has been
        // applied.
        QWidget window;
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const DialogCase &c : dialogCases()) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " (dark)" : " (light)"));
            QPointer<QDialog> dialog = c.make(&window);
            // The dialog must outlive its closing: its visibility is read after Esc and it is
            // deleted by hand at the end of the pass.
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            // open() returns at once, whereas exec() would block here until someone closed the
            // dialog.
            dialog->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QCoreApplication::processEvents();
            if (c.then) {
                c.then(dialog);
                // The step may have added messages or fields, so the layout settles again before
                // anything is measured.
                QCoreApplication::processEvents();
            }
            // The dialog as a whole must fit the screen size; clippedControls only compares
            // controls with the dialog, so it would miss one that grew too large.
            EXPECT_LE(dialog->height(), 720);
            EXPECT_LE(dialog->width(), 1280);
            const QStringList clipped = clippedControls(dialog);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"\n"_s).toStdString();
            QTest::keyClick(dialog, Qt::Key_Escape);
            // A record dialog whose entry was changed first asks whether to drop it.
            QPushButton *discard = nullptr;
            // A dialog that Esc closed skips the wait altogether. Otherwise up to a second is
            // allowed for the question's confirm button, and the click happens only once the
            // search has found it visible, so discard is never null there.
            if (dialog->isVisible()
                && testsupport::waitUntil(
                    [&] {
                        discard = dialog->findChild<QPushButton *>(u"confirmDialogConfirm"_s);
                        return discard && discard->isVisible();
                    },
                    1000))
                QTest::mouseClick(discard, Qt::LeftButton);
            // Closing may take a few turns of the event loop, so it is waited for and not checked
            // at once.
            EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }, 1000));
            // Removes the dialog from the window before the next case, so no earlier dialog stays
            // behind among its children.
            delete dialog;
        }
    }
    // The service goes before the store, the reverse of the order in which they were installed.
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
}

TEST(NothingClipped, SignInPagesWithTheFirstLoginCardAt1280By720InBothThemes)
{
    testsupport::AppThemeScope theme;
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    // Installed before any page is made, so the sign-in page finds the credentials from the start.
    AuthGateway::install(std::make_unique<FirstLoginGateway>());
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        for (const bool staffLogin : {true, false}) {
            SCOPED_TRACE(std::string(staffLogin ? "staff sign-in" : "change password")
                         + (dark ? " (dark)" : " (light)"));
            // Held by a smart pointer inside the loop, so each page is destroyed before the next
            // is built and before the gateway is removed at the end.
            std::unique_ptr<QWidget> page;
            if (staffLogin)
                page = std::make_unique<StaffLoginScreen>();
            else
                page = std::make_unique<ChangePasswordScreen>();
            page->resize(1280, 720);
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
            // The card appears only after the credentials have been fetched, so measuring at once
            // could miss it. The change-password page has nothing to wait for.
            if (staffLogin) {
                ASSERT_TRUE(testsupport::waitUntil(
                    [&] { return page->findChild<QWidget *>(u"staffLoginBootstrapCard"_s) != nullptr; }));
            }
            QCoreApplication::processEvents();
            const QStringList clipped = clippedControls(page.get());
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"\n"_s).toStdString();
        }
    }
    // By now no page is left that could still use the gateway or the store.
    AuthGateway::install(nullptr);
    PreferenceStore::install(nullptr);
}

TEST(NothingClipped, AMessageWithActionsShowsItsButtonsWhole)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The message and its action are long enough to put pressure on the bar's width, and the
    // action itself does nothing.
    SnackBar *bar = SnackBar::showWithAction(&window, u"Offer sent to 3 staff for Oak House, Mon 3 Mar, Early."_s,
                                             u"Withdraw"_s, [] {});
    QCoreApplication::processEvents();
    const QStringList clipped = clippedControls(&window);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"\n"_s).toStdString();
    for (QPushButton *b : {bar->actionButton(), bar->dismissButton()}) {
        // clippedControls compares with the window alone. A button can lie inside the window and
        // still be cut off by the bar that holds it, so its box is checked against the bar too.
        const QRect inBar(b->mapTo(bar, QPoint(0, 0)), b->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << b->text().toStdString();
        // No pixel of slack here, unlike in clippedControls: the buttons must have their full
        // preferred height.
        EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
    }
}

TEST(NothingClipped, AMessageOverADialogLeavesItsButtonsClear)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Declared after its parent window, so it is destroyed first. The other way round, the window
    // would delete a child that lives on the stack.
    LiveRegenerationChoiceDialog dialog(2, &window);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The bar is shown on the dialog itself, so both share one coordinate system for the overlap
    // check.
    SnackBar *bar = SnackBar::show(&dialog, u"Could not regenerate the rota: the server did not answer in time."_s,
                                   SnackBar::Kind::error);
    QCoreApplication::processEvents();
    const QRect barBox(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        // The bar's own buttons lie within its box and would always overlap it, so they are
        // skipped, as are hidden ones.
        if (!b->isVisible() || bar->isAncestorOf(b))
            continue;
        // Both boxes are in dialog coordinates. Any shared area means the message covers part of a
        // button the user may need.
        EXPECT_FALSE(barBox.intersects(QRect(b->mapTo(&dialog, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
