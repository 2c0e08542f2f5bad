/*
 * Shows one record of feature settings as switches and minute fields and stores each change as it
 * is made. addSwitch() ties a check box to a bool member of the record, while commitThreshold()
 * and commitTolerance() check typed minutes; the changes from all three go to save(). save()
 * applies the change to a freshly read record, writes it, and puts the answer on show through
 * takeRecord(), which calls render(). Two members steer this: m_shown is empty until the first
 * load answers, and nothing is saved before then; m_saving is set while a save runs, and further
 * input is ignored meanwhile.
 */
#include "app/ui/screens/admin/optional_features_panel.h"

#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/screens/admin/admin_settings_support.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// A whole decimal number, blanks around it allowed; none for anything else.
std::optional<qint64> featureWholeNumber(const QString &text)
{
    // " 30 " gives 30; an empty text, "2.5" or a number too large for 64 bits gives none. "-3"
    // does parse, so the callers check the range themselves.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Reads, changes and writes in that order; if the read throws, nothing is written. Source and
// change are taken by value because a coroutine keeps its parameters in its own frame, where they
// last across the waits. The object behind the pointer has to outlive the save.
QCoro::Task<OrgFeatureToggles> featureSaveFresh(AdminSettingsSource *source,
                                                std::function<void(OrgFeatureToggles &)> change)
{
    OrgFeatureToggles fresh = co_await source->getOrgFeatureToggles();
    change(fresh);
    OrgFeatureToggles stored = co_await source->updateOrgFeatureToggles(fresh);
    // The answer to the update is returned, not the record that was sent, so the panel ends up
    // showing what the service says is stored.
    co_return stored;
}

} // namespace

