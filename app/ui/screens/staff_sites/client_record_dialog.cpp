/*
 * Builds a scrolling form for adding or editing a client and turns its boxes back into a record.
 * prepare() does the reads first and yields the inputs; the constructor derives the starting
 * choices from them and only then builds the widgets. Text boxes are read when validating and
 * saving, while the ticks, site, key worker and group are mirrored into members as the user
 * changes them. save() validates, assembles a request and hands it to the ClientsSource, which the
 * dialog holds by reference and which must therefore outlive it. The coroutines may resume after
 * the dialog or its context widget is gone, so they recheck guarded pointers after waiting.
 */
#include "app/ui/screens/staff_sites/client_record_dialog.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/client_rules.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/discard_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Read afresh on each call. Texts built from it stay as they were when the dialog was built,
// because nothing here listens for a later change of the word.
QString clientWord()
{
    return ChildEntityLabel::instance().singular().value();
}

// A missing coordinate becomes an empty box, which recordToSave() reads back as none, so an
// untouched blank stays blank.
QString optionalCoordinate(const std::optional<double> &value)
{
    return value ? clientrules::sixDecimals(*value) : QString();
}

} // namespace

// m_editing is taken from m_in because `inputs` has already been moved from at that point. This
// depends on m_in being declared before m_editing in the class.
ClientRecordDialog::ClientRecordDialog(ClientDialogInputs inputs, ClientsSource &source, QWidget *barAnchor,
                                       QWidget *parent)
    : QDialog(parent)
    , m_in(std::move(inputs))
    , m_source(source)
    , m_barAnchor(barAnchor)
    , m_editing(m_in.client.has_value())
{
    setObjectName(u"clientRecordDialog"_s);
    setModal(true);
    m_chosenBranch = m_in.openingBranch;
    if (m_in.client) {
        // The keys of the migrated staffing map are the patterns that start ticked, so a client
        // still holding the older staffing form opens with its shifts selected.
        const ServiceUserModel migrated = m_in.client->migrateLegacyStaffingRequirements(m_in.patterns);
        m_selected = migrated.shiftStaffingRequirements().keys();
        m_groupValue = m_in.client->group();
        // The stored key worker is kept only while still among the client's assigned staff.
        // Otherwise the value stays none, and the next save writes none.
        const auto &keyWorker = m_in.client->keyWorkerStaffId();
        if (keyWorker && m_in.client->assignedStaffIds().contains(*keyWorker))
            m_keyWorkerValue = keyWorker;
    } else {
        m_groupValue = u"General"_s;
    }
    // Must come after the values above: the build steps read m_chosenBranch, m_selected,
    // m_groupValue and m_keyWorkerValue to set the first state of their widgets.
    build();
    DiscardGuard::install(this);
}

ClientRecordDialog::~ClientRecordDialog() = default;

