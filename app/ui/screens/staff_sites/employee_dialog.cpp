/*
 * Lets the user create or edit one staff record in a modal dialog. The widgets are laid out from a
 * form state owned by the caller; most choices, the dates and the groups are written back to it at
 * once, while the text fields are mainly read when saving. A save validates, collects the text,
 * hands a copy of the form to the source and waits for its outcome, possibly asking about a
 * duplicate on the way. The coroutines that use the dialog after a wait keep a QPointer to it and
 * test that first, as it may have been destroyed.
 */
#include "app/ui/screens/staff_sites/employee_dialog.h"

#include "app/services/core/date_text.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/uk_date_edit.h"

#include "app/services/core/dial_codes.h"
#include "app/services/core/organisation_field_conversions.h"
#include "app/services/images/image_loader.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/staff_sites/employee_app_access_panel.h"
#include "app/ui/screens/staff_sites/employee_holidays_panel.h"
#include "app/ui/screens/staff_sites/staff_records_source.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/services/reports/file_delivery_service.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace EmployeeForm;

namespace {

// Limit on the encoded picture, checked before decoding both when uploading and when showing. It
// comes to 5,242,880 bytes, and a picture of exactly that size still passes because the checks use
// "greater than".
constexpr qint64 kEmployeePhotoMaxBytes = 5 * 1024 * 1024;

QLabel *employeeHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", u"bold"_s);
    return label;
}

