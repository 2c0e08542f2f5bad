/*
 * Builds the modal form that creates or edits one site, checks it and sends it. The constructor
 * fills the fields from siteform::initialValues, values() reads them back, and validate() puts an
 * error or a blank on each checked field. save() runs validate(), then setSaving(true), then
 * awaits saveSite, which creates the site or sends what changeFor finds different. A refusal
 * enables the form again with the reason shown; success emits succeeded and then accepts. m_saving
 * keeps a second save from starting while one is under way, and m_timeZoneValue holds the chosen
 * zone beside its combo box.
 */
#include "app/ui/screens/staff_sites/site_form_dialog.h"

#include "app/services/core/client_rules.h"
#include "app/services/core/organisation_sector.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Creates the site the form describes, or sends what changed on `site`.
QCoro::Task<void> saveSite(SitesSource &source, std::optional<SiteModel> site, SiteFormValues v)
{
    // The site and the values come in by value and so live in this coroutine's frame; the source
    // is a reference and must outlive the wait. save() has already refused blank or unreadable
    // coordinates, so the fallback of 0 is not what a checked form sends. A blank radius goes as
    // no value, not as 0.
    if (!site) {
        co_await source.createSite(
            v.name.trimmed(), v.address.trimmed(), v.timeZone.trimmed(),
            clientrules::readDecimal(v.latitude).value_or(0), clientrules::readDecimal(v.longitude).value_or(0),
            v.radius.trimmed().isEmpty() ? std::nullopt : clientrules::readWholeNumber(v.radius), v.sector);
        co_return;
    }
    co_await source.updateSite(site->id(), siteform::changeFor(*site, v));
}

} // namespace