// Lays out a title, a scroll area with the form, and a button row outside the scroll area so that
// Save and Cancel stay in view. The site, shift, key worker and group sections are added by their
// own methods, in the order they appear on screen.
void ClientRecordDialog::build()
{
    const QString word = clientWord();
    const QString wordLower = word.toLower();
    const QString workersLower = SectorVocabulary::instance().workerPluralLower();
    setWindowTitle((m_editing ? u"Edit "_s : u"New "_s) + word);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto *title = roleLabel(windowTitle(), u"dialogTitle"_s, this, u"clientDialogTitle"_s);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(4);
    scroll->setWidget(content);
    // The form sits on the dialog's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the content's background filling on.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Points into m_in, which keeps the record for the dialog's lifetime; null for a new client,
    // which is why each prefill below has an empty alternative.
    const ServiceUserModel *c = m_in.client ? &*m_in.client : nullptr;

    m_name = FormField::add(
        form, {.label = u"Full Name"_s, .name = u"clientName"_s, .required = true, .icon = u"person"_s}, content);
    m_name->edit()->setMaxLength(200); // the bound of every person's name here, staff and clients alike
    m_name->edit()->setText(c ? c->name() : QString());
    m_initials = FormField::add(form, {.label = u"Initials"_s, .name = u"clientInitials"_s}, content);
    m_initials->edit()->setPlaceholderText(u"e.g., H.R."_s);
    m_initials->edit()->setText(c ? c->initials() : QString());
    // textEdited fires for typing but not for setText(), so the handler does not call itself.
    // setText() moves the cursor to the end, hence the restore: typing "b" between the letters of
    // "AC" gives "ABC" with the cursor still after the B.
    connect(m_initials->edit(), &QLineEdit::textEdited, this, [edit = m_initials->edit()](const QString &text) {
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });

    m_address = new AddressAutocompleteField({.initialValue = c ? c->address() : QString(),
                                              .placeholder = u"Full address including postcode"_s,
                                              .maxLines = 2,
                                              .maxLength = 500,
                                              .name = u"clientAddress"_s},
                                             content);
    // Picking a suggestion goes through the same public method that other code can call, so the
    // address and the position boxes are filled by one rule.
    connect(m_address, &AddressAutocompleteField::placeSelected, this, [this](const PlaceDetails &place) {
        takePickedPlace(place.formattedAddress, place.latitude, place.longitude);
    });
    auto *addressField = new FormField(m_address, {.label = u"Address"_s, .name = u"clientAddressField"_s}, content);
    form->addWidget(addressField);
    form->addSpacing(10);

    form->addWidget(roleLabel(u"Check-in area"_s, u"semibold"_s, content, u"clientCheckInHeading"_s));
    form->addWidget(roleLabel(u"Where "_s + workersLower
                                  + u" must be to check in and out of a shift here. Resolve from the address above, "
                                    "or type exact coordinates if geocoding picks the wrong point."_s,
                              u"note"_s, content));
    form->addSpacing(6);
    // The section builders take their parent widget from the layout. That works because `form` is
    // already installed on `content`; a layout not yet attached would give null.
    buildSiteField(form);

    auto *note = new QFrame(content);
    note->setObjectName(u"clientFallbackNote"_s);
    note->setProperty("role", u"cautionNote"_s);
    auto *noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(12, 10, 12, 10);
    noteLayout->setSpacing(10);
    auto *noteIcon = new QLabel(note);
    noteIcon->setPixmap(ShellIcons::pixmap(u"info"_s, ShellTheme::current().warning, 20, devicePixelRatioF()));
    noteIcon->setAlignment(Qt::AlignTop);
    noteLayout->addWidget(noteIcon, 0, Qt::AlignTop);
    m_fallbackNote = roleLabel(u"If left blank, the address and coordinates of the site this "_s + wordLower
                                   + u" belongs to will be used for geofencing. For a "_s + wordLower
                                   + u" visited in their own home that means check-ins by their "_s + workersLower
                                   + u" are measured from the site address, not theirs \u2014 "_s + workersLower
                                   + u" at the right door can be recorded as outside the check-in area."_s,
                               {}, note, u"clientFallbackNoteText"_s);
    noteLayout->addWidget(m_fallbackNote, 1);
    form->addWidget(note);
    form->addSpacing(8);

    auto *pair = new QHBoxLayout();
    pair->setSpacing(12);
    // These two columns have no parent widget until `pair` joins the form below, so `content` is
    // passed to their fields explicitly.
    auto *pairLeft = new QVBoxLayout();
    auto *pairRight = new QVBoxLayout();
    m_latitude = FormField::add(pairLeft, {.label = u"Latitude"_s, .name = u"clientLatitude"_s}, content);
    m_latitude->edit()->setPlaceholderText(u"e.g. 52.6369"_s);
    m_latitude->edit()->setText(optionalCoordinate(c ? c->latitude() : std::nullopt));
    m_longitude = FormField::add(pairRight, {.label = u"Longitude"_s, .name = u"clientLongitude"_s}, content);
    m_longitude->edit()->setPlaceholderText(u"e.g. -1.1398"_s);
    m_longitude->edit()->setText(optionalCoordinate(c ? c->longitude() : std::nullopt));
    for (QLineEdit *edit : {m_latitude->edit(), m_longitude->edit()})
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pair->addLayout(pairLeft, 1);
    pair->addLayout(pairRight, 1);
    form->addLayout(pair);

    auto *lookUp = new QPushButton(ShellIcons::icon(u"search"_s, ShellTheme::current().subdued, 18),
                                   u"Look Up Coordinates"_s, content);
    lookUp->setObjectName(u"clientLookUpCoordinates"_s);
    lookUp->setEnabled(false);
    form->addWidget(lookUp, 0, Qt::AlignLeft);
    form->addWidget(
        roleLabel(u"Coordinate lookup isn't available on this platform \u2014 enter coordinates manually above."_s,
                  u"note"_s, content));
    form->addSpacing(8);

    m_radius = FormField::add(
        form, {.label = u"Geofence radius (metres)"_s, .name = u"clientRadius"_s, .icon = u"my_location"_s}, content);
    m_radius->edit()->setPlaceholderText(u"Leave blank to use your organisation's default radius"_s);
    m_radius->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Only a stored radius is shown. A client without one leaves the box blank, and the
    // placeholder then explains that the organisation's default applies.
    if (c && c->geofenceRadiusMeters())
        m_radius->edit()->setText(QString::number(*c->geofenceRadiusMeters()));

    buildPatternRows(form);
    buildKeyWorker(form);
    buildGroup(form);
    form->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"clientDialogCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(buttonText((m_editing ? u"Update "_s : u"Save "_s) + word), this);
    m_save->setObjectName(u"clientDialogSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setDefault(true);
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // without being awaited.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // The form is at most 500 wide and at least 320, plus 48 for the left and right margins of 24
    // each. Without a parent, 628 - 128 gives 500 and a dialog of 548; a window 400 wide gives
    // 272, raised to 320, so 368.
    const int width = qMin(500, (window ? window->width() : 628) - 128);
    setFixedWidth(qMax(320, width) + 48);
    // The local `width` hides the member function, hence the qualified call. The height stays 60
    // below that of the parent's window and never starts above 760: a window 700 high gives 640.
    resize(QDialog::width(), qMin(760, window ? window->height() - 60 : 760));
}

// Shows one of four things: an error text when the sites could not be read, nothing when there are
// none, a plain caption for a single site, or a drop-down for two or more. m_site stays null
// except in the last case, so users of siteBox() must check it. Without the drop-down
// m_chosenBranch keeps its opening value and save() asks for no move.
void ClientRecordDialog::buildSiteField(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    if (m_in.sitesUnreadable) {
        m_sitesUnreadable = roleLabel(u"Your branches could not be read, so the Site field is not shown. "
                                      "Close and reopen this dialog to try again."_s,
                                      u"fieldError"_s, parent, u"clientBranchesUnreadable"_s);
        layout->addWidget(m_sitesUnreadable);
        layout->addSpacing(8);
        return;
    }
    if (m_in.sites.isEmpty())
        return;
    if (m_in.sites.size() == 1) {
        m_siteCaption = roleLabel(u"Site: "_s + m_in.sites.first().name(), u"note"_s, parent, u"clientSiteCaption"_s);
        layout->addWidget(m_siteCaption);
        layout->addSpacing(8);
        return;
    }
    m_site = new QComboBox();
    for (const SiteModel &site : m_in.sites)
        m_site->addItem(site.name(), site.id());
    // Adding items makes the first one current, so the index is set explicitly. With no opening
    // branch, or one missing from the list, it is -1 and the box is blank instead of suggesting a
    // site the client may not belong to.
    m_site->setCurrentIndex(m_chosenBranch ? m_site->findData(*m_chosenBranch) : -1);
    // activated fires only for a choice by the user, so setting the index from code leaves
    // m_chosenBranch alone.
    connect(m_site, &QComboBox::activated, this, [this](int index) {
        m_chosenBranch = index >= 0 ? std::optional<QString>(m_site->itemData(index).toString()) : std::nullopt;
    });
    auto *field = new FormField(m_site,
                                {.label = u"Site"_s,
                                 .name = u"clientSiteBranch"_s,
                                 .help = u"The branch this "_s + clientWord().toLower() + u" is based at."_s},
                                parent);
    layout->addWidget(field);
    layout->addSpacing(8);
}

// Adds one row per loaded pattern, a tick box and a staff count, and records both in m_rows under
// the pattern's id. With no patterns m_rows stays empty, and validate() then has no counts to
// check.
void ClientRecordDialog::buildPatternRows(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    layout->addSpacing(8);
    layout->addWidget(
        roleLabel(u"Shifts Used By This "_s + clientWord(), u"semibold"_s, parent, u"clientShiftsHeading"_s));
    if (m_in.patterns.isEmpty()) {
        layout->addWidget(roleLabel(
            u"No shift patterns configured yet. Add one from \"Configure Shifts\" before assigning staffing."_s,
            u"subdued"_s, parent, u"clientNoPatterns"_s));
        layout->addSpacing(8);
        return;
    }
    // The same migration as in the constructor, so the counts shown belong to the same patterns
    // that were ticked there.
    const QMap<QString, int> staffing =
        m_in.client ? m_in.client->migrateLegacyStaffingRequirements(m_in.patterns).shiftStaffingRequirements()
                    : QMap<QString, int>();
    for (const ShiftPattern &pattern : m_in.patterns) {
        auto *row = new QHBoxLayout();
        auto *tick = new QCheckBox(
            buttonText(pattern.name() + u" ("_s + pattern.startTime() + u'-' + pattern.endTime() + u')'), parent);
        tick->setObjectName(u"clientPattern_"_s + pattern.id());
        tick->setChecked(m_selected.contains(pattern.id()));
        auto *count = new FormField(new QLineEdit(), {.name = u"clientPatternCount_"_s + pattern.id()}, parent);
        count->edit()->setPlaceholderText(u"Staff"_s);
        count->edit()->setToolTip(u"Staff"_s);
        count->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // A pattern without a stored count starts at 1. For a client needing 3 staff on one of two
        // patterns, that row is ticked and shows 3, while the other is unticked with a hidden 1
        // that appears once it is ticked.
        count->edit()->setText(QString::number(staffing.value(pattern.id(), 1)));
        count->setFixedWidth(90);
        count->setVisible(tick->isChecked());
        // Removing the id before appending keeps it in m_selected at most once. The id is captured
        // by value because `pattern` refers to a loop variable. Unticking also clears the count's
        // error, which would otherwise reappear with the box on the next tick.
        connect(tick, &QCheckBox::toggled, this, [this, id = pattern.id(), count](bool on) {
            m_selected.removeAll(id);
            if (on)
                m_selected.append(id);
            count->setVisible(on);
            if (!on)
                count->setError({});
        });
        row->addWidget(tick, 1);
        row->addWidget(count, 0, Qt::AlignTop);
        layout->addLayout(row);
        m_rows.insert(pattern.id(), {tick, count});
    }
    layout->addSpacing(8);
}

// Offers "None" and those loaded staff members who are assigned to the client. A new client has no
// assigned staff, so its box is disabled and the help text points to the Groups screen.
void ClientRecordDialog::buildKeyWorker(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    m_keyWorker = new QComboBox();
    m_keyWorker->addItem(u"None"_s, QString());
    const QStringList assigned = m_in.client ? m_in.client->assignedStaffIds() : QStringList();
    int candidates = 0;
    for (const EmployeeModel &e : m_in.staff) {
        if (!assigned.contains(e.id()))
            continue;
        m_keyWorker->addItem(e.name(), e.id());
        ++candidates;
    }
    // A key worker missing from the loaded staff, for example after a failed staff read, leaves
    // the box blank but m_keyWorkerValue intact. Saving then keeps the stored choice unless the
    // user picks another entry.
    const int current = m_keyWorkerValue ? m_keyWorker->findData(*m_keyWorkerValue) : -1;
    m_keyWorker->setCurrentIndex(current);
    m_keyWorker->setEnabled(candidates > 0);
    connect(m_keyWorker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_keyWorker->itemData(index).toString();
        // "None" carries an empty id, which is stored as no value and not as an empty string.
        m_keyWorkerValue = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    const QString wordLower = clientWord().toLower();
    const QString help = candidates > 0
                             ? QString(u"This "_s + wordLower + u"'s designated primary "_s
                                       + SectorVocabulary::instance().workerLower() + u", for continuity of care."_s)
                             : QString(u"Assign staff to this "_s + wordLower + u"'s group first (Groups screen)."_s);
    auto *field =
        new FormField(m_keyWorker, {.label = u"Key Worker"_s, .name = u"clientKeyWorker"_s, .help = help}, parent);
    // Relies on the help label being named after the field with "Help" appended; renaming the
    // field means changing this lookup too.
    m_keyWorkerCaption = field->findChild<QLabel *>(u"clientKeyWorkerHelp"_s);
    layout->addWidget(field);
    layout->addSpacing(8);
}

void ClientRecordDialog::buildGroup(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    m_group = new QComboBox();
    for (const QString &group : clientrules::groupChoices())
        m_group->addItem(ShellIcons::icon(u"group_work"_s, ShellTheme::current().subdued, 18), group, group);
    // A stored group outside the choices is neither replaced nor dropped. It stays in
    // m_groupValue, the box is blank, the help text quotes it, and validate() refuses the save
    // until a listed group is chosen.
    const bool known = clientrules::groupChoices().contains(m_groupValue);
    m_group->setCurrentIndex(known ? m_group->findData(m_groupValue) : -1);
    const QString help =
        known ? QString()
              : QString(u"Stored as \""_s + m_groupValue + u"\", which is not one of the groups below. Choose one."_s);
    m_groupField =
        new FormField(m_group, {.label = clientWord() + u" Group"_s, .name = u"clientGroup"_s, .help = help}, parent);
    m_groupCaption = m_groupField->findChild<QLabel *>(u"clientGroupHelp"_s);
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        m_groupValue = m_group->itemData(index).toString();
        m_groupCaption->hide();
        m_groupField->setError({});
    });
    layout->addWidget(m_groupField);
}