// Plain text is forced because notes can carry record data, such as the duplicate question; a name
// containing angle brackets is then shown as typed and not read as markup. Word wrap lets long
// notes fit the narrow dialog.
QLabel *employeeNote(const QString &text, QWidget *parent, const char *role = "note")
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QString::fromLatin1(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

/// Two or three fields side by side on a wide window, stacked otherwise.
QWidget *employeeRow(const QList<QWidget *> &fields, bool wide, int gap, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Both layouts are handled as QBoxLayout so the loop below can use stretch factors in either
    // direction. The caller's gap applies only side by side; stacked fields are always 12 apart.
    QBoxLayout *layout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(wide ? gap : 12);
    for (QWidget *f : fields) {
        // A null entry reserves an empty column. For example {startField, nullptr} on a wide
        // window gives the start date half the row, in line with the two-field rows above;
        // stacked, the null adds nothing.
        if (f)
            layout->addWidget(f, 1, wide ? Qt::AlignTop : Qt::Alignment());
        else if (wide)
            layout->addStretch(1);
    }
    return row;
}

// An unset date gives empty text, so the read-only date edits look blank and not like a made-up
// day.
QString employeeDateText(const std::optional<QDate> &date)
{
    return date ? DateText::format(*date, DateText::NumericDay) : QString();
}

/// A picked picture re-encoded as JPEG at quality 85 (none when it is not a picture we can read).
std::optional<QByteArray> employeeJpeg(const QByteArray &bytes)
{
    // Runs on a worker thread from uploadPhoto, so it must use nothing of the dialog or its
    // widgets. Empty or oversized input is turned away before any decoding is done.
    if (bytes.isEmpty() || bytes.size() > kEmployeePhotoMaxBytes)
        return std::nullopt;
    // The decoder is given a bound of 1024 by 1024, which limits the picture that is encoded again
    // and sent.
    const QImage image = ImageLoader::decode(bytes, QSize(1024, 1024));
    if (image.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the image is turned into an opaque format first. A failed write
    // returns nothing, so a half-written buffer is not uploaded.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85))
        return std::nullopt;
    return out;
}

/// The rota server's id of `employee`, resolving them first when the server does not know them yet.
QCoro::Task<QString> employeeServerId(StaffRecordsSource &source, EmployeeModel employee)
{
    // The employee parameter is a copy that stays alive across the wait. Resolving has to finish
    // before the id is read, and a failure there passes up to the caller's attempt().
    QList<EmployeeModel> one;
    one << employee;
    co_await source.resolveStaffIds(one, false);
    co_return source.brokerStaffId(employee.id());
}

// Loads the stored picture by the server's id. Errors are not handled here, because loadPhoto
// needs the refusal status to tell a missing photo from a failed load.
QCoro::Task<QByteArray> employeePhoto(StaffRecordsSource &source, EmployeeModel employee)
{
    const QString staffId = co_await employeeServerId(source, employee);
    co_return co_await source.photo(staffId);
}

QCoro::Task<void> uploadEmployeePhoto(StaffRecordsSource &source, EmployeeModel employee, QByteArray jpeg)
{
    const QString staffId = co_await employeeServerId(source, employee);
    // The picture goes re-encoded under a fixed name: nothing of the user's file name or format travels.
    co_await source.uploadPhoto(staffId, jpeg, u"photo.jpg"_s);
}

} // namespace

// The form state and the source are held by reference and must outlive the dialog; the context is
// moved in and owned. The photo is requested only for an existing employee, since build makes the
// photo label only then and showPhoto writes to that label.
EmployeeDialog::EmployeeDialog(EmployeeFormState &form, EmployeeDialogContext context, StaffRecordsSource &source,
                               QWidget *parent)
    : QDialog(parent)
    , m_form(form)
    , m_context(std::move(context))
    , m_source(source)
{
    setObjectName(u"employeeDialog"_s);
    setModal(true);
    build();
    DiscardGuard::install(this);
    if (!m_form.isNew())
        loadPhoto();
}

EmployeeDialog::~EmployeeDialog() = default;

// Finds a field by the name given when it was built: "employeeDob" looks for a child called
// "employeeDobField". The result is null when there is no such child, for instance the site field
// when it was not built, so a renamed field silently drops out of the callers that test for null.
FormField *EmployeeDialog::field(const QString &name) const
{
    return findChild<FormField *>(name + u"Field"_s);
}

// Builds the widgets once, in the order they appear. Start values are set before the change
// handlers are connected, so filling the dialog does not write to the form; the refresh calls at
// the end then bring captions and visibility in line.
void EmployeeDialog::build()
{
    EmployeeFormState &s = m_form;
    const EmployeeDialogContext &ctx = m_context;
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const bool wide = ScreenSizeOf::of(parentWidget() ? parentWidget() : this) == ScreenSize::expanded;
    const int windowWidth = over ? over->width() : 800;
    setWindowTitle(s.isNew() ? u"New Employee"_s : u"Edit Employee"_s);
    // Width is the parent window less 128, held between 360 and 600. An 800 wide window gives 672,
    // cut to 600; a 600 wide one gives 472; a 400 wide one gives 272, raised to 360. Height is the
    // window less 80, at most 820, or 760 without a parent.
    resize(qMin(600, qMax(360, windowWidth - 128)), qMin(820, over ? over->height() - 80 : 760));

    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(u"employeeDialogTitle"_s);
    title->setProperty("role", u"dialogTitle"_s);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Returns the framed field for the layout together with the bare edit for reading the text.
    // The name matters beyond tests: field() uses it to place errors, and the captions are looked
    // up by it.
    const auto lineField = [&](const QString &label, const QString &name, const QString &icon, const QString &help,
                               const QString &value) {
        auto *edit = new QLineEdit(value, content);
        auto *f = new FormField(edit, {.label = label, .name = name, .help = help, .icon = icon}, content);
        return std::pair{f, edit};
    };
    const auto wrapped = [&](QWidget *w, const QString &label, const QString &name, const QString &help = {}) {
        return new FormField(w, {.label = label, .name = name, .help = help}, content);
    };

    // Must match the constructor's test for loading the photo, since both depend on the record
    // already existing.
    if (!s.isNew())
        buildPhoto(form);

    // Personal info.
    form->addWidget(employeeHeading(u"Personal Info"_s, content));
    auto [nameField, name] = lineField(u"Full Name"_s, u"employeeName"_s, u"person"_s, {}, s.name);
    m_name = name;
    m_name->setMaxLength(200); // as long as the staff-creating function accepts
    auto [dobField, dob] =
        lineField(u"Date of Birth"_s, u"employeeDob"_s, u"cake"_s, {}, employeeDateText(s.dateOfBirth));
    m_dob = dob;
    // The dates are not typed. The edit is read-only and the dialog filters its events, so a mouse
    // click opens the picker and the text changes only through refreshDates.
    m_dob->setReadOnly(true);
    m_dob->installEventFilter(this);
    form->addWidget(employeeRow({nameField, dobField}, wide, 10, content));
    auto [startField, start] = lineField(u"Start Date"_s, u"employeeStart"_s, u"event"_s,
                                         u"The day they started work"_s, employeeDateText(s.startDate));
    m_start = start;
    m_start->setReadOnly(true);
    m_start->installEventFilter(this);
    form->addWidget(employeeRow({startField, nullptr}, wide, 10, content));

    auto [emailField, email] = lineField(u"Email (optional)"_s, u"employeeEmail"_s, u"email"_s,
                                         u"Needed to email them Ostrail connect instructions"_s, s.email);
    m_email = email;
    m_country = new QComboBox(content);
    for (const DialCode &code : dialCodes())
        m_country->addItem(code.isoCode + u"  "_s + code.prefix, code.isoCode);
    m_country->setCurrentIndex(m_country->findData(s.dialCode.isoCode));
    auto *countryField = wrapped(m_country, u"Country"_s, u"employeeCountry"_s);
    auto [mobileField, mobile] =
        lineField(u"Mobile number (optional)"_s, u"employeeMobile"_s, u"phone"_s, u" "_s, s.nationalNumber);
    m_mobile = mobile;
    m_mobile->setMaxLength(32);
    m_mobileCaption = mobileField->findChild<QLabel *>(u"employeeMobileHelp"_s);
    auto *phonePair = employeeRow({countryField, mobileField}, true, 8, content);
    form->addWidget(employeeRow({emailField, phonePair}, wide, 10, content));
    // The row's data holds only the country's ISO code, so the full entry with prefix and example
    // is looked up again. The phone number is not composed here; collect composes it with the new
    // prefix before the save.
    connect(m_country, &QComboBox::currentIndexChanged, this, [this] {
        EmployeeFormState &st = m_form;
        for (const DialCode &code : dialCodes())
            if (code.isoCode == m_country->currentData().toString()) {
                st.dialCode = code;
                break;
            }
        refreshPhone();
    });
    // textEdited fires for the user's typing but not for setText. Composing the number at each
    // keystroke lets refreshPhone enable or disable the WhatsApp box while the user types.
    connect(m_mobile, &QLineEdit::textEdited, this, [this](const QString &text) {
        EmployeeFormState &st = m_form;
        st.nationalNumber = text.trimmed();
        st.phone = composeE164(st.dialCode, st.nationalNumber);
        refreshPhone();
    });

    m_whatsapp = new QCheckBox(u"WhatsApp notifications"_s, content);
    m_whatsapp->setObjectName(u"employeeWhatsApp"_s);
    m_whatsapp->setChecked(s.whatsapp);
    connect(m_whatsapp, &QCheckBox::toggled, this, [this](bool on) { m_form.whatsapp = on; });
    form->addWidget(m_whatsapp);
    m_whatsappCaption = employeeNote(QString(), content);
    m_whatsappCaption->setObjectName(u"employeeWhatsAppCaption"_s);
    form->addWidget(m_whatsappCaption);

    m_address = new AddressAutocompleteField(
        {.initialValue = s.address, .maxLines = 2, .maxLength = 500, .name = u"employeeAddressBox"_s}, content);
    form->addWidget(wrapped(m_address, u"Address (optional)"_s, u"employeeAddress"_s));

    // App access.
    form->addWidget(employeeHeading(u"App Access (Ostrail)"_s, content));
    auto [userField, user] =
        lineField(u"Username"_s, u"employeeUsername"_s, u"account_circle"_s,
                  u"Staff link their device in the Ostrail app using this username, the organisation code "
                  u"(see Org Profile) and a link code"_s,
                  s.username);
    m_username = user;
    form->addWidget(userField);
    // The panel needs the record as it was opened, and a new employee has none. The link code
    // methods further down test m_appAccess for this reason.
    if (!s.isNew()) {
        m_appAccess = new EmployeeAppAccessPanel(*s.opened, ctx.latestDelivery, m_source, content);
        form->addWidget(m_appAccess);
    }

    // Job details.
    form->addWidget(employeeHeading(u"Job Details"_s, content));
    m_roleChoice = new QComboBox(content);
    // The "other" entry is added only when the given options lack it, so it appears once. The copy
    // keeps the form's own option list unchanged.
    QStringList choices = s.roleOptions;
    if (!choices.contains(QString::fromUtf16(otherRole)))
        choices << QString::fromUtf16(otherRole);
    for (const QString &r : choices)
        m_roleChoice->addItem(r, r);
    m_roleChoice->setCurrentIndex(m_roleChoice->findData(s.roleChoice));
    form->addWidget(wrapped(m_roleChoice, u"Role"_s, u"employeeRole"_s,
                            u"Job title -- matched against role-based requirements on important dates"_s));
    // When the stored role is just the "other" marker the edit starts empty, so the user has to
    // enter a real role and does not save the marker as a job title.
    auto [otherField, other] = lineField(u"Enter role"_s, u"employeeOtherRole"_s, QString(), {},
                                         s.role == QString::fromUtf16(otherRole) ? QString() : s.role);
    m_otherRole = other;
    form->addWidget(otherField);
    connect(m_roleChoice, &QComboBox::currentIndexChanged, this, [this] {
        EmployeeFormState &st = m_form;
        st.roleChoice = m_roleChoice->currentData().toString();
        // A listed role is copied to the form at once. For "other" the role waits for the free
        // text, which collect reads when saving.
        if (st.roleChoice != QString::fromUtf16(otherRole))
            st.role = st.roleChoice;
        refreshRole();
    });

    // There are three cases. A failed read shows a warning, two or more branches show the choice,
    // and with none or one there is nothing to choose, so no field is built. In the first and last
    // case this dialog leaves the form's chosen branch as it was.
    if (ctx.sitesFailed) {
        auto *warning =
            employeeNote(u"Your branches could not be read, so the Site field is not shown. Close and reopen this "
                         u"dialog to try again."_s,
                         content, "warningNote");
        warning->setObjectName(u"employeeBranchesUnreadable"_s);
        form->addWidget(warning);
    } else if (ctx.sites.size() >= 2) {
        m_site = new QComboBox(content);
        // "No site" needs a value of its own in the list; the handler below turns "__none__" back
        // into an unset branch, so the marker does not reach the form.
        m_site->addItem(u"No site"_s, u"__none__"_s);
        for (const SiteModel &site : ctx.sites)
            m_site->addItem(site.name(), site.id());
        // No chosen branch selects row 0, "No site". A stored branch that is not in the list gives
        // index -1, which shows no selection, and the form keeps that branch until the user picks
        // another.
        m_site->setCurrentIndex(s.chosenBranch ? m_site->findData(*s.chosenBranch) : 0);
        form->addWidget(
            wrapped(m_site, u"Site"_s, u"employeeSiteBranch"_s,
                    u"The branch this staff member is based at. Not the same as Place of Service above."_s));
        connect(m_site, &QComboBox::currentIndexChanged, this, [this] {
            const QString v = m_site->currentData().toString();
            m_form.chosenBranch = v == u"__none__"_s ? std::nullopt : std::optional<QString>(v);
        });
    }

    m_employment = new QComboBox(content);
    m_employment->addItem(QString(), QString());
    for (const auto &[key, label] : employmentTypes())
        m_employment->addItem(label, key);
    // An unset or unknown type falls back to the blank row 0. validate refuses that row, so the
    // user has to choose before saving.
    m_employment->setCurrentIndex(s.employmentType ? qMax(0, m_employment->findData(*s.employmentType)) : 0);
    m_accrual = new QComboBox(content);
    for (const auto &[key, label] : leaveAccruals())
        m_accrual->addItem(label, key);
    m_accrual->setCurrentIndex(qMax(0, m_accrual->findData(s.leaveAccrual)));
    form->addWidget(employeeRow({wrapped(m_employment, u"Employment Type"_s, u"employeeEmployment"_s),
                                 wrapped(m_accrual, u"Leave Accrual"_s, u"employeeAccrual"_s)},
                                wide, 10, content));
    m_accrualNote = employeeNote(QString(), content);
    m_accrualNote->setObjectName(u"employeeAccrualNote"_s);
    form->addWidget(m_accrualNote);
    connect(m_accrual, &QComboBox::currentIndexChanged, this, [this] {
        m_form.leaveAccrual = m_accrual->currentData().toString();
        refreshAccrual();
    });

    auto [contractField, contract] =
        lineField(u"Contract Hrs"_s, u"employeeContractHours"_s, QString(),
                  u"Paid weekly hours — the\nscheduler aims to hit this"_s, hoursText(s.contractHours));
    auto [minField, minHours] =
        lineField(u"Min Hrs"_s, u"employeeMinHours"_s, QString(),
                  u"Guaranteed minimum —\nprioritised for extra shifts"_s, hoursText(s.minHours));
    auto [maxField, maxHours] =
        lineField(u"Max Hrs"_s, u"employeeMaxHours"_s, QString(),
                  u"Weekly ceiling — Auto-Fill\nnever exceeds it while the\nMaximum weekly hours rule is on"_s,
                  hoursText(s.maxHours));
    // These edits have no change handlers. Their text is checked by validate and turned into
    // numbers by collect, so the form keeps its earlier hours while the user types.
    m_contractHours = contract;
    m_minHours = minHours;
    m_maxHours = maxHours;
    form->addWidget(employeeRow({contractField, minField, maxField}, wide, 8, content));

    // Pay.
    form->addWidget(employeeHeading(u"Pay"_s, content));
    form->addWidget(
        employeeNote(u"Leave blank to use the organisation default. Overtime applies only when a threshold and a "
                     u"multiplier or rate are set; an explicit OT rate overrides the multiplier."_s,
                     content));
    if (ctx.organizationFailed) {
        auto *warning =
            employeeNote(u"Your organisation settings could not be loaded, so the currency and holiday unit shown "
                         u"here may not be yours."_s,
                         content, "warningNote");
        warning->setObjectName(u"employeeOrgWarning"_s);
        form->addWidget(warning);
    }
    // The pay fields are optional: a blank one is a value of its own, meaning the organisation
    // default, and so is kept apart from zero.
    auto [hourlyField, hourly] =
        lineField(u"Hourly rate ("_s + ctx.currencySymbol + u')', u"employeeHourlyRate"_s, QString(),
                  u"Base pay ("_s + ctx.currencyCode + u")\nper hour"_s, fmtOptional(s.hourlyRate));
    auto [thresholdField, threshold] =
        lineField(u"OT threshold (h/wk)"_s, u"employeeOtThreshold"_s, QString(),
                  u"Weekly hours before\novertime applies"_s, fmtOptional(s.overtimeThresholdHours));
    auto [multiplierField, multiplier] = lineField(u"OT multiplier (×)"_s, u"employeeOtMultiplier"_s, QString(),
                                                   u"e.g. 1.5 = time\nand a half"_s, fmtOptional(s.overtimeMultiplier));
    auto [rateField, rate] =
        lineField(u"OT rate ("_s + ctx.currencySymbol + u')', u"employeeOtRate"_s, QString(),
                  u"Explicit OT "_s + ctx.currencyCode + u"/hr\n(overrides multiplier)"_s, fmtOptional(s.overtimeRate));
    m_hourly = hourly;
    m_otThreshold = threshold;
    m_otMultiplier = multiplier;
    m_otRate = rate;
    form->addWidget(employeeRow({hourlyField, thresholdField}, wide, 8, content));
    form->addWidget(employeeRow({multiplierField, rateField}, wide, 8, content));

    // Annual leave.
    form->addWidget(employeeHeading(u"Annual Leave"_s, content));
    // Only the exact unit "hours" is labelled as hours; any other value, including an empty one,
    // is shown as days.
    auto [entitlementField, entitlement] =
        lineField(u"Annual leave entitlement ("_s + (ctx.holidayUnit == u"hours"_s ? u"hours"_s : u"days"_s) + u')',
                  u"employeeEntitlement"_s, u"beach_access"_s, u"Total paid leave allowance per holiday year"_s,
                  entitlementText(s.annualLeaveEntitlement));
    m_entitlement = entitlement;
    form->addWidget(entitlementField);

    // Contract status and service end.
    form->addWidget(employeeHeading(u"Contract Status & Service End"_s, content));
    m_status = new QComboBox(content);
    m_status->addItem(QString(), QString());
    for (const QString &status : contractStatuses())
        m_status->addItem(status, status);
    // A stored status that is not in the list also lands on the blank row. refreshStatusCaption
    // then quotes the stored text, and validate asks for a valid choice.
    m_status->setCurrentIndex(qMax(0, m_status->findData(s.contractStatus)));
    auto *statusField = wrapped(m_status, u"Status"_s, u"employeeStatus"_s, u" "_s);
    auto [endField, end] =
        lineField(u"End of Service Date"_s, u"employeeEndDate"_s, QString(), {}, employeeDateText(s.serviceEndDate));
    m_endDate = end;
    m_endDate->setReadOnly(true);
    m_endDate->installEventFilter(this);
    form->addWidget(employeeRow({statusField, endField}, wide, 10, content));
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        // Picking the blank row does not erase the form's status, so the caption can still quote
        // the last real value.
        if (!m_status->currentData().toString().isEmpty())
            m_form.contractStatus = m_status->currentData().toString();
        refreshStatusCaption();
    });

    // Holidays.
    m_holidays = new EmployeeHolidaysPanel(
        m_form.holidays, [this] { return m_source.today(); }, content);
    form->addWidget(m_holidays);

    // Groups.
    form->addWidget(employeeHeading(u"Groups"_s, content));
    // Only the empty row is made here. refreshGroups fills it and relies on its layout being a
    // QHBoxLayout.
    m_groupsRow = new QWidget(content);
    m_groupsRow->setObjectName(u"employeeGroups"_s);
    new QHBoxLayout(m_groupsRow);
    m_groupsRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_groupsRow->layout()->setSpacing(8);
    form->addWidget(m_groupsRow);
    form->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"employeeCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    m_saveButton = new QPushButton(s.isNew() ? u"Save Employee"_s : u"Update Employee"_s, this);
    m_saveButton->setObjectName(u"employeeSave"_s);
    m_saveButton->setProperty("variant", u"filled"_s);
    // Qt makes push buttons in a dialog auto-default, so Enter in a line edit can press one of
    // them. Save and Cancel both give this up, so Enter does not trigger either by accident.
    m_saveButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    // Runs after the sections above are built, so that it reaches every combo box already in the
    // dialog.
    for (QComboBox *combo : findChildren<QComboBox *>())
        combo->setMinimumHeight(40); // as tall as the line edits beside them
    refreshPhone();
    refreshRole();
    refreshGroups();
    refreshAccrual();
    refreshStatusCaption();
    // A new employee shows the missing birth date from the start. refreshDates clears the mark
    // once a date is picked.
    if (s.isNew() && !s.dateOfBirth)
        field(u"employeeDob"_s)->setError(u"Required"_s);
}