// Keeps only a reference to the source, which must therefore outlive the dialog. Without a site,
// m_site stays empty, and that alone decides the title, the button text and whether save() creates
// or updates.
SiteFormDialog::SiteFormDialog(std::optional<SiteModel> site, SitesSource &source, QWidget *parent)
    : QDialog(parent)
    , m_site(std::move(site))
    , m_source(source)
{
    setObjectName(u"siteFormDialog"_s);
    setModal(true);
    // Read from m_site, because the parameter was moved from in the initialiser list.
    const SiteFormValues start = siteform::initialValues(m_site);
    m_timeZoneValue = start.timeZone;
    setWindowTitle(m_site ? u"Edit site"_s : u"New site"_s);

    // The title, the error line and the buttons go straight into this outer layout and only the
    // fields scroll, so Save stays in reach in a low window.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(roleLabel(windowTitle(), u"dialogTitle"_s, this, u"siteFormTitle"_s));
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
    // Has to come after setWidget, which switches the content's background filling on.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // m_setupNote is made only in this case, so setupNote() returns null for a new site and for
    // one that needs no setup.
    if (m_site && m_site->needsSetup()) {
        auto *note = new QFrame(content);
        note->setProperty("role", u"cautionNote"_s);
        auto *noteLayout = new QHBoxLayout(note);
        noteLayout->setContentsMargins(12, 10, 12, 10);
        m_setupNote = roleLabel(u"This site was created with a placeholder address and no real position. Fill both in "
                                "\u2014 staff check-in geofencing falls back to this position for every client here "
                                "that has none of its own."_s,
                                {}, note, u"site-form-setup-note"_s);
        noteLayout->addWidget(m_setupNote);
        form->addWidget(note);
        form->addSpacing(8);
    }

    m_name = FormField::add(form, {.label = u"Name"_s, .name = u"site-form-name"_s, .required = true}, content);
    m_name->edit()->setMaxLength(200); // as long as the server's site records take
    m_name->edit()->setText(start.name);

    m_address = new AddressAutocompleteField({.initialValue = start.address,
                                              .placeholder = u"Full address including postcode"_s,
                                              .maxLines = 1,
                                              .maxLength = 500,
                                              .name = u"site-form-address"_s},
                                             content);
    // A picked place overwrites both coordinates, or neither if one is missing, so the position
    // never mixes two places. The coordinate fields are built further down; that works because the
    // lambda reads the members when it runs, but no place may be selected before then.
    connect(m_address, &AddressAutocompleteField::placeSelected, this, [this](const PlaceDetails &place) {
        if (place.latitude && place.longitude) {
            m_latitude->edit()->setText(clientrules::sixDecimals(*place.latitude));
            m_longitude->edit()->setText(clientrules::sixDecimals(*place.longitude));
        }
    });
    // The address box brings its own widget, so it is wrapped here by hand: errors go to
    // m_addressField, while the text is read from m_address.
    m_addressField = new FormField(
        m_address, {.label = u"Address"_s, .name = u"site-form-addressField"_s, .required = true}, content);
    form->addWidget(m_addressField);
    form->addSpacing(6);

    m_timeZone = new QComboBox();
    for (const QString &zone : siteform::timeZones())
        m_timeZone->addItem(zone, zone);
    // findData gives -1 for a stored zone that is not offered. The box then shows no choice,
    // values() reports a blank zone and validate() refuses the save until the user picks one, so
    // the old zone is not quietly swapped for the first entry.
    const int zoneIndex = m_timeZone->findData(start.timeZone);
    m_timeZone->setCurrentIndex(zoneIndex);
    const QString zoneHelp = zoneIndex >= 0
                                 ? QString()
                                 : QString(u"Currently \""_s + start.timeZone
                                           + u"\", which this version cannot keep in step with the rota engine. "
                                             "Pick one from the list."_s);
    m_timeZoneField = new FormField(
        m_timeZone, {.label = u"Time zone"_s, .name = u"site-form-timezone"_s, .help = zoneHelp}, content);
    // activated is sent for a user's choice, not for setCurrentIndex, so code that moves the box
    // itself leaves m_timeZoneValue behind. The help about the old zone is found by its object
    // name, and nothing happens if there is no such label.
    connect(m_timeZone, &QComboBox::activated, this, [this](int index) {
        m_timeZoneValue = m_timeZone->itemData(index).toString();
        if (auto *help = m_timeZoneField->findChild<QLabel *>(u"site-form-timezoneHelp"_s))
            help->hide();
    });
    form->addWidget(m_timeZoneField);
    form->addSpacing(10);

    form->addWidget(roleLabel(u"Check-in area"_s, u"semibold"_s, content));
    form->addWidget(roleLabel(u"Where "_s + SectorVocabulary::instance().workerPluralLower()
                                  + u" must be to check in and out at this branch. Pick the address above to fill the "
                                    "position in, or type exact coordinates if it lands on the wrong point. The map "
                                    "picker is not available on this platform."_s,
                              u"note"_s, content));
    form->addSpacing(6);

    m_sector = new QComboBox();
    // The empty data string stands for "no sector of its own"; values() turns it back into
    // nullopt.
    m_sector->addItem(u"Same as organisation"_s, QString());
    for (const OrganisationSector sector : organisation_sector::all())
        m_sector->addItem(organisation_sector::label(sector), organisation_sector::wireValue(sector));
    // A stored sector that is not in the list gets an entry of its own, with the raw value as
    // data. It then reads back unchanged, and changeFor sees no difference unless the user picks
    // another. This must come before the index is set, or findData would give -1 and leave the box
    // without a choice.
    if (start.sector && m_sector->findData(*start.sector) < 0)
        m_sector->addItem(*start.sector + u" (set in a newer version)"_s, *start.sector);
    m_sector->setCurrentIndex(start.sector ? m_sector->findData(*start.sector) : 0);
    form->addWidget(new FormField(m_sector,
                                  {.label = u"Sector"_s,
                                   .name = u"site-form-sector"_s,
                                   .help = u"Leave as \"Same as organisation\" unless this branch genuinely operates "
                                           "in a different sector."_s},
                                  content));
    form->addSpacing(6);

    m_radius = FormField::add(form,
                              {.label = u"Check-in radius (metres)"_s,
                               .name = u"site-form-radius"_s,
                               .help = u"Leave blank to follow your organisation default."_s},
                              content);
    m_radius->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_radius->edit()->setText(start.radius);

    auto *pair = new QHBoxLayout();
    pair->setSpacing(12);
    auto *left = new QVBoxLayout();
    auto *right = new QVBoxLayout();
    m_latitude =
        FormField::add(left, {.label = u"Latitude"_s, .name = u"site-form-latitude"_s, .required = true}, content);
    m_latitude->edit()->setText(start.latitude);
    m_longitude =
        FormField::add(right, {.label = u"Longitude"_s, .name = u"site-form-longitude"_s, .required = true}, content);
    m_longitude->edit()->setText(start.longitude);
    pair->addLayout(left, 1);
    pair->addLayout(right, 1);
    form->addLayout(pair);

    form->addStretch(1);
    // A refused save is told above the buttons, in sight however far the form is scrolled.
    m_error = roleLabel({}, u"error"_s, this, u"site-form-error"_s);
    m_error->hide();
    outer->addWidget(m_error);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setProperty("variant", u"text"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(m_site ? u"Save"_s : u"Create"_s, this);
    m_save->setObjectName(u"site-form-save"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setDefault(true);
    // Keeps the button from shrinking when setSaving empties its text.
    m_save->setMinimumWidth(96);
    // A layout inside the button centres the spinner where the text is; setSaving shows one and
    // blanks the other.
    auto *saveLayout = new QHBoxLayout(m_save);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(m_save, 16);
    m_spinner->hide();
    saveLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The returned task is dropped: a QCoro task starts at once and runs on without an owner.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    const QWidget *window = parent ? parent->window() : nullptr;
    // 128 is kept free beside the form, and 48 is added back for the outer margins of 24 on each
    // side. Without a parent, 628 - 128 gives 500 and a dialog 548 wide; in a window 400 wide, 272
    // is raised to 320 and the dialog is 368 wide.
    const int width = qMin(500, (window ? window->width() : 628) - 128);
    setFixedWidth(qMax(320, width) + 48);
    // The local width hides the method and lacks the 48, hence QDialog::width(). A window 700 high
    // gives a height of 640; the cap is 820.
    resize(QDialog::width(), qMin(820, window ? window->height() - 60 : 820));
    DiscardGuard::install(this);
}

SiteFormDialog::~SiteFormDialog() = default;

SiteFormValues SiteFormDialog::values() const
{
    SiteFormValues v;
    v.name = m_name->edit()->text();
    v.address = m_address->text();
    // With no choice in the box, m_timeZoneValue still holds the stored zone that is not offered,
    // so the index decides whether it counts.
    v.timeZone = m_timeZone->currentIndex() >= 0 ? m_timeZoneValue : QString();
    v.latitude = m_latitude->edit()->text();
    v.longitude = m_longitude->edit()->text();
    v.radius = m_radius->edit()->text();
    const QString sector = m_sector->currentData().toString();
    v.sector = sector.isEmpty() ? std::nullopt : std::optional<QString>(sector);
    return v;
}

// Runs every check even after one has failed, so the user sees all errors at once, and a field
// that is now right has its old error cleared by the empty text. The sector has no check because
// its box offers only valid choices.
bool SiteFormDialog::validate()
{
    const SiteFormValues v = values();
    bool ok = true;
    const auto check = [&ok](FormField *field, const QString &error) {
        field->setError(error);
        ok = ok && error.isEmpty();
    };
    check(m_name, siteform::nameError(v.name));
    check(m_addressField, siteform::addressError(v.address));
    check(m_timeZoneField, siteform::timeZoneError(v.timeZone));
    check(m_radius, siteform::radiusError(v.radius));
    check(m_latitude, siteform::coordinateError(v.latitude, false));
    check(m_longitude, siteform::coordinateError(v.longitude, true));
    return ok;
}

// The one place that changes m_saving, so the flag, the button text and the spinner stay in step.
// The error line is not touched here; save() hides and shows it.
void SiteFormDialog::setSaving(bool saving)
{
    m_saving = saving;
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_timeZone, m_sector, m_radius, m_latitude, m_longitude,
                                                       m_cancel, m_save})
        w->setEnabled(!saving);
    m_save->setText(saving ? QString() : (m_site ? u"Save"_s : u"Create"_s));
    m_spinner->setVisible(saving);
}