// Null when no row was built for that id, that is, when the pattern was not among the loaded ones.
QCheckBox *ClientRecordDialog::patternTick(const QString &patternId) const
{
    const auto it = m_rows.constFind(patternId);
    return it == m_rows.cend() ? nullptr : it->tick;
}

// Null for an unknown id, as with patternTick(). The field of an unticked row is still returned,
// though hidden.
FormField *ClientRecordDialog::patternCount(const QString &patternId) const
{
    const auto it = m_rows.constFind(patternId);
    return it == m_rows.cend() ? nullptr : it->count;
}

// The address is always taken over, but a place lacking either coordinate leaves both position
// boxes as they were, so a new latitude is never paired with an old longitude.
void ClientRecordDialog::takePickedPlace(const QString &address, std::optional<double> latitude,
                                         std::optional<double> longitude)
{
    if (m_address->text() != address)
        m_address->setText(address);
    if (!latitude || !longitude)
        return;
    m_latitude->edit()->setText(clientrules::sixDecimals(*latitude));
    m_longitude->edit()->setText(clientrules::sixDecimals(*longitude));
}

// Does not stop at the first failure, so the user sees all errors at once. Each check also passes
// an empty error for a field that is in order, which clears a message left from an earlier run.
bool ClientRecordDialog::validate()
{
    bool ok = true;
    const auto check = [&ok](FormField *field, const QString &error) {
        field->setError(error);
        ok = ok && error.isEmpty();
    };
    check(m_name, m_name->edit()->text().isEmpty() ? u"Required"_s : QString());
    const QString lat = m_latitude->edit()->text();
    const QString lng = m_longitude->edit()->text();
    // Each coordinate check also receives the other box's text, so the two are judged as a pair;
    // the last argument marks the longitude.
    check(m_latitude, clientrules::coordinateError(lat, lng, false));
    check(m_longitude, clientrules::coordinateError(lng, lat, true));
    check(m_radius, clientrules::radiusError(m_radius->edit()->text()));
    // Unticked rows get an empty error whatever their count says, so a hidden box cannot block the
    // save.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        check(it->count, it->tick->isChecked() ? clientrules::staffCountError(it->count->edit()->text()) : QString());
    check(m_groupField, clientrules::groupChoices().contains(m_groupValue) ? QString() : u"Choose a group"_s);
    return ok;
}