// Draws the placeholder straight away, so the label has content while loadPhoto waits for the
// server or if no photo exists.
void EmployeeDialog::buildPhoto(QVBoxLayout *form)
{
    auto *row = new QWidget(form->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_photo = new QLabel(row);
    m_photo->setObjectName(u"employeePhoto"_s);
    m_photo->setFixedSize(64, 64);
    showPhoto({});
    m_uploadButton = new QPushButton(u"Upload Photo"_s, row);
    m_uploadButton->setObjectName(u"employeeUploadPhoto"_s);
    m_uploadButton->setProperty("variant", u"text"_s);
    m_uploadButton->setIcon(ShellIcons::icon(u"cloud_upload"_s, ShellTheme::current().primary, 18));
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { uploadPhoto(); });
    layout->addWidget(m_photo);
    layout->addWidget(m_uploadButton);
    layout->addStretch();
    form->addWidget(row);
}

// Paints a round 64 by 64 picture, or a placeholder icon when the bytes are empty, too large or
// unreadable. The broken flag changes only the placeholder's icon, so it has no effect when a
// picture can be drawn.
void EmployeeDialog::showPhoto(const QByteArray &bytes, bool broken)
{
    const ShellColors c = ShellTheme::current();
    const qreal dpr = devicePixelRatioF();
    // The canvas is sized in device pixels and told its ratio, so drawing below can use 64 by 64
    // units. At a ratio of 2 it holds 128 by 128 pixels and stays sharp.
    QPixmap canvas(QSize(64, 64) * dpr);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 64, 64));
    const QImage image = bytes.isEmpty() || bytes.size() > kEmployeePhotoMaxBytes
                             ? QImage()
                             : ImageLoader::decode(bytes, QSize(256, 256));
    if (!image.isNull()) {
        p.setClipPath(circle);
        const QImage cover =
            image.scaled(QSize(64, 64) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The scaled picture covers the square and the overhang is cut evenly from both sides. At
        // ratio 1 a 200 by 100 picture becomes 128 by 64, and the source starts at x = (128 - 64)
        // / 2 = 32, keeping columns 32 to 96.
        p.drawImage(QRectF(0, 0, 64, 64), cover,
                    QRectF((cover.width() - 64 * dpr) / 2, (cover.height() - 64 * dpr) / 2, 64 * dpr, 64 * dpr));
    } else {
        p.fillPath(circle, c.surfaceVariant);
        p.drawPixmap(QRect(16, 16, 32, 32),
                     ShellIcons::pixmap(broken ? u"error_outline"_s : u"person"_s, c.subdued, 32, dpr));
    }
    // The painter has to let go of the pixmap before the label takes it.
    p.end();
    m_photo->setPixmap(canvas);
    m_photo->setProperty("hasPhoto", !image.isNull());
}