// Builds in two passes: addSwitch() creates the rows and files them by key, and the column is
// filled from those keys further down. A new switch therefore needs its key in the second pass as
// well, or its row is left out of the layout. load() comes last because takeRecord() writes to the
// text fields and render() looks up rows, so all of them must exist.
OptionalFeaturesPanel::OptionalFeaturesPanel(AdminSettingsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_card(new QFrame())
{
    setObjectName(u"optionalFeaturesPanel"_s);
    m_card->setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);

    // The last argument is a pointer to a member of OrgFeatureToggles: it tells which bool this
    // switch reads and writes. The key "checkin" files the row and gives the box the name
    // "feature-checkin".
    addSwitch(u"checkin"_s, u"Check-in and check-out"_s,
              u"Let staff check in and out of their shifts in Ostrail. Turn this off and the buttons disappear from "
              u"their app straight away \u2014 times already recorded are kept and stay on the Attendance screen."_s,
              &OrgFeatureToggles::checkinEnabled);
    addSwitch(u"geofence"_s, u"Geofenced check-in"_s,
              u"Record where staff are when they check in and out, and flag anyone outside the site. Off by default "
              u"\u2014 switch on once your sites have coordinates set. Staff can always check in either way; being "
              u"outside only flags it, it never blocks them."_s,
              &OrgFeatureToggles::geofenceCheckinEnabled);
    addSwitch(u"enforce-geofence"_s, u"Only allow check-in inside the geofence"_s,
              u"Refuse a check-in or check-out taken outside the site radius, instead of just flagging it. Staff "
              u"whose phone cannot get a location are never blocked \u2014 only a position actually measured "
              u"outside the radius is refused, so nobody is locked out by a lost signal."_s,
              &OrgFeatureToggles::checkinEnforceGeofence);
    addSwitch(u"no-show"_s, u"Alert when nobody checks in"_s,
              u"If a shift has started and the staff member has not checked in, remind them and tell your admins. "
              u"Only useful if your staff actually use check-in \u2014 with it switched on elsewhere, every shift "
              u"looks like a no-show. Never affects the rota or anyone's pay."_s,
              &OrgFeatureToggles::noShowAlertsEnabled);
    // This layout is only placed in the column further down, between the no-show row and the
    // tolerance row.
    auto *thresholdBox = new QVBoxLayout();
    m_threshold = FormField::add(thresholdBox,
                                 {.label = u"Alert after (minutes past the start)"_s,
                                  .name = u"no-show-threshold-field"_s,
                                  .help = u"Between 5 and 1440. 30 gives a late carer time to check in from the "
                                          u"doorstep before anyone is chased."_s},
                                 m_card);
    // Only a hint to on-screen keyboards: other characters can still be typed or pasted, so
    // commitThreshold() parses and checks the text.
    m_threshold->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Return is what commits the threshold; unlike the tolerance fields below, leaving the field
    // sends nothing.
    connect(m_threshold->edit(), &QLineEdit::returnPressed, this, [this] { commitThreshold(); });
    addSwitch(u"tolerance"_s, u"Check-in/out time tolerance"_s,
              u"Flag when staff check in or out earlier or later than their scheduled shift time, on the Attendance "
              u"screen. Never blocks a check-in or check-out \u2014 purely informational, same as geofencing."_s,
              &OrgFeatureToggles::checkinToleranceEnabled);
    // One container for both tolerance fields, so that render() shows or hides them together.
    m_tolerances = new QWidget(m_card);
    auto *toleranceRow = new QHBoxLayout(m_tolerances);
    toleranceRow->setContentsMargins(0, 0, 0, 0);
    auto *earlyColumn = new QVBoxLayout();
    auto *lateColumn = new QVBoxLayout();
    m_early = FormField::add(earlyColumn,
                             {.label = u"Early tolerance (minutes)"_s, .name = u"checkin-early-tolerance-field"_s},
                             m_tolerances);
    m_late = FormField::add(
        lateColumn, {.label = u"Late tolerance (minutes)"_s, .name = u"checkin-late-tolerance-field"_s}, m_tolerances);
    toleranceRow->addLayout(earlyColumn, 1);
    toleranceRow->addLayout(lateColumn, 1);
    // The flag is captured by value, so each field's handler keeps its own side.
    for (const bool early : {true, false}) {
        FormField *field = early ? m_early : m_late;
        field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // Submitting or leaving the field commits it (not while a save runs); typing clears its error.
        connect(field->edit(), &QLineEdit::editingFinished, this, [this, early] {
            // Disabling the focused field in render() takes its focus away, which can emit
            // editingFinished once more. save() has set m_saving by then, so this test keeps a
            // second save from starting.
            if (!m_saving)
                commitTolerance(early);
        });
        // textEdited reports typing by the user but not setText(), so takeRecord() has to clear
        // the errors itself.
        connect(field->edit(), &QLineEdit::textEdited, field, [field] { field->setError(QString()); });
    }
    addSwitch(u"timesheets"_s, u"Timesheets"_s,
              u"Compare scheduled vs actual hours per pay period and flag variances for manager approval. Actual "
              u"hours come from staff checking in and out in Ostrail \u2014 a shift nobody checked out of has to "
              u"have its hours entered by hand before the period can be approved."_s,
              &OrgFeatureToggles::timesheetsEnabled);
    addSwitch(u"pay-records"_s, u"Pay records"_s,
              u"Compute gross pay per period from approved timesheets, using each staff member's pay rate or your "
              u"organisation default. Covers base pay and weekly overtime only \u2014 no night, weekend or "
              u"bank-holiday premiums, and no deductions or tax."_s,
              &OrgFeatureToggles::payRecordsEnabled);
    addSwitch(u"dual-holiday-pay"_s, u"Dual holiday pay"_s,
              u"When approving annual leave, work out what it is worth two ways side by side: the Harpur Trust "
              u"(Brazel) 52-week average of pay actually earned, and contracted hours at the hourly rate. You choose "
              u"which one applies and it is recorded with the leave. Needs approved timesheets with pay records to "
              u"average over \u2014 without them there is no history to work from."_s,
              &OrgFeatureToggles::dualHolidayPayEnabled);
    addSwitch(u"ai-notes"_s, u"AI note summaries"_s,
              u"Let managers generate a plain-English digest of a period's handover notes. Summaries are a reading "
              u"aid, never the care record.\n\nWhat is sent: the notes themselves and, in the header of each one, "
              u"the service user's real name. Note details routinely include health information \u2014 symptoms, "
              u"medication given, injuries, behaviour and incident accounts. This is special category data under UK "
              u"GDPR Article 9.\n\nWhere it goes: Google's Gemini API, which processes it outside the UK. Turning "
              u"this on is your organisation's decision as controller \u2014 satisfy yourself you have a lawful basis "
              u"and an Article 9 condition, and say so in your privacy notice. Every summary is logged against the "
              u"notes it used and the manager who asked."_s,
              &OrgFeatureToggles::aiNotesSummaryEnabled);
    addSwitch(u"handover"_s, u"Handover before notes"_s,
              u"Hold back new notes for a client until the previous shift there has handed over. Staff can always "
              u"read everything \u2014 only adding a note waits, only a shift that has already ended holds it, and "
              u"the wait ends by itself 2 hours after that shift finished, so care is never stopped by paperwork. "
              u"Writing the handover itself is never held back. Turning this off does not lift the separate rule "
              u"below about when notes can be added \u2014 that is its own switch."_s,
              &OrgFeatureToggles::handoverEnabled);
    addSwitch(u"notes-window"_s, u"Shift records only while on shift"_s,
              u"Staff can fill in notes, tasks and checklists during a shift and for 2 hours after it finishes, and "
              u"not outside that. Turn this off if your staff routinely write up later \u2014 a record added days "
              u"afterwards is still valid, it just is not a contemporaneous one. Either way this never applies to "
              u"you: managers can add and edit records for any date."_s,
              &OrgFeatureToggles::notesWindowEnforced);

    // The rows in the order they show: each switch's row, the threshold under the no-show switch and the
    // tolerances under theirs.
    const QStringList order{u"checkin"_s, u"geofence"_s, u"enforce-geofence"_s, u"no-show"_s};
    for (const QString &key : order)
        column->addWidget(m_rowByKey.value(key));
    column->addLayout(thresholdBox);
    column->addWidget(m_rowByKey.value(u"tolerance"_s));
    column->addWidget(m_tolerances);
    for (const QString &key :
         {u"timesheets"_s, u"pay-records"_s, u"dual-holiday-pay"_s, u"ai-notes"_s, u"handover"_s, u"notes-window"_s})
        column->addWidget(m_rowByKey.value(key));

    m_load = new ScreenLoad(m_card, {}, this);
    m_load->setRetry([this] { load(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load);
    load();
}

OptionalFeaturesPanel::~OptionalFeaturesPanel() = default;

QString OptionalFeaturesPanel::toleranceError()
{
    return u"Enter a whole number of minutes, 0 or more."_s;
}

QString OptionalFeaturesPanel::thresholdMessage()
{
    return u"Enter a number of minutes between 5 and 1440. Under 5 would alert on ordinary lateness."_s;
}

// Builds a check box with its explanation and registers the row twice: m_switches lets render()
// set the tick from the record, and m_rowByKey lets the constructor place the row and render()
// hide it. Keys must be unique, since a second insert under the same key replaces the first row's
// entry.
QCheckBox *OptionalFeaturesPanel::addSwitch(const QString &key, const QString &title, const QString &subtitle,
                                            bool OrgFeatureToggles::*field)
{
    auto *row = new QWidget(m_card);
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 6, 0, 6);
    rowLayout->setSpacing(2);
    auto *box = new QCheckBox(title, row);
    box->setObjectName(u"feature-"_s + key);
    auto *line = new QLabel(subtitle, row);
    line->setObjectName(u"feature-"_s + key + u"-subtitle"_s);
    line->setWordWrap(true);
    line->setProperty("role", u"subdued"_s);
    line->setContentsMargins(28, 0, 0, 0);
    rowLayout->addWidget(box);
    rowLayout->addWidget(line);
    m_switches.insert(box, field);
    m_rowByKey.insert(key, row);
    // clicked is emitted for a user's press but not for setChecked(), so render() can set the
    // ticks without starting a save.
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
        // The box has already flipped by the time this runs; during a save render() puts it back
        // to the value in m_shown.
        if (m_saving || !m_shown) {
            render();
            return;
        }
        // The member pointer and the new value are captured by value, because the change is
        // applied later, to the record that save() reads afresh.
        save([field, on](OrgFeatureToggles &t) { t.*field = on; });
    });
    return box;
}