// Meant to run after validate() has passed. What the form does not edit (id, location, team
// leader, assigned staff) is copied from the opened client; a new client gets an empty id and
// empty or absent values for the rest.
ServiceUserModel ClientRecordDialog::recordToSave() const
{
    ServiceUserModel::Fields f;
    const ServiceUserModel *c = m_in.client ? &*m_in.client : nullptr;
    f.id = c ? c->id() : QString();
    f.name = m_name->edit()->text();
    f.initials = m_initials->edit()->text();
    f.address = m_address->text();
    // The morning and afternoon numbers are written as zero because this dialog expresses staffing
    // only through the per-pattern map below.
    f.staffRequiredAm = 0;
    f.staffRequiredPm = 0;
    QMap<QString, QString> counts;
    // Collects the counts of all rows, ticked or not; m_selected is passed alongside to tell which
    // patterns are chosen.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        counts.insert(it.key(), it->count->edit()->text());
    f.shiftStaffingRequirements = clientrules::buildShiftStaffingForSave(m_selected, counts);
    f.location = c ? c->location() : QString();
    f.group = m_groupValue;
    f.teamLeaderId = c ? c->teamLeaderId() : std::nullopt;
    f.assignedStaffIds = c ? c->assignedStaffIds() : QStringList();
    f.keyWorkerStaffId = m_keyWorkerValue;
    const QString lat = m_latitude->edit()->text().trimmed();
    const QString lng = m_longitude->edit()->text().trimmed();
    // A blank box means no coordinate, so clearing both boxes removes the client's own position.
    // Surrounding spaces are ignored: " 52.6369 " is read as 52.6369.
    f.latitude = lat.isEmpty() ? std::nullopt : clientrules::readDecimal(lat);
    f.longitude = lng.isEmpty() ? std::nullopt : clientrules::readDecimal(lng);
    f.geofenceRadiusMeters = clientrules::radiusValue(m_radius->edit()->text());
    return ServiceUserModel(std::move(f));
}