// Brings the example number, the caption and the WhatsApp box in line with the form's country and
// phone. Without a number the box is disabled but not unticked, so an earlier choice comes back
// when a number is entered again.
void EmployeeDialog::refreshPhone()
{
    const EmployeeFormState &s = m_form;
    m_mobile->setPlaceholderText(u"e.g. "_s + s.dialCode.example);
    if (m_mobileCaption)
        m_mobileCaption->setText(u"Needed for WhatsApp. Saved as "_s + s.dialCode.prefix
                                 + u" + the number, without its leading 0."_s);
    const bool hasPhone = !s.phone.trimmed().isEmpty();
    m_whatsapp->setEnabled(hasPhone);
    m_whatsappCaption->setText(
        hasPhone ? u"Lets this person receive rota messages on WhatsApp — shifts, swaps, open shifts and "
                   u"leave decisions — once they opt in from their own app. Sickness and document messages "
                   u"are asked for separately, by them."_s
                 : u"Add a mobile number above to enable this."_s);
}

void EmployeeDialog::refreshRole()
{
    // Hiding the free-text field keeps what was typed in it, so switching to a listed role and
    // back does not lose the text. validate and collect read it only while "other" is chosen.
    const bool other = m_form.roleChoice == QString::fromUtf16(otherRole);
    if (FormField *f = field(u"employeeOtherRole"_s))
        f->setVisible(other);
}