// Serves both the first load and the retry. Its answer is what first fills m_shown, and from then
// on the switches and fields can save.
void OptionalFeaturesPanel::load()
{
    m_load->load<OrgFeatureToggles>([this] { return m_source.getOrgFeatureToggles(); },
                                    [this](OrgFeatureToggles record) {
                                        takeRecord(record);
                                        return true;
                                    },
                                    u"Could not load the optional features"_s);
}

// Called with the loaded record and with the answer of each successful save. All three fields are
// rewritten, so a number typed in one but not yet committed gives way to the stored one when
// another setting is saved.
void OptionalFeaturesPanel::takeRecord(const OrgFeatureToggles &record)
{
    m_shown = record;
    // A new record from the server fills the text fields; a rebuild with the same one leaves what was typed.
    m_threshold->edit()->setText(QString::number(record.noShowThresholdMinutes));
    m_early->edit()->setText(QString::number(record.checkinEarlyToleranceMinutes));
    m_late->edit()->setText(QString::number(record.checkinLateToleranceMinutes));
    m_early->setError(QString());
    m_late->setError(QString());
    render();
}

// Brings the widgets in line with m_shown and m_saving and can be called at any time; before the
// first record it does nothing. It leaves the text of the minute fields alone, so a rebuild does
// not wipe what is being typed.
void OptionalFeaturesPanel::render()
{
    if (!m_shown)
        return;
    const OrgFeatureToggles &t = *m_shown;
    // While a save runs the switches are inert, not disabled: a press is undone here (see addSwitch), and the
    // ticked one keeps the focus, so neither the keyboard nor the page's scroll position moves.
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const QSignalBlocker block(it.key());
        // Reads the member that addSwitch() stored for this box: for the "checkin" switch that is
        // t.checkinEnabled.
        it.key()->setChecked(t.*(it.value()));
    }
    // A hidden row keeps its stored value, which every save sends back.
    m_rowByKey.value(u"enforce-geofence"_s)->setVisible(t.geofenceCheckinEnabled);
    m_threshold->setVisible(t.noShowAlertsEnabled);
    m_tolerances->setVisible(t.checkinToleranceEnabled);
    for (FormField *field : {m_threshold, m_early, m_late})
        field->edit()->setEnabled(!m_saving);
}