QCoro::Task<void> ClientRecordDialog::save()
{
    // A second press while a save runs is ignored, so a new client is never added twice.
    if (m_saving)
        co_return;
    // Checked before m_saving is set, so a refused save leaves the button usable for the next try.
    if (!validate()) {
        FormField::refuseSave(this, [this] { validate(); });
        co_return;
    }
    m_saving = true;
    m_save->setEnabled(false);

    // The dialog may be dismissed while the save runs: the request carries everything it needs.
    QPointer<ClientRecordDialog> self(this);
    // Copied into the coroutine because the member can no longer be read once the dialog has been
    // destroyed, and the result bar is shown over this widget.
    const QPointer<QWidget> anchor = m_barAnchor;
    // A move is requested only when a site is chosen and differs from the opening one: opening A
    // and choosing B gives B, while leaving A selected, or choosing nothing, gives none.
    ClientSaveRequest request{.record = recordToSave(),
                              .opened = m_in.client,
                              .moveTo = m_chosenBranch && m_chosenBranch != m_in.openingBranch ? m_chosenBranch
                                                                                               : std::nullopt,
                              .sites = m_in.sites,
                              .clientWord = clientWord()};
    // From here on the dialog may no longer exist. The code below uses only `self`, `anchor` and
    // `done`; touching a member directly would be undefined once the dialog is destroyed.
    const ClientSaveOutcome done = co_await m_source.saveClient(std::move(request));
    if (!done.saved) {
        if (self) {
            // After a failure the dialog stays open with its entries, and both the flag and the
            // button must be reset for another try.
            self->m_saving = false;
            self->m_save->setEnabled(true);
            SnackBar::show(self, u"Error: "_s + done.error, SnackBar::Kind::error);
        }
        co_return;
    }
    if (!self || !self->isVisible())
        co_return; // dismissed meanwhile: every step is done, no bar
    // Set before accept(), so code reacting to the dialog closing already finds the record in
    // savedRecord(). m_saving stays true after success, so a later save() on this dialog does
    // nothing.
    self->m_saved = done.saved;
    self->accept();
    if (anchor)
        SnackBar::show(anchor, done.bar.text,
                       done.bar.kind == clientrules::SaveBarKind::success ? SnackBar::Kind::success
                                                                          : SnackBar::Kind::warning);
}