void EmployeeDialog::refreshAccrual()
{
    m_accrualNote->setText(accrualNote(m_form.leaveAccrual));
}

void EmployeeDialog::refreshStatusCaption()
{
    const QString status = m_form.contractStatus;
    QLabel *help = findChild<QLabel *>(u"employeeStatusHelp"_s);
    if (!help)
        return;
    // Both conditions are needed. The form may still hold a valid status while the blank row is
    // selected, and an old record may hold a status that is not in the list; either way the user
    // is shown what is stored and asked to choose.
    if (contractStatuses().contains(status) && !m_status->currentData().toString().isEmpty())
        help->setText(u"Expired = blocked from\nall future shifts"_s);
    else
        help->setText(u"Stored as \""_s + status + u"\".\nChoose a contract status."_s);
}

// Copies the three dates from the form to their edits after a pick and renews the date errors.
void EmployeeDialog::refreshDates()
{
    const EmployeeFormState &s = m_form;
    m_dob->setText(employeeDateText(s.dateOfBirth));
    m_start->setText(employeeDateText(s.startDate));
    m_endDate->setText(employeeDateText(s.serviceEndDate));
    // The birth date is required only for a new employee, so its error stays only while a new
    // record has none. An existing record may lack the date without being marked.
    if (s.dateOfBirth || !s.isNew())
        field(u"employeeDob"_s)->setError(QString());
    // Checked after each pick, because changing the birth date can make a start date wrong or
    // right as well.
    field(u"employeeStart"_s)->setError(validateStartDate(s.dateOfBirth, s.startDate).value_or(QString()));
}

// Rebuilds the whole row from the form's groups, so the chips and the menu cannot drift apart.
// Each handler changes the form first and then calls this again.
void EmployeeDialog::refreshGroups()
{
    QLayout *layout = m_groupsRow->layout();
    // takeAt passes ownership of the item to the caller, so both the widget and the item are
    // deleted here. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList &groups = m_form.groups;
    for (const QString &group : std::as_const(groups)) {
        auto *chip = new QPushButton(buttonText(group) + u"  ×"_s, m_groupsRow);
        chip->setObjectName(u"groupChip"_s);
        chip->setToolTip(u"Remove "_s + group);
        // The group is captured by value, since the reference belongs to a loop that has ended by
        // the time the chip is clicked. removeAll also clears a name that was stored twice.
        connect(chip, &QPushButton::clicked, this, [this, group] {
            m_form.groups.removeAll(group);
            refreshGroups();
        });
        layout->addWidget(chip);
    }
    auto *add = new QToolButton(m_groupsRow);
    add->setObjectName(u"addGroup"_s);
    add->setToolTip(u"Add Group"_s);
    add->setIcon(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 20));
    add->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(add);
    // The menu offers only fixed groups that the person is not in. A stored group outside the
    // fixed list still gets a chip, but once removed it cannot be added again from here.
    for (const QString &group : fixedGroups())
        if (!groups.contains(group))
            connect(menu->addAction(buttonText(group)), &QAction::triggered, this, [this, group] {
                if (!m_form.groups.contains(group))
                    m_form.groups.append(group);
                refreshGroups();
            });
    add->setMenu(menu);
    layout->addWidget(add);
    // The stretch was removed with the other items and has to be added last, so the chips stay to
    // the left.
    static_cast<QHBoxLayout *>(layout)->addStretch();
}