// Does not test m_saving itself: the callers do so first, which keeps it to one save at a time.
// They drop the returned task, which runs on by itself.
QCoro::Task<void> OptionalFeaturesPanel::save(Change change)
{
    QPointer<OptionalFeaturesPanel> self(this);
    // Set before render(), which disables the text fields on the strength of it.
    m_saving = true;
    render();
    // The work returns no value, so the stored record comes back through this shared holder. It is
    // still empty after a failed save, and that is how the code below tells the two outcomes
    // apart.
    auto stored = std::make_shared<std::optional<OrgFeatureToggles>>();
    // Copied out so that the work does not go through the panel, which may be deleted while the
    // save runs.
    AdminSettingsSource *source = &m_source;
    const adminsettings::Work work = [source, change, stored]() -> QCoro::Task<void> {
        return adminsettings::assignFrom(featureSaveFresh(source, change), stored);
    };
    co_await ScreenAction::run(this, work, u"Failed to update"_s);
    // The panel may have been deleted during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    // Cleared before takeRecord() or render() runs, since both end by enabling the text fields
    // according to it.
    m_saving = false;
    // After a failure m_shown still holds the earlier record, so the switch goes back, while a
    // typed number stays in its field to be corrected or sent again.
    if (*stored)
        takeRecord(**stored);
    else
        render(); // the switch shows the stored value again
}

// Relies on the editingFinished handler to have ruled out a running save. Bad input is reported at
// the field itself and leaves the stored record alone.
void OptionalFeaturesPanel::commitTolerance(bool early)
{
    if (!m_shown)
        return;
    FormField *field = early ? m_early : m_late;
    const std::optional<qint64> minutes = featureWholeNumber(field->edit()->text());
    // "0" is accepted and means no tolerance; "-1", "2.5" and an empty field show the error.
    if (!minutes || *minutes < 0) {
        field->setError(toleranceError());
        return;
    }
    field->setError(QString());
    const qint64 value = *minutes;
    // early and value are copied because the change runs after this call has returned; early then
    // picks which of the two members is set.
    save([early, value](OrgFeatureToggles &t) {
        (early ? t.checkinEarlyToleranceMinutes : t.checkinLateToleranceMinutes) = value;
    });
}

// Tests m_saving here because returnPressed is connected straight to it, with no guard in between.
void OptionalFeaturesPanel::commitThreshold()
{
    if (!m_shown || m_saving)
        return;
    const std::optional<qint64> minutes = featureWholeNumber(m_threshold->edit()->text());
    // Both limits are included: 5 and 1440 are saved, 4 and 1441 are refused with a message, and
    // the typed text stays.
    if (!minutes || *minutes < 5 || *minutes > 1440) {
        SnackBar::show(this, thresholdMessage());
        return;
    }
    // Pressing Return on the number already stored sends nothing.
    if (*minutes == m_shown->noShowThresholdMinutes)
        return;
    const qint64 value = *minutes;
    save([value](OrgFeatureToggles &t) { t.noShowThresholdMinutes = value; });
}