namespace {

/// The server id of a client already resolved; none when it was never resolved.
std::optional<QString> knownBrokerClientId(ClientsSource &source, const QString &clientId)
{
    return attemptNow<QString>([&source, &clientId] { return source.brokerClientId(clientId); },
                               u"A client not resolved yet is resolved first"_s)
        .value();
}

/// The server id of the site `client` belongs to, resolving the client first when it was never resolved.
QCoro::Task<std::optional<QString>> readClientBranch(ClientsSource &source, ServiceUserModel client)
{
    // The client is a by-value parameter so that the coroutine owns its copy across the waits
    // below. An already resolved client skips the resolving step.
    const std::optional<QString> known = knownBrokerClientId(source, client.id());
    QString brokerId = known.value_or(QString());
    if (!known) {
        QList<ServiceUserModel> one;
        one << client;
        co_await source.resolveClientIds(one, QSet<QString>());
        // Asked again now that the client has been resolved. A failure here is not caught locally
        // but goes to the caller, which treats it as no known site.
        brokerId = source.brokerClientId(client.id());
    }
    const QHash<QString, QString> branches = co_await source.getClientBranchIds();
    // The map is keyed by the server's client id, not by client.id(), which is why the id had to
    // be resolved first. A client absent from it has no known site.
    const auto found = branches.constFind(brokerId);
    if (found == branches.cend())
        co_return std::nullopt;
    co_return *found;
}

} // namespace