void EmployeeDialog::addHolidays(const QDate &first, const std::optional<QDate> &last)
{
    m_holidays->addHolidays(first, last);
}

QListView *EmployeeDialog::holidayList() const
{
    return m_holidays->holidayList();
}

// Picks one date for "dob", "start" or "end"; any other value means a holiday. The target pointer
// stays null for a holiday, and that is what decides after the wait whether to add a holiday or
// store a date.
QCoro::Task<void> EmployeeDialog::pickDate(QString which)
{
    EmployeeFormState &s = m_form;
    const QDate today = m_source.today();
    std::optional<QDate> *target = nullptr;
    QDate initial, min, max;
    if (which == u"dob"_s) {
        target = &s.dateOfBirth;
        initial = s.dateOfBirth.value_or(QDate(1990, 1, 1));
        min = QDate(1950, 1, 1);
        max = today;
    } else if (which == u"start"_s) {
        target = &s.startDate;
        initial = s.startDate.value_or(today);
        min = QDate(1970, 1, 1);
        // The start date may lie up to 730 days ahead, so staff can be entered before they begin.
        // The service end below runs from 365 days back to 1825 days ahead.
        max = today.addDays(730);
    } else if (which == u"end"_s) {
        target = &s.serviceEndDate;
        initial = s.serviceEndDate.value_or(today);
        min = today.addDays(-365);
        max = today.addDays(1825);
    } else {
        initial = today;
        min = today;
        max = today.addDays(365);
    }
    // A stored date outside the span stays as stored: the span widens to hold it.
    min = std::min(min, initial);
    // For example, a stored birth date in 1948 is earlier than the usual minimum of 1950, so the
    // minimum moves back to that date and the picker can open on it.
    max = std::max(max, initial);
    auto *dialog = new DatePickerDialog(
        {.objectName = u"employeeDatePicker"_s, .initial = initial, .minimum = min, .maximum = max}, this);
    QPointer<EmployeeDialog> self(this);
    QDate chosen;
    // The picked signal only notes the day; the form is changed after the dialog has closed with
    // Accepted, so a cancelled pick changes nothing.
    connect(dialog, &DatePickerDialog::picked, this, [&chosen](const QDate &day) { chosen = day; });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // The self test comes first: if this dialog went away during the wait, neither its members nor
    // the target may be used.
    if (!self || result != QDialog::Accepted || !chosen.isValid())
        co_return;
    if (!target) {
        addHolidays(chosen);
        co_return;
    }
    *target = chosen;
    refreshDates();
}

bool EmployeeDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the mouse release over one of the three date edits. The picker runs as a coroutine,
    // so this returns without waiting for it, and the event still goes to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_dob)
            pickDate(u"dob"_s);
        else if (watched == m_start)
            pickDate(u"start"_s);
        else if (watched == m_endDate)
            pickDate(u"end"_s);
    }
    return QDialog::eventFilter(watched, event);
}

// Marks each field with its error or clears the old one, and returns whether all checks passed.
// Text comes from the widgets, but dates and the role choice come from the form, which already
// holds them.
bool EmployeeDialog::validate()
{
    EmployeeFormState &s = m_form;
    bool ok = true;
    // The checks do not stop at the first error, so the user sees all the problems at once. A
    // field that was not built is skipped, but its error still counts against the save.
    const auto check = [&](const QString &name, const std::optional<QString> &error) {
        if (FormField *f = field(name))
            f->setError(error.value_or(QString()));
        ok = ok && !error;
    };
    check(u"employeeName"_s, m_name->text().trimmed().isEmpty() ? std::optional<QString>(u"Required"_s) : std::nullopt);
    check(u"employeeDob"_s, s.isNew() && !s.dateOfBirth ? std::optional<QString>(u"Required"_s) : std::nullopt);
    check(u"employeeStart"_s, validateStartDate(s.dateOfBirth, s.startDate));
    static const QRegularExpression emailPattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString email = m_email->text().trimmed();
    check(u"employeeEmail"_s, !email.isEmpty() && !emailPattern.match(email).hasMatch()
                                  ? std::optional<QString>(u"Enter a valid email address"_s)
                                  : std::nullopt);
    const bool other = s.roleChoice == QString::fromUtf16(otherRole);
    check(u"employeeOtherRole"_s,
          other && m_otherRole->text().trimmed().isEmpty() ? std::optional<QString>(u"Required"_s) : std::nullopt);
    check(u"employeeEmployment"_s,
          m_employment->currentData().toString().isEmpty() ? std::optional<QString>(u"Required"_s) : std::nullopt);
    check(u"employeeContractHours"_s, validateContractedHours(m_contractHours->text()));
    // Minimum and maximum are checked together, because one can be wrong only in relation to the
    // other; each gets its own message.
    const auto [minError, maxError] = validateMinMax(m_minHours->text(), m_maxHours->text());
    check(u"employeeMinHours"_s, minError);
    check(u"employeeMaxHours"_s, maxError);
    check(u"employeeHourlyRate"_s, validateOptionalPayField(m_hourly->text()));
    check(u"employeeOtThreshold"_s, validateOptionalPayField(m_otThreshold->text()));
    check(u"employeeOtMultiplier"_s, validateOptionalPayField(m_otMultiplier->text()));
    check(u"employeeOtRate"_s, validateOptionalPayField(m_otRate->text()));
    check(u"employeeStatus"_s, m_status->currentData().toString().isEmpty()
                                   ? std::optional<QString>(u"Choose a contract status"_s)
                                   : std::nullopt);
    return ok;
}