QCoro::Task<void> SiteFormDialog::save()
{
    // Covers calls that do not come through the disabled button, since save() is public.
    if (m_saving)
        co_return;
    if (!validate()) {
        FormField::refuseSave(this, [this] { validate(); });
        co_return;
    }
    // Set before the co_await, so a second call during the wait finds m_saving true and returns.
    setSaving(true);
    m_error->hide();
    // The dialog may be gone when the answer comes. What is needed across the wait is copied into
    // the coroutine's frame, and members are reached only through self afterwards.
    QPointer<SiteFormDialog> self(this);
    const SiteFormValues v = values();
    const std::optional<SiteModel> site = m_site;
    SitesSource &source = m_source;
    const Partial<void> saved =
        co_await attempt(saveSite(source, site, v), u"Could not save the site"_s, siteform::saveWords());
    // A dialog destroyed or hidden during the wait is left alone: no error text, no signal, no
    // accept().
    if (!self || !self->isVisible())
        co_return;
    // The typed values stay in the fields, so the user can correct them and save again.
    if (!saved) {
        self->setSaving(false);
        self->m_error->setText(saved.error());
        self->m_error->show();
        co_return;
    }
    // The copied site picks the message. A connected slot may delete the dialog, so self is tested
    // again before accept().
    Q_EMIT self->succeeded(site ? u"Site updated."_s : u"Site created."_s);
    if (self)
        self->accept();
}