QCoro::Task<std::optional<QString>> ClientRecordDialog::currentBranchIdFor(ClientsSource &source,
                                                                           std::optional<ServiceUserModel> client,
                                                                           QList<SiteModel> sites)
{
    // With fewer than two sites there is nothing to choose between, so the server is not asked at
    // all. It also guarantees that first() below has an element.
    if (sites.size() < 2)
        co_return std::nullopt;
    if (!client) {
        for (const SiteModel &site : sites)
            if (site.isDefault())
                co_return site.id();
        co_return sites.first().id();
    }
    // A failed read ends up as none, just like a client without a site; the drop-down then opens
    // blank and no move is requested unless the user picks a site.
    const Partial<std::optional<QString>> branch =
        co_await attempt(readClientBranch(source, *client), u"Could not read the client's site"_s);
    co_return branch.valueOr(std::nullopt);
}

// Runs the reads one after another, starting with the patterns, the only ones whose failure stops
// the dialog from opening. `context` is a guarded pointer and is rechecked after waiting, since
// its screen may close during a read.
QCoro::Task<std::optional<ClientDialogInputs>>
ClientRecordDialog::prepare(ClientsSource &source, QPointer<QWidget> context, std::optional<ServiceUserModel> client)
{
    ClientDialogInputs in;
    in.client = client;
    Partial<QList<ShiftPattern>> patterns = co_await attempt(source.getShiftPatterns(), u"Could not load shifts"_s);
    if (!patterns) {
        if (context)
            SnackBar::show(context, u"Failed to load shifts: "_s + patterns.error(), SnackBar::Kind::error);
        co_return std::nullopt;
    }
    // Moves the list out of the result, which is why `patterns`, unlike the other results here, is
    // not const.
    in.patterns = std::move(*patterns.get());
    if (!context)
        co_return std::nullopt;
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(source.fetchEmployees(), u"Could not read the staff for the key-worker choice"_s);
    // A failed staff read gives an empty list, so the dialog still opens, with the key-worker box
    // disabled.
    in.staff = staff.valueOr({});
    const Partial<QList<SiteModel>> sites = co_await attempt(source.getSites(), u"Could not read the sites"_s);
    in.sites = sites.valueOr({});
    // Keeps a failed read apart from an organisation without sites: both give an empty list, but
    // only the failure makes buildSiteField() show its error text.
    in.sitesUnreadable = !sites;
    // Needs in.sites filled in first. After a failed sites read the list is empty, so this returns
    // none without further requests.
    in.openingBranch = co_await currentBranchIdFor(source, client, in.sites);
    if (!context)
        co_return std::nullopt;
    co_return in;
}