// Moves the remaining widget values into the form. It must run after validate, because text that
// is not a number is not reported here but replaced by a fallback.
void EmployeeDialog::collect()
{
    EmployeeFormState &s = m_form;
    s.name = m_name->text().trimmed();
    s.email = m_email->text().trimmed();
    s.nationalNumber = m_mobile->text().trimmed();
    // Composed again from the current country and number, so a country changed after the number
    // was typed is taken into account.
    s.phone = composeE164(s.dialCode, s.nationalNumber);
    s.address = m_address->text().trimmed();
    s.username = m_username->text();
    // For a listed role the form already holds the right value, and the hidden edit may contain
    // old text, so it is left unread.
    if (s.roleChoice == QString::fromUtf16(otherRole))
        s.role = m_otherRole->text().trimmed();
    s.employmentType = m_employment->currentData().toString();
    // Text that cannot be read as a number falls back to 37.5 contract, 20 minimum and 48 maximum
    // hours. The optional pay values below go through parseOptional and have no such fallback
    // number.
    s.contractHours = readNumber(m_contractHours->text()).value_or(37.5);
    s.minHours = readNumber(m_minHours->text()).value_or(20);
    s.maxHours = readNumber(m_maxHours->text()).value_or(48);
    s.hourlyRate = parseOptional(m_hourly->text());
    s.overtimeThresholdHours = parseOptional(m_otThreshold->text());
    s.overtimeMultiplier = parseOptional(m_otMultiplier->text());
    s.overtimeRate = parseOptional(m_otRate->text());
    s.annualLeaveEntitlement = readNumber(m_entitlement->text()).value_or(0);
}

namespace {

/// The duplicate question over the dialog, while it is there (gone, it answers "go back").
QCoro::Task<bool> askDuplicate(QPointer<EmployeeDialog> dialog, DuplicateStaffMatch match)
{
    // The source may ask after the dialog has closed, so the pointer is tested before use. Closing
    // the question without a choice also counts as "go back": only an explicit yes saves a
    // duplicate.
    if (!dialog)
        co_return false;
    const std::optional<bool> answer = co_await dialog->confirmDuplicate(std::move(match));
    co_return answer.value_or(false);
}

} // namespace

QCoro::Task<void> EmployeeDialog::save()
{
    // A second press while a save runs is ignored: one save, one "createEmployee".
    if (m_saving)
        co_return;
    // On refusal nothing has been collected and the saving flag is not set, so the user can
    // correct the fields and press again. The callback lets the refusal code run the checks anew.
    if (!validate()) {
        FormField::refuseSave(this, [this] { validate(); });
        co_return;
    }
    collect();
    // Set before the first wait; a second press can only arrive once control is back in the event
    // loop, and by then the flag is up and the button disabled.
    m_saving = true;
    m_saveButton->setEnabled(false);
    QPointer<EmployeeDialog> self(this);
    // The parent is noted now, because the success message is shown on it when this dialog has
    // closed.
    QPointer<QWidget> anchor = parentWidget();
    EmployeeSaveHooks hooks;
    // The hooks hold the guarded pointer and not the bare dialog, so the source can call them at
    // any point of the save. formOpen tells it whether the dialog still exists.
    hooks.confirmDuplicate = [self](DuplicateStaffMatch match) { return askDuplicate(self, std::move(match)); };
    hooks.formOpen = [self] { return !self.isNull(); };
    // The save works on copies, so edits made in the dialog during the wait do not alter the
    // record being written.
    const EmployeeFormState form = m_form;
    const QList<SiteModel> sites = m_context.sites;
    const EmployeeSaveOutcome done = co_await m_source.saveEmployee(form, sites, hooks);
    if (!self)
        co_return;
    using Status = EmployeeSaveOutcome::Status;
    // Only a saved outcome goes on past the switch. The others leave the dialog open with its
    // contents and turn saving back on; a declined duplicate shows no message, since the user made
    // that choice.
    switch (done.status) {
    case Status::saved:
        break;
    case Status::declined:
        endSave(self);
        co_return;
    case Status::refused:
        SnackBar::show(this, done.message);
        endSave(self);
        co_return;
    case Status::unchecked:
        SnackBar::show(this, done.message, SnackBar::Kind::warning, 6000);
        endSave(self);
        co_return;
    case Status::failed:
        SnackBar::show(this, u"Error: "_s + done.message, SnackBar::Kind::error);
        endSave(self);
        co_return;
    }
    // The saved record is kept only when the outcome carries one, and before accept(), so that it
    // is in place when whoever waits for the dialog is told it closed.
    if (done.saved)
        m_saved = done.saved;
    // From here on only local values are used, as accepting may lead to the dialog's removal. A
    // report with a warning stays up longer than a plain success.
    accept();
    if (anchor)
        SnackBar::show(anchor, done.report.text,
                       done.report.warning ? SnackBar::Kind::warning : SnackBar::Kind::success,
                       done.report.warning ? 8000 : 4000);
}

// Undoes what save() set before its wait. It is static in manner, working through the guarded
// pointer alone, because the dialog may have gone while a message was shown.
void EmployeeDialog::endSave(const QPointer<EmployeeDialog> &self)
{
    if (!self)
        return;
    self->m_saving = false;
    self->m_saveButton->setEnabled(true);
}

// Asks whether to save despite a possible duplicate. It answers true for "Save anyway", false for
// "Go back and check", and nothing when the question is closed in another way, such as with
// Escape.
QCoro::Task<std::optional<bool>> EmployeeDialog::confirmDuplicate(DuplicateStaffMatch match)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"duplicateStaffDialog"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *titleRow = new QHBoxLayout();
    auto *icon = new QLabel(dialog);
    icon->setPixmap(ShellIcons::pixmap(u"warning"_s, ShellTheme::current().warning, 24, devicePixelRatioF()));
    auto *title = new QLabel(u"Possible duplicate staff member"_s, dialog);
    title->setProperty("role", u"dialogTitle"_s);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto *text = employeeNote(duplicateText(match, m_source.today()), dialog, "subdued");
    text->setObjectName(u"duplicateText"_s);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *back = new QPushButton(u"Go back and check"_s, dialog);
    back->setObjectName(u"duplicateBack"_s);
    back->setProperty("variant", u"text"_s);
    auto *anyway = new QPushButton(u"Save anyway"_s, dialog);
    anyway->setObjectName(u"duplicateSave"_s);
    anyway->setProperty("variant", u"filled"_s);
    buttons->addWidget(back);
    buttons->addWidget(anyway);
    layout->addLayout(buttons);
    // A result of 2 tells the button apart from a plain rejection, which QDialog reports as 0, and
    // from acceptance, which is 1.
    connect(back, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    connect(anyway, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (result == QDialog::Accepted)
        co_return true;
    if (result == 2)
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<void> EmployeeDialog::loadPhoto()
{
    // Runs at most once for a dialog, and only when there is an opened record to ask about.
    if (m_photoRequested || !m_form.opened)
        co_return;
    m_photoRequested = true;
    QPointer<EmployeeDialog> self(this);
    const EmployeeModel e = *m_form.opened;
    const Partial<QByteArray> bytes = co_await attempt(employeePhoto(m_source, e), u"Could not load a staff photo"_s);
    // A photo uploaded during the wait is newer than the answer that has just arrived, so the
    // loaded one is dropped and does not replace it.
    if (!self || m_uploadedPhoto)
        co_return;
    if (bytes) {
        showPhoto(*bytes.get());
    } else if (bytes.refusalStatus() != 404) {
        // No photo on record (404) is the placeholder as it is; anything else says it could not be loaded.
        showPhoto({}, true);
        m_photo->setToolTip(u"Photo unavailable — could not be loaded."_s);
    }
}

// Goes through picking, re-encoding and uploading, with a test after each wait that the dialog
// still exists. The new picture is shown only after the server has taken it, so a failed upload
// leaves the old one in view.
QCoro::Task<void> EmployeeDialog::uploadPhoto()
{
    if (m_uploading || !m_form.opened)
        co_return;
    QPointer<EmployeeDialog> self(this);
    const Partial<std::optional<PickedFile>> pick =
        co_await attempt(m_source.pickPhoto(), u"Could not open the photo library"_s);
    if (!self)
        co_return;
    // A failed picker and a cancelled one differ: the failure gets a message, while an empty pick
    // further down ends without a word.
    if (!pick) {
        SnackBar::show(this, u"Could not open the photo library. Check the app's photo permissions and try again."_s);
        co_return;
    }
    const std::optional<PickedFile> picked = *pick.get();
    if (!picked)
        co_return;
    // Decoding and re-encoding a large picture happens off the window's thread.
    const std::optional<QByteArray> jpeg = co_await QtConcurrent::run(&employeeJpeg, picked->bytes);
    if (!self)
        co_return;
    // Covers each reason employeeJpeg has for returning nothing: an empty file, one over the size
    // limit, one that cannot be decoded, or a failed encoding.
    if (!jpeg) {
        SnackBar::show(this, u"Photo upload failed: the file is not a picture that can be read."_s,
                       SnackBar::Kind::error);
        co_return;
    }
    // The flag and the disabled button cover the upload itself and are both taken back after the
    // wait, before the result is looked at, so a failed upload can be tried again.
    m_uploading = true;
    m_uploadButton->setEnabled(false);
    m_uploadButton->setText(u"Uploading…"_s);
    const EmployeeModel e = *m_form.opened;
    const Partial<void> uploaded =
        co_await attempt(uploadEmployeePhoto(m_source, e, *jpeg), u"Could not upload a staff photo"_s);
    if (!self)
        co_return;
    m_uploading = false;
    m_uploadButton->setEnabled(true);
    m_uploadButton->setText(u"Upload Photo"_s);
    if (!uploaded) {
        SnackBar::show(this, u"Photo upload failed: "_s + uploaded.error(), SnackBar::Kind::error);
        co_return;
    }
    // Remembering the picture also tells a loadPhoto still waiting to discard its answer. The
    // tooltip is cleared because an earlier failed load may have set it.
    m_uploadedPhoto = *jpeg;
    m_photo->setToolTip(QString());
    showPhoto(*jpeg);
}

QCoro::Task<void> EmployeeDialog::generateLinkCode()
{
    // For a new employee there is no panel, and the call ends without doing anything. The two
    // methods below do the same.
    if (m_appAccess)
        co_await m_appAccess->generateLinkCode();
}

QCoro::Task<void> EmployeeDialog::sendLinkCodeOnWhatsApp()
{
    if (m_appAccess)
        co_await m_appAccess->sendLinkCodeOnWhatsApp();
}

QCoro::Task<void> EmployeeDialog::sendConnectInstructions()
{
    if (m_appAccess)
        co_await m_appAccess->sendConnectInstructions();
}

// Opens the code dialog without waiting and returns it. The dialog deletes itself on closing, so
// the caller must not keep the pointer beyond that unguarded.
QDialog *EmployeeDialogs::showLinkCode(QWidget *over, const LinkCode &code)
{
    auto *dialog = new QDialog(over);
    dialog->setObjectName(u"linkCodeDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Ostrail Link Code"_s);
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(12);
    auto *title = new QLabel(u"Ostrail Link Code"_s, dialog);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    auto *codeLabel = new QLabel(code.code, dialog);
    codeLabel->setObjectName(u"linkCode"_s);
    // The code is shown exactly as received, without being read as markup, and can be selected
    // with the mouse as well as copied with the button.
    codeLabel->setTextFormat(Qt::PlainText);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLabel->setAlignment(Qt::AlignCenter);
    QFont big = codeLabel->font();
    big.setPointSize(32);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    codeLabel->setFont(big);
    layout->addWidget(codeLabel);
    auto *validity = employeeNote(linkCodeValidity(code.expiresAt), dialog);
    validity->setObjectName(u"linkCodeValidity"_s);
    validity->setAlignment(Qt::AlignCenter);
    layout->addWidget(validity);
    auto *advice =
        employeeNote(u"Give this code to the staff member. In the Ostrail app they enter the organisation code, their "
                     u"username, and this link code to connect — not their password."_s,
                     dialog, "subdued");
    layout->addWidget(advice);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setObjectName(u"linkCodeClose"_s);
    close->setProperty("variant", u"text"_s);
    auto *copy = new QPushButton(ShellIcons::icon(u"content_copy"_s, ShellTheme::current().onPrimary, 18),
                                 u"Copy code"_s, dialog);
    copy->setObjectName(u"linkCodeCopy"_s);
    copy->setProperty("variant", u"filled"_s);
    buttons->addWidget(close);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(420);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    const QString text = code.code;
    // The widget underneath may be destroyed while the code is on show, so it is guarded and
    // tested before the "copied" message. The message goes there because the code dialog closes on
    // copying.
    QPointer<QWidget> anchor(over);
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, text, anchor] {
        QGuiApplication::clipboard()->setText(text);
        dialog->accept();
        if (anchor)
            SnackBar::show(anchor, u"Link code copied."_s);
    });
    dialog->open();
    return dialog;
}
