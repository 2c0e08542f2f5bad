/*
 * Shows the organisation's settings as one long form, fed by two sources that may answer in either
 * order: a one-off document read and a live profile stream. Each fills its own share of m_form
 * once, and later deliveries leave those inputs alone, so typing is not overwritten. Choice
 * widgets write to m_form as they change, while typed text is collected only when the form is
 * read. One stacked widget switches between waiting, form and error pages. Saving validates, sends
 * a copy of m_form and then takes a new baseline for spotting unsaved changes.
 */
#include "app/ui/screens/admin/profile/organization_profile_screen.h"

#include "app/base/user_facing_error.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organization_model.h"
#include "app/services/core/organisation_sector.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/services/images/image_loader.h"
#include "app/services/logger_service.h"
#include "app/services/org_admin/organisation_profile_save.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/admin/profile/cqc_registration_section.h"
#include "app/ui/screens/admin/profile/organization_profile_source.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/regulator_scope_notice.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// One row of the directors list, pairing a record with the key the table model asks for.
struct DirectorRow
{
    // The row's position as text ("0", "1"), given out afresh by refreshDirectors; it does not
    // identify the person from one refresh to the next.
    QString id;
    DirectorModel director;
};

namespace {

/// Opens the photo picker; what was picked goes to `into`.
std::function<QCoro::Task<void>()> profileLogoPick(OrganizationProfileSource *source,
                                                   std::shared_ptr<std::optional<PickedFile>> into)
{
    // This lambda is itself a coroutine, so its captures live in the function object and not in
    // the coroutine frame. Whoever calls it must keep the returned function alive until the task
    // has finished.
    return [source, into]() -> QCoro::Task<void> { *into = co_await source->pickLogo(); };
}

// Side of the round logo in logical pixels; the pixmaps multiply it by the device pixel ratio.
constexpr int logoSize = 96;
// 20,971,520 bytes. This is checked on the picked file before decoding, not on the JPEG that comes
// out.
constexpr qint64 logoMaxBytes = 20 * 1024 * 1024;
constexpr int logoMaxSide = 1024;

// Shown when a save or a logo pick is asked for while the form is not the page on screen, which
// includes the time a save or an upload is running.
const QString stillLoadingText = u"Still loading — try again in a moment."_s;

// The currency box is filled in this order and copyServerFields selects by position in this list,
// so the two must stay in step. A currency missing here gives index -1: the box shows no selection
// while m_form keeps the code it was given.
const QList<QString> &profileCurrencies()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers.
    static const QList<QString> codes{u"GBP"_s, u"USD"_s, u"EUR"_s, u"AUD"_s, u"CAD"_s,
                                      u"NZD"_s, u"INR"_s, u"ZAR"_s, u"JPY"_s, u"CHF"_s};
    return codes;
}

QLabel *profileLabel(const QString &text, const QString &role, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    // Names, codes and error texts from elsewhere pass through these labels; plain text keeps any
    // markup characters in them from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

/// A picked picture decoded and re-encoded as JPEG (none when it is not a picture that can be read). The
/// upload carries nothing of the user's file but the pixels.
std::optional<QByteArray> profileLogoJpeg(const QByteArray &bytes)
{
    // Empty and oversized input is refused before the decoder spends any memory on it.
    if (bytes.isEmpty() || bytes.size() > logoMaxBytes)
        return std::nullopt;
    const QImage image = ImageLoader::decode(bytes, QSize(logoMaxSide, logoMaxSide));
    if (image.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the picture is brought to an opaque format before it is
    // written. A failed write gives no result instead of a partial file.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90))
        return std::nullopt;
    return out;
}

// Fills a circle with the middle of the picture, cropping and never distorting it. With side 96
// and ratio 1.5 the pixmap is 144 pixels square; a 200 by 100 picture is scaled to 288 by 144, and
// the source rectangle starts at (288 - 144) / 2 = 72, dropping 72 pixels on each side.
QPixmap profileRoundPixmap(const QImage &image, int side, qreal ratio)
{
    QPixmap out(QSize(side, side) * ratio);
    // With the ratio set before painting, the painter works in logical units, so the clip and the
    // target below use side while the source rectangle uses real pixels.
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(clip);
    // Expanding makes the shorter edge reach the circle's size, so no gap is left at the rim; the
    // longer edge overshoots and is cropped below.
    const QImage scaled =
        image.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(
        QRectF(0, 0, side, side), scaled,
        QRectF((scaled.width() - side * ratio) / 2, (scaled.height() - side * ratio) / 2, side * ratio, side * ratio));
    return out;
}

/// A line edit with an optional text before and after it, wrapped as one form field.
struct ProfileLine
{
    // The wrapper that carries the label, help text and error; this is what goes into the layout
    // and what gets shown or hidden.
    FormField *field = nullptr;
    QLineEdit *edit = nullptr;
    // Null unless a prefix was given or asked for with withPrefix.
    QLabel *prefix = nullptr;
    // Null when the suffix text was empty.
    QLabel *suffix = nullptr;
};

// Builds the edit and its side texts in one row and hands that row to a FormField. Pass withPrefix
// to get an empty prefix label whose text is set later, as the currency symbol is; without it an
// empty prefix makes no label and line.prefix stays null.
ProfileLine profileLine(QWidget *parent, const FormField::Options &options, const QString &prefix = {},
                        const QString &suffix = {}, bool withPrefix = false)
{
    ProfileLine line;
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    if (withPrefix || !prefix.isEmpty()) {
        line.prefix = profileLabel(prefix, u"subdued"_s, row, options.name + u"Prefix"_s);
        // Side texts are short units or symbols, and wrapping would let the layout squeeze them
        // onto several lines.
        line.prefix->setWordWrap(false);
        h->addWidget(line.prefix);
    }
    line.edit = new QLineEdit(row);
    // A general limit; a caller that needs a tighter one sets it again on the returned edit, as
    // the organisation name does with 200.
    line.edit->setMaxLength(500);
    h->addWidget(line.edit, 1);
    if (!suffix.isEmpty()) {
        line.suffix = profileLabel(suffix, u"subdued"_s, row, options.name + u"Suffix"_s);
        line.suffix->setWordWrap(false);
        h->addWidget(line.suffix);
    }
    line.field = new FormField(row, options, parent);
    row->setObjectName(options.name + u"Row"_s);
    line.edit->setObjectName(options.name);
    return line;
}

/// The dialog of "Add Director": a director when "Add" was pressed with both fields filled, none otherwise.
QCoro::Task<std::optional<DirectorModel>> askForDirector(QWidget *parent)
{
    // The dialog belongs to the top-level window, not to the screen, so the screen may be gone by
    // the time it closes. Callers have to check for that after awaiting.
    auto *dialog = new QDialog(parent->window());
    dialog->setObjectName(u"addDirectorDialog"_s);
    dialog->setWindowTitle(u"Add Director"_s);
    dialog->setMinimumWidth(400);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(profileLabel(u"Add Director"_s, u"dialogTitle"_s, dialog));
    auto *name = new QLineEdit(dialog);
    name->setObjectName(u"directorName"_s);
    name->setMaxLength(200);
    auto *role = new QLineEdit(dialog);
    role->setObjectName(u"directorRole"_s);
    role->setMaxLength(200);
    column->addWidget(new FormField(name, {.label = u"Name"_s, .name = u"directorName"_s}, dialog));
    column->addWidget(new FormField(role, {.label = u"Role"_s, .name = u"directorRole"_s}, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"directorCancel"_s);
    QPushButton *add = buttons->addButton(u"Add"_s, QDialogButtonBox::AcceptRole);
    add->setObjectName(u"directorAdd"_s);
    add->setProperty("variant", u"filled"_s);
    column->addWidget(buttons);
    // Shared by the click handler and this coroutine. It is filled only on the accepting path, so
    // Cancel or closing the dialog leaves it empty and the caller gets none.
    auto result = std::make_shared<std::optional<DirectorModel>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // With either field empty the handler returns before accept, so the dialog stays open with
    // what was typed.
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog, name, role, result] {
        // Both are needed, as typed (blanks count).
        if (name->text().isEmpty() || role->text().isEmpty())
            return;
        *result = DirectorModel({.name = name->text(), .role = role->text(), .photoUrl = std::nullopt});
        dialog->accept();
    });
    co_await DialogAwait::openAndAwait(dialog);
    co_return *result;
}

} // namespace

// A null source falls back to OrganizationProfileSource::instance(). The order of the body
// matters: the form is built before anything that can call a refresh method, because those methods
// use its widgets without null checks, and the stream and the document are asked for last.
OrganizationProfileScreen::OrganizationProfileScreen(QWidget *parent, OrganizationProfileSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : OrganizationProfileSource::instance())
{
    setObjectName(u"organizationProfileScreen"_s);
    setScreenTitle(u"Organization Profile"_s);
    m_save = new QAction(ShellIcons::icon(u"save"_s, palette().color(QPalette::ButtonText)), u"Save"_s, this);
    m_save->setObjectName(u"saveOrgProfile"_s);
    m_save->setToolTip(u"Save"_s);
    connect(m_save, &QAction::triggered, this, [this] { save(); });
    setScreenActions({m_save});

    m_pages = new QStackedWidget(this);
    m_waitingPage = new QWidget(m_pages);
    auto *waiting = new QVBoxLayout(m_waitingPage);
    waiting->addStretch();
    auto *spinner = new BusySpinner(m_waitingPage, 32);
    spinner->setObjectName(u"orgProfileBusy"_s);
    waiting->addWidget(spinner, 0, Qt::AlignHCenter);
    waiting->addStretch();
    m_pages->addWidget(m_waitingPage);

    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(u"orgProfileScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page is the scroll area, not the form inside it; isFormShown and refreshPage compare and
    // select this pointer.
    m_formPage = scroll;
    scroll->setWidget(buildForm());
    m_pages->addWidget(m_formPage);

    m_errorPage = new QWidget(m_pages);
    m_errorPage->setObjectName(u"orgProfileStreamError"_s);
    auto *errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->addStretch();
    errorColumn->addWidget(new ShellIconLabel(u"error_outline"_s, &ShellColors::error, 48, m_errorPage), 0,
                           Qt::AlignHCenter);
    QLabel *errorTitle = profileLabel(u"Couldn't load your organisation profile."_s, u"emptyTitle"_s, m_errorPage,
                                      u"orgProfileStreamErrorTitle"_s);
    errorTitle->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(errorTitle);
    m_errorDetail = profileLabel(QString(), u"subdued"_s, m_errorPage, u"orgProfileStreamErrorDetail"_s);
    m_errorDetail->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_errorDetail);
    errorColumn->addStretch();
    m_pages->addWidget(m_errorPage);
    // The form's widgets hold no data yet, so the visit starts on the spinner until refreshPage
    // finds both sources in.
    m_pages->setCurrentWidget(m_waitingPage);

    // Wraps the whole page stack and tracks the document read. The stack tracks the stream and
    // busy work, so there are two layers of state and isFormShown has to check both.
    m_load = new ScreenLoad(m_pages, {.errorTitle = u"Couldn't load your organisation profile."_s}, this);
    m_load->setRetry([this] { loadDocument(); });
    bodyLayout()->addWidget(m_load, 1);

    // The lists are rebuilt from m_form and not from what the boxes show, so the selection
    // survives a pack change. The conditional parts come last because the regulator field's
    // visibility and the scope notice depend on the same pack.
    connect(&ProfilePackService::instance(), &ProfilePackService::packChanged, this, [this] {
        refreshSectorItems();
        refreshRegulatorItems();
        refreshConditional();
    });
    // Several notes contain the sector's word for its staff and have to be written again when that
    // word changes.
    connect(&SectorVocabulary::instance().workerPlural(), &TextNotifier::changed, this,
            [this] { refreshConditional(); });

    // The profile can arrive before or after the document. takeProfile and takeDocument each look
    // for the other's result, and whichever runs second copies the server fields into the form.
    m_stream = m_source.streamOrganisation();
    m_subscription = m_stream->listen(
        this, [this](const OrganisationModel &profile) { takeProfile(profile); },
        [this](std::exception_ptr error) {
            // The full error goes to the log, while the page gets only the text made for users.
            LoggerService::error(u"Could not follow the organisation profile"_s, error);
            takeStreamError(rotaapi::userText(error));
        });
    loadDocument();
}

OrganizationProfileScreen::~OrganizationProfileScreen() = default;

void OrganizationProfileScreen::registerForOrgProfile()
{
    // No source is passed here, so a screen opened through the registry uses the default one.
    ScreenRegistry::registerScreen(AppScreen::orgProfile, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new OrganizationProfileScreen(parent);
    });
}

// Creates the inputs, stores the ones used later in members and wires their handlers, but fills in
// no profile data. It runs inside the constructor before m_load exists, so nothing here may ask
// isFormShown or start a load.
QWidget *OrganizationProfileScreen::buildForm()
{
    auto *form = new QWidget();
    form->setObjectName(u"orgProfileForm"_s);
    auto *outer = new QHBoxLayout(form);
    outer->setContentsMargins(24, 16, 24, 32);
    outer->addStretch();
    auto *columnHost = new QWidget(form);
    columnHost->setMaximumWidth(760);
    // The column takes the available width up to its maximum of 760; beyond that the spacers on
    // both sides share the rest and keep it centred.
    outer->addWidget(columnHost, 100);
    outer->addStretch();
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget *parent = columnHost;
    const auto heading = [&](const QString &text, const QString &name) {
        column->addSpacing(8);
        column->addWidget(profileLabel(text, u"heading"_s, parent, name));
    };
    const auto note = [&](const QString &text, const QString &name = {}) {
        QLabel *label = profileLabel(text, u"note"_s, parent, name);
        column->addWidget(label);
        return label;
    };

    // 1-2. The logo and its note.
    auto *logoRow = new QWidget(parent);
    auto *logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addStretch();
    auto *logoBox = new QWidget(logoRow);
    // The extra 8 pixels let the edit button overhang the logo: it starts at 96 - 26 = 70 and is
    // 32 wide, so it ends at 102, inside the 104 pixel box. Change the three numbers together or
    // the button is clipped.
    logoBox->setFixedSize(logoSize + 8, logoSize + 8);
    m_logo = new QLabel(logoBox);
    m_logo->setObjectName(u"orgLogo"_s);
    m_logo->setGeometry(0, 0, logoSize, logoSize);
    m_logo->setAlignment(Qt::AlignCenter);
    auto *edit = new QPushButton(logoBox);
    edit->setObjectName(u"editLogo"_s);
    edit->setToolTip(u"Change logo"_s);
    edit->setIcon(ShellIcons::icon(u"edit"_s, ShellTheme::current().onPrimary, 16));
    edit->setProperty("variant", u"filled"_s);
    edit->setGeometry(logoSize - 26, logoSize - 26, 32, 32);
    connect(edit, &QPushButton::clicked, this, [this] { pickLogo(); });
    logoLayout->addWidget(logoBox);
    logoLayout->addStretch();
    column->addWidget(logoRow);
    m_logoNote = new QWidget(parent);
    m_logoNote->setObjectName(u"logoAwaitingSave"_s);
    auto *logoNoteRow = new QHBoxLayout(m_logoNote);
    logoNoteRow->setContentsMargins(0, 0, 0, 0);
    logoNoteRow->addStretch();
    logoNoteRow->addWidget(new ShellIconLabel(u"info_outline"_s, &ShellColors::primary, 16, m_logoNote));
    logoNoteRow->addWidget(profileLabel(u"New logo ready — press Save to use it."_s, u"note"_s, m_logoNote));
    logoNoteRow->addStretch();
    // Starts hidden; refreshLogo shows it while an uploaded logo has not yet been saved into the
    // profile.
    m_logoNote->hide();
    column->addWidget(m_logoNote);

    // 3. The organisation code card.
    auto *codeCard = new QFrame(parent);
    codeCard->setObjectName(u"orgCodeCard"_s);
    codeCard->setProperty("role", u"card"_s);
    auto *codeRow = new QHBoxLayout(codeCard);
    codeRow->setContentsMargins(16, 12, 12, 12);
    codeRow->addWidget(new ShellIconLabel(u"badge"_s, &ShellColors::primary, 28, codeCard), 0, Qt::AlignTop);
    auto *codeText = new QVBoxLayout();
    codeText->addWidget(profileLabel(u"Organisation Code"_s, u"semibold"_s, codeCard));
    m_code = profileLabel(QString(), u"bold"_s, codeCard, u"orgCode"_s);
    // Lets the code be selected by hand as well as copied with the button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont codeFont = m_code->font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.3);
    m_code->setFont(codeFont);
    codeText->addWidget(m_code);
    codeText->addWidget(profileLabel(u"Staff need this, alongside their username and a Ostrail link code (Employees "
                                     "screen), to connect their device in the Ostrail app."_s,
                                     u"note"_s, codeCard));
    codeRow->addLayout(codeText, 1);
    m_copyCode = new QToolButton(codeCard);
    m_copyCode->setObjectName(u"copyOrgCode"_s);
    m_copyCode->setToolTip(u"Copy code"_s);
    m_copyCode->setIcon(ShellIcons::icon(u"content_copy"_s, ShellTheme::current().primary, 20));
    m_copyCode->setAutoRaise(true);
    connect(m_copyCode, &QToolButton::clicked, this, [this] { copyCode(); });
    codeRow->addWidget(m_copyCode, 0, Qt::AlignTop);
    column->addWidget(codeCard);

    // 4-8. General details.
    heading(u"General Details"_s, u"generalHeading"_s);
    ProfileLine name = profileLine(parent, {.label = u"Organization Name"_s, .name = u"orgName"_s, .required = true});
    m_name = name.edit;
    m_name->setMaxLength(200);
    // showErrors matches messages to m_fields by position, so the order of these appends is a
    // contract. A validated field added in between shifts every later message onto the wrong input
    // unless the message list changes too.
    m_fields << name.field;
    column->addWidget(name.field);

    m_sector = new QComboBox(parent);
    m_sector->setMinimumHeight(40);
    m_sector->setObjectName(u"orgSector"_s);
    m_sector->setProperty("role", u"longList"_s);
    auto *sectorField =
        new FormField(m_sector, {.label = u"Organisation Type"_s, .name = u"orgSector"_s, .required = true}, parent);
    m_fields << sectorField;
    column->addWidget(sectorField);
    // The activated signal comes only from a user's choice, so refilling the box in
    // refreshSectorItems does not write back into m_form. The chosen regulator is kept when the
    // type moves away from care; only its field is hidden.
    connect(m_sector, &QComboBox::activated, this, [this](int index) {
        m_form.sector = m_sector->itemData(index).toString();
        refreshRegulatorItems();
        refreshConditional();
    });

    m_regulator = new QComboBox(parent);
    m_regulator->setMinimumHeight(40);
    m_regulator->setObjectName(u"orgRegulator"_s);
    m_regulatorField = new FormField(m_regulator,
                                     {.label = u"Care regulator"_s,
                                      .name = u"orgRegulator"_s,
                                      .help = u"Leave blank if you would rather not say. Naming your regulator stops "
                                              "the app showing you duties that apply in another nation."_s},
                                     parent);
    column->addWidget(m_regulatorField);
    connect(m_regulator, &QComboBox::activated, this, [this](int index) {
        const QString key = m_regulator->itemData(index).toString();
        // The "Not stated" entry carries an empty key, which is stored as no value so that the
        // form has a single way to say that nothing was chosen.
        m_form.careRegulator = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
        refreshConditional();
    });

    // A plain holder around the notice, so that refreshConditional can show or hide it as one
    // piece.
    m_scopeNotice = new QWidget(parent);
    m_scopeNotice->setObjectName(u"orgScopeNotice"_s);
    auto *scopeLayout = new QVBoxLayout(m_scopeNotice);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    scopeLayout->addWidget(new RegulatorScopeNotice(
        u"Because your regulator is not the Care Quality Commission, the CQC statutory notification types, the "
        "regulation 20 duty of candour, the ASC-WDS export and the CQC register are marked as covering England only "
        "wherever they appear. This app does not model your own regulator's equivalent duties — check its "
        "requirements directly."_s,
        {}, m_scopeNotice));
    column->addWidget(m_scopeNotice);

    // 9-10. Address and the regulator registration.
    m_address = new AddressAutocompleteField({.maxLength = 500, .name = u"orgAddress"_s}, parent);
    column->addWidget(new FormField(m_address, {.label = u"Address"_s, .name = u"orgAddressBox"_s}, parent));
    m_cqc = new CqcRegistrationSection(parent);
    column->addWidget(m_cqc);

    // 11. Contact information.
    heading(u"Contact Information"_s, u"contactHeading"_s);
    ProfileLine email = profileLine(parent, {.label = u"Email"_s, .name = u"orgEmail"_s});
    ProfileLine phone = profileLine(parent, {.label = u"Phone"_s, .name = u"orgPhone"_s});
    ProfileLine website = profileLine(parent, {.label = u"Website"_s, .name = u"orgWebsite"_s});
    m_email = email.edit;
    m_phone = phone.edit;
    m_website = website.edit;
    column->addWidget(email.field);
    column->addWidget(phone.field);
    column->addWidget(website.field);

    // 12-17. Leave.
    heading(u"Leave / Holiday Settings"_s, u"leaveHeading"_s);
    note(u"Controls how annual leave is measured and booked across the organization."_s);
    auto *unitRow = new QWidget(parent);
    auto *unitLayout = new QHBoxLayout(unitRow);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    unitLayout->setSpacing(0);
    // Button groups are exclusive by default, so checking one chip unchecks the other;
    // copyServerFields relies on this when it checks just one of them.
    auto *unitGroup = new QButtonGroup(unitRow);
    m_days = new QPushButton(u"Days"_s, unitRow);
    m_days->setObjectName(u"holidayUnitDays"_s);
    m_hours = new QPushButton(u"Hours"_s, unitRow);
    m_hours->setObjectName(u"holidayUnitHours"_s);
    for (QPushButton *b : {m_days, m_hours}) {
        b->setCheckable(true);
        b->setProperty("variant", u"chip"_s);
        unitGroup->addButton(b);
        unitLayout->addWidget(b);
    }
    unitLayout->addStretch();
    m_days->setChecked(true);
    // Reacts to clicks only. Checking a chip from code, as copyServerFields does, emits no
    // buttonClicked and leaves m_form alone.
    connect(unitGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) {
        m_form.holidayUnit = b == m_hours ? u"hours"_s : u"days"_s;
        refreshConditional();
    });
    column->addWidget(new FormField(unitRow, {.label = u"Leave measured in"_s, .name = u"holidayUnit"_s}, parent));

    m_month = new QComboBox(parent);
    m_month->setMinimumHeight(40);
    m_month->setObjectName(u"holidayYearStart"_s);
    // Month n sits at index n - 1 and carries n as its data: April is index 3 with data 4.
    // copyServerFields selects by that index, so nothing may be put in front of January. The C
    // locale keeps the names English on any system.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QLocale::c().standaloneMonthName(month, QLocale::LongFormat), month);
    connect(m_month, &QComboBox::activated, this,
            [this](int index) { m_form.holidayYearStartMonth = m_month->itemData(index).toInt(); });
    column->addWidget(new FormField(m_month,
                                    {.label = u"Holiday year starts in"_s,
                                     .name = u"holidayYearStart"_s,
                                     .help = u"The month the annual allowance resets"_s},
                                    parent));

    ProfileLine minBookable = profileLine(parent,
                                          {.label = u"Minimum bookable hours"_s,
                                           .name = u"minBookableHours"_s,
                                           .help = u"Bookings must be a multiple of this many hours"_s},
                                          {}, u"hours"_s);
    m_minBookable = minBookable.edit;
    m_minBookableField = minBookable.field;
    m_fields << m_minBookableField;
    column->addWidget(m_minBookableField);

    m_carryOver = new QCheckBox(u"Carry over unused leave"_s, parent);
    m_carryOver->setObjectName(u"carryOver"_s);
    // Unlike a click signal, toggled also fires when code changes the box, so copyServerFields
    // blocks it while it sets the stored value.
    connect(m_carryOver, &QCheckBox::toggled, this, [this](bool on) {
        m_form.holidayCarryOver = on;
        refreshConditional();
    });
    column->addWidget(m_carryOver);
    note(u"Unused entitlement rolls into the new holiday year instead of being forfeited"_s);

    // The blank help text is there to be replaced: refreshConditional looks up the label named
    // carryOverCapHelp and writes the current unit into it.
    ProfileLine cap =
        profileLine(parent, {.label = u"Carry-over cap"_s, .name = u"carryOverCap"_s, .help = u" "_s}, {}, u"days"_s);
    m_cap = cap.edit;
    m_capField = cap.field;
    m_capSuffix = cap.suffix;
    m_fields << m_capField;
    column->addWidget(m_capField);

    // 18-21. Pay.
    heading(u"Pay Settings"_s, u"payHeading"_s);
    note(u"Currency for all pay figures, plus optional organisation-default rates used when an employee has no rate "
         "of their own. Leave the defaults blank to require a per-employee rate. Overtime applies only when a "
         "threshold and a multiplier or rate are set; an explicit overtime rate overrides the multiplier."_s);
    m_currency = new QComboBox(parent);
    m_currency->setMinimumHeight(40);
    m_currency->setObjectName(u"orgCurrency"_s);
    // The visible text joins code and symbol, but the bare code is the item data, and that is what
    // goes into m_form.
    for (const QString &code : profileCurrencies())
        m_currency->addItem(code + u"  ("_s + OrganizationModel::symbolFor(code) + u")"_s, code);
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        m_form.currency = m_currency->itemData(index).toString();
        refreshConditional();
    });
    column->addWidget(new FormField(m_currency, {.label = u"Currency"_s, .name = u"orgCurrency"_s}, parent));

    // Puts two fields side by side at equal width. Aligning both to the top keeps their inputs
    // level when one shows a longer help or error text than the other.
    const auto pair = [&](const ProfileLine &a, const ProfileLine &b) {
        auto *row = new QWidget(parent);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        h->addWidget(a.field, 1, Qt::AlignTop);
        h->addWidget(b.field, 1, Qt::AlignTop);
        column->addWidget(row);
    };
    // The prefix is asked for with no text, because the currency symbol is known only once m_form
    // is filled; refreshConditional writes it.
    ProfileLine hourly = profileLine(
        parent, {.label = u"Default hourly rate"_s, .name = u"defaultHourlyRate"_s, .help = u"Base pay per hour"_s}, {},
        {}, true);
    ProfileLine threshold = profileLine(
        parent, {.label = u"OT threshold"_s, .name = u"otThreshold"_s, .help = u"Weekly hours before\novertime"_s}, {},
        u"h/wk"_s);
    ProfileLine multiplier = profileLine(
        parent, {.label = u"OT multiplier"_s, .name = u"otMultiplier"_s, .help = u"e.g. 1.5 = time\nand a half"_s}, {},
        u"×"_s);
    // Two blank lines of help stand in for the two-line text that refreshConditional writes once
    // the currency is known.
    ProfileLine otRate =
        profileLine(parent, {.label = u"OT rate"_s, .name = u"otRate"_s, .help = u" \n "_s}, {}, {}, true);
    m_hourlyRate = hourly.edit;
    m_hourlyPrefix = hourly.prefix;
    m_otThreshold = threshold.edit;
    m_otMultiplier = multiplier.edit;
    m_otRate = otRate.edit;
    m_otRatePrefix = otRate.prefix;
    m_otRateField = otRate.field;
    // These continue the order started by name, type, minimum and cap, which gives eight fields
    // for the eight messages in showErrors.
    m_fields << hourly.field << threshold.field << multiplier.field << otRate.field;
    pair(hourly, threshold);
    pair(multiplier, otRate);

    // 22-23. Admin notifications.
    heading(u"Admin Notifications"_s, u"notificationsHeading"_s);
    m_notificationsNote = note(QString(), u"notificationsNote"_s);
    // Adds one switch with a note under it. A caller whose note contains the sector's staff word
    // passes a pointer to keep the label, and refreshConditional fills in the text; null means the
    // text given here is final.
    const auto notifySwitch = [&](const QString &title, const QString &object, QLabel **subtitle, const QString &text) {
        auto *box = new QCheckBox(title, parent);
        box->setObjectName(object);
        column->addWidget(box);
        QLabel *label = profileLabel(text, u"note"_s, parent, object + u"Subtitle"_s);
        column->addWidget(label);
        if (subtitle)
            *subtitle = label;
        return box;
    };
    m_notifyLeave = notifySwitch(u"Leave requests"_s, u"notifyLeaveRequests"_s, nullptr,
                                 u"New holiday and sick leave requests from staff"_s);
    m_notifyAvailability =
        notifySwitch(u"Availability submissions"_s, u"notifyAvailability"_s, &m_availabilitySubtitle, QString());
    m_notifySwaps =
        notifySwitch(u"Shift swaps"_s, u"notifySwaps"_s, nullptr, u"A peer-accepted swap needs your approval"_s);
    m_notifyProfileEdits =
        notifySwitch(u"Profile change requests"_s, u"notifyProfileEdits"_s, &m_profileEditsSubtitle, QString());
    // copyWith replaces one preference and keeps the other three. These handlers also run on
    // changes made by code, so takeDocument blocks the signals while it sets the stored values.
    connect(m_notifyLeave, &QCheckBox::toggled, this,
            [this](bool on) { m_form.notificationPrefs = m_form.notificationPrefs.copyWith({.leaveRequests = on}); });
    connect(m_notifyAvailability, &QCheckBox::toggled, this,
            [this](bool on) { m_form.notificationPrefs = m_form.notificationPrefs.copyWith({.availability = on}); });
    connect(m_notifySwaps, &QCheckBox::toggled, this,
            [this](bool on) { m_form.notificationPrefs = m_form.notificationPrefs.copyWith({.swaps = on}); });
    connect(m_notifyProfileEdits, &QCheckBox::toggled, this,
            [this](bool on) { m_form.notificationPrefs = m_form.notificationPrefs.copyWith({.profileEdits = on}); });

    // 24-25. Directors.
    auto *directorsHead = new QWidget(parent);
    auto *directorsRow = new QHBoxLayout(directorsHead);
    directorsRow->setContentsMargins(0, 8, 0, 0);
    directorsRow->addWidget(profileLabel(u"Directors"_s, u"heading"_s, directorsHead, u"directorsHeading"_s), 1);
    auto *addDirectorButton = new QToolButton(directorsHead);
    addDirectorButton->setObjectName(u"addDirector"_s);
    addDirectorButton->setToolTip(u"Add Director"_s);
    addDirectorButton->setIcon(ShellIcons::icon(u"add_circle_outline"_s, ShellTheme::current().primary, 22));
    addDirectorButton->setAutoRaise(true);
    connect(addDirectorButton, &QToolButton::clicked, this, [this] { addDirector(); });
    directorsRow->addWidget(addDirectorButton);
    column->addWidget(directorsHead);
    note(u"Kept on this profile as a record of who is registered for this organisation. Directors are not shown on "
         "rotas or exported reports."_s);
    m_directorModel = new RecordTableModel<DirectorRow>(
        [](const DirectorRow &r) { return r.id; },
        {{u"Director"_s, [](const DirectorRow &r) { return QVariant(r.director.name()); }}}, this);
    m_directorModel->setRoleData(TileRoles::subtitle, [](const DirectorRow &r) { return QVariant(r.director.role()); });
    // The avatar shows the first character of the name, or a question mark for a record without
    // one.
    m_directorModel->setRoleData(TileRoles::avatar, [](const DirectorRow &r) {
        return QVariant(r.director.name().isEmpty() ? u"?"_s : r.director.name().left(1));
    });
    m_directorModel->setRoleData(TileRoles::buttons,
                                 [](const DirectorRow &) { return QVariant(QStringList{u"delete"_s}); });
    m_directorModel->setRoleData(TileRoles::buttonColors,
                                 [](const DirectorRow &) { return QVariant(QStringList{u"error"_s}); });
    m_directorModel->setRoleData(TileRoles::buttonTips,
                                 [](const DirectorRow &) { return QVariant(QStringList{u"Remove director"_s}); });
    m_directors = teamscreens::makeTileList(u"directorsList"_s, parent);
    m_directors->setModel(m_directorModel);
    // The list has no scrolling of its own: it grows to fit its rows and the page around it
    // scrolls.
    m_directors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_directors->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_directors->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *delegate = new TileRowDelegate(m_directors);
    m_directors->setItemDelegate(delegate);
    // Each row offers a single button, so its number is ignored. The row is checked against
    // m_form.directors, the list actually changed. Removal takes effect in the form at once and
    // reaches the stored profile only with a save.
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (!index.isValid())
            return;
        const int row = index.row();
        if (row < 0 || row >= m_form.directors.size())
            return;
        m_form.directors.removeAt(row);
        refreshDirectors();
    });
    column->addWidget(m_directors);
    column->addStretch();
    return form;
}

// Used for the first read and again as the retry action. A repeat is harmless to the form, because
// takeDocument fills it only once.
void OrganizationProfileScreen::loadDocument()
{
    m_load->load<OrganizationModel>([this] { return OrgDirectory::instance().fetchOrganization(); },
                                    [this](OrganizationModel organization) {
                                        takeDocument(organization);
                                        return true;
                                    },
                                    u"Could not read the organisation document"_s);
}

// Supplies the address, contact details, notification preferences, directors and logo. Only the
// first document is taken; a later one would otherwise replace edits in progress. The remaining
// inputs wait for the stream's profile.
void OrganizationProfileScreen::takeDocument(const OrganizationModel &organization)
{
    if (!m_documentLoaded) {
        m_document = organization;
        m_form.takeDocument(organization);
        m_documentLoaded = true;
        m_address->setText(m_form.address);
        m_email->setText(m_form.email);
        m_phone->setText(m_form.phone);
        m_website->setText(m_form.website);
        {
            // m_form already holds these values, so the switches are set silently; their toggled
            // handlers would only write them back.
            const QSignalBlocker b1(m_notifyLeave), b2(m_notifyAvailability), b3(m_notifySwaps),
                b4(m_notifyProfileEdits);
            m_notifyLeave->setChecked(m_form.notificationPrefs.leaveRequests());
            m_notifyAvailability->setChecked(m_form.notificationPrefs.availability());
            m_notifySwaps->setChecked(m_form.notificationPrefs.swaps());
            m_notifyProfileEdits->setChecked(m_form.notificationPrefs.profileEdits());
        }
        refreshDirectors();
        refreshLogo();
    }
    // Covers the case where the stream answered first and its profile has been waiting for the
    // document.
    if (m_latest && !m_serverCopied)
        copyServerFields(*m_latest);
    refreshPage();
}

// Runs for each profile the stream delivers. The inputs are filled from the first usable one only,
// while the organisation code follows each delivery. Any profile also clears an earlier stream
// error, which brings the form back with its edits intact.
void OrganizationProfileScreen::takeProfile(const OrganisationModel &profile)
{
    m_latest = profile;
    m_streamError.reset();
    if (m_documentLoaded && !m_serverCopied)
        copyServerFields(profile);
    refreshCode();
    refreshPage();
}

// Replaces the form with the error page without touching the inputs. During a save or upload the
// spinner stays in front, because refreshPage ranks busy above the error.
void OrganizationProfileScreen::takeStreamError(const QString &error)
{
    m_streamError = error;
    m_errorDetail->setText(u"This will retry on its own once the connection recovers.\n"_s + error);
    refreshPage();
}

// Runs once per screen, when both the document and a profile are in. It fills m_form first and
// then the widgets, so the refresh methods called at the end read complete data.
void OrganizationProfileScreen::copyServerFields(const OrganisationModel &profile)
{
    // Set before anything else, so no later delivery repeats the copy over the user's edits.
    m_serverCopied = true;
    m_form.takeServer(profile);
    // Comes after takeServer, so it works on a form that already holds the stream's values.
    if (m_document)
        m_form.fillGapsFromDocument(*m_document);
    m_name->setText(m_form.name);
    m_minBookable->setText(m_form.minBookableHoursText);
    m_cap->setText(m_form.carryOverCapText);
    m_hourlyRate->setText(m_form.hourlyRateText);
    m_otThreshold->setText(m_form.overtimeThresholdText);
    m_otMultiplier->setText(m_form.overtimeMultiplierText);
    m_otRate->setText(m_form.overtimeRateText);
    m_cqc->providerIdField()->setText(m_form.cqcProviderId);
    {
        // Only the carry-over box needs blocking. The unit chips report clicks and the combo boxes
        // report user choices, so setting them from code triggers nothing.
        const QSignalBlocker b1(m_carryOver);
        m_carryOver->setChecked(m_form.holidayCarryOver);
        (m_form.holidayUnit == u"hours"_s ? m_hours : m_days)->setChecked(true);
        // Months are stored as 1 to 12 and the list counts from 0, so January (1) selects index 0.
        m_month->setCurrentIndex(m_form.holidayYearStartMonth - 1);
        m_currency->setCurrentIndex(int(profileCurrencies().indexOf(m_form.currency)));
    }
    refreshSectorItems();
    refreshRegulatorItems();
    refreshConditional();
    // Waits until here so that the registration is first asked for when the form has its data;
    // save asks again.
    requestRegistration();
}

// Needs both layers: the document read must have succeeded and the stack must be on the form. Busy
// work puts the spinner page in front, so this also turns away a second save while one is running.
bool OrganizationProfileScreen::isFormShown() const
{
    return m_load->state() == ScreenLoad::State::content && m_pages->currentWidget() == m_formPage;
}

// Picks the page by rank: busy work first, then a stream error, then waiting for either source,
// and the form only when none of these holds. Call it after changing any of the members it reads.
void OrganizationProfileScreen::refreshPage()
{
    QWidget *page = m_formPage;
    if (m_busy)
        page = m_waitingPage;
    else if (m_streamError)
        page = m_errorPage;
    else if (!m_latest || !m_serverCopied)
        page = m_waitingPage;
    m_pages->setCurrentWidget(page);
    // Taken once, when both sources have been copied in. Later baselines come from a successful
    // save or from workGivenUp.
    if (!m_unchanged && m_documentLoaded && m_serverCopied)
        markUnchanged(); // the form as this visit first shows it
}

// Rebuilds the list from the pack's offer, or from the built-in sectors when the pack has none,
// and then selects what m_form holds.
void OrganizationProfileScreen::refreshSectorItems()
{
    const QSignalBlocker blocker(m_sector);
    m_sector->clear();
    if (const std::optional<QList<SectorOption>> offered = ProfilePackService::instance().availableSectors()) {
        for (const SectorOption &o : *offered)
            m_sector->addItem(o.label, o.key);
    } else {
        for (OrganisationSector s : organisation_sector::all())
            m_sector->addItem(organisation_sector::label(s), organisation_sector::wireValue(s));
    }
    const QString selected = m_form.sector.value_or(QString());
    if (!selected.isEmpty() && m_sector->findData(selected) < 0)
        m_sector->addItem(selected, selected); // a type the lists do not know still shows, and goes back as it is
    // Index -1 leaves the box empty when no type is set, so the first entry is not mistaken for a
    // choice.
    m_sector->setCurrentIndex(selected.isEmpty() ? -1 : m_sector->findData(selected));
}

// Rebuilds the list with "Not stated" always at index 0, which is the entry selected when m_form
// has no regulator.
void OrganizationProfileScreen::refreshRegulatorItems()
{
    const QSignalBlocker blocker(m_regulator);
    m_regulator->clear();
    m_regulator->addItem(u"Not stated"_s, QString());
    if (const auto regulators = ProfilePackService::instance().availableCareRegulators())
        for (const CareRegulatorOption &r : *regulators)
            m_regulator->addItem(r.name + u" ("_s + r.nation + u")"_s, r.key);
    // A regulator the pack does not list shows no selection and is sent back unless another is picked.
    m_regulator->setCurrentIndex(m_form.careRegulator ? m_regulator->findData(*m_form.careRegulator) : 0);
}

// Answers false only when the pack lists the chosen regulator and says so. With no regulator, no
// pack list or an unlisted key it answers true, so the scope notice is not shown on a guess.
bool OrganizationProfileScreen::selectedRegulatorAppliesInEngland() const
{
    if (!m_form.careRegulator || m_form.careRegulator->isEmpty())
        return true;
    const auto regulators = ProfilePackService::instance().availableCareRegulators();
    if (!regulators)
        return true;
    for (const CareRegulatorOption &r : *regulators)
        if (r.key == *m_form.careRegulator)
            return r.schedule3Applies;
    return true;
}

// Brings every dependent label and field into line with m_form, the pack and the vocabulary. It
// writes none of the user's input, so it can be called after any change. Hidden fields keep their
// text, and readFormInto still collects it.
void OrganizationProfileScreen::refreshConditional()
{
    const bool care = m_form.sector == u"care"_s;
    // Without a pack list there would be nothing to choose but "Not stated", so the field stays
    // hidden even for care.
    m_regulatorField->setVisible(care && ProfilePackService::instance().availableCareRegulators().has_value());
    m_scopeNotice->setVisible(care && !selectedRegulatorAppliesInEngland());
    const bool hours = m_form.holidayUnit == u"hours"_s;
    m_minBookableField->setVisible(hours);
    m_capField->setVisible(m_form.holidayCarryOver);
    m_capSuffix->setText(m_form.holidayUnit);
    // The label is found by its object name, so renaming the field silently ends this update; a
    // missing label is skipped.
    if (auto *help = m_capField->findChild<QLabel *>(u"carryOverCapHelp"_s))
        help->setText(u"Maximum unused "_s + m_form.holidayUnit + u" that can be carried over"_s);
    const QString symbol = OrganizationModel::symbolFor(m_form.currency) + u" "_s;
    m_hourlyPrefix->setText(symbol);
    m_otRatePrefix->setText(symbol);
    if (auto *help = m_otRateField->findChild<QLabel *>(u"otRateHelp"_s))
        help->setText(u"Explicit OT "_s + m_form.currency + u"/hr\n(overrides ×)"_s);
    const QString plural = SectorVocabulary::instance().workerPlural().value();
    m_notificationsNote->setText(u"Controls which events raise a notification and push alert for admins. This is "
                                 "separate from what "_s
                                 + SectorVocabulary::instance().workerPluralLower() + u" are notified about."_s);
    m_availabilitySubtitle->setText(plural + u" submit their requested availability"_s);
    m_profileEditsSubtitle->setText(plural + u" ask to change their name, contact details or photo"_s);
}

// Reads the latest stream profile, not m_form, because the code is shown here and never edited.
// The copy button is hidden while there is no code to copy.
void OrganizationProfileScreen::refreshCode()
{
    const QString code = m_latest ? m_latest->orgCode : QString();
    m_code->setText(code.isEmpty() ? u"Not yet generated"_s : code);
    m_copyCode->setVisible(!code.isEmpty());
}

void OrganizationProfileScreen::copyCode()
{
    // Takes the code from the profile and not from the label, which may be showing "Not yet
    // generated".
    const QString code = m_latest ? m_latest->orgCode : QString();
    if (code.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(code);
    SnackBar::show(this, u"Code copied."_s);
}

// Draws the placeholder at once and starts loading the real picture over it, so a slow, failed or
// missing logo still leaves something to see.
void OrganizationProfileScreen::refreshLogo()
{
    m_logoNote->setVisible(m_logoAwaitingSave);
    // Raised even when there is no logo to load, so that a load started earlier can no longer
    // paint over the new state.
    const quint64 generation = ++m_logoGeneration;
    const qreal ratio = devicePixelRatioF();
    QPixmap placeholder(QSize(logoSize, logoSize) * ratio);
    placeholder.setDevicePixelRatio(ratio);
    placeholder.fill(Qt::transparent);
    {
        // The extra scope ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&placeholder);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellTheme::current().primaryContainer);
        painter.drawEllipse(QRectF(0, 0, logoSize, logoSize));
        // The icon takes the middle half of the circle: it starts at 96 / 4 = 24 and is 48 wide.
        painter.drawPixmap(
            QRectF(logoSize / 4.0, logoSize / 4.0, logoSize / 2.0, logoSize / 2.0),
            ShellIcons::pixmap(u"business"_s, ShellTheme::current().onPrimaryContainer, logoSize / 2, ratio), QRectF());
    }
    m_logo->setPixmap(placeholder);
    m_logo->setProperty("logoUrl", m_form.logoUrl.value_or(QString()));
    if (m_form.logoUrl && !m_form.logoUrl->isEmpty())
        loadLogo(*m_form.logoUrl, generation);
}

// The url is taken by value because this coroutine goes on after refreshLogo has returned, and
// m_form.logoUrl may change in the meantime.
QCoro::Task<void> OrganizationProfileScreen::loadLogo(QString url, quint64 generation)
{
    QPointer<OrganizationProfileScreen> self(this);
    // Asks for 192 by 192, twice the logical side, which gives enough pixels for a screen ratio of
    // 2.
    const QImage image = co_await ImageLoader::instance().load(QUrl(url), QSize(logoSize * 2, logoSize * 2));
    // The pointer is tested first because reading the generation needs a living screen. If the
    // picture is outdated or null, the label keeps what it already shows.
    if (!self || generation != m_logoGeneration || image.isNull())
        co_return;
    m_logo->setPixmap(profileRoundPixmap(image, logoSize, devicePixelRatioF()));
}

// Rebuilds the whole list from m_form.directors; call it after each change there, since the model
// holds its own rows.
void OrganizationProfileScreen::refreshDirectors()
{
    QList<DirectorRow> rows;
    // Rows are known by their place: a removal shifts the ones after it, which then show their new record.
    for (const DirectorModel &d : std::as_const(m_form.directors))
        rows.append(DirectorRow{QString::number(rows.size()), d});
    m_directorModel->setRecords(rows);
    m_directors->setVisible(!rows.isEmpty());
    // The list's height follows its contents, so the layout has to be told to ask for its size
    // again.
    m_directors->updateGeometry();
}

QCoro::Task<void> OrganizationProfileScreen::addDirector()
{
    QPointer<OrganizationProfileScreen> self(this);
    const std::optional<DirectorModel> director = co_await askForDirector(this);
    // The dialog can outlast the screen, so the screen is checked before m_form is touched. No
    // director means the dialog was cancelled.
    if (!self || !director)
        co_return;
    m_form.directors.append(*director);
    refreshDirectors();
}

// Until this has run, m_form holds old text for the typed fields. Call it before validating,
// saving or handing out m_form.
void OrganizationProfileScreen::readForm()
{
    readFormInto(m_form);
}

// Collects only the typed text. Combo boxes, switches, unit chips, directors and the logo are
// already in m_form through their handlers. A new text input must be added here and in
// editableValues, or it is neither saved nor counted as a change.
void OrganizationProfileScreen::readFormInto(OrganisationProfileForm &form) const
{
    form.name = m_name->text();
    form.address = m_address->text();
    form.email = m_email->text();
    form.phone = m_phone->text();
    form.website = m_website->text();
    form.minBookableHoursText = m_minBookable->text();
    form.carryOverCapText = m_cap->text();
    form.hourlyRateText = m_hourlyRate->text();
    form.overtimeThresholdText = m_otThreshold->text();
    form.overtimeMultiplierText = m_otMultiplier->text();
    form.overtimeRateText = m_otRate->text();
    form.cqcProviderId = m_cqc->providerIdField()->text();
}

// Flattens the form to a list of strings so that two states can be compared with a simple
// inequality. A field left out here can be edited without the screen noticing unsaved work.
// Missing and empty values both become an empty string and count as equal.
QStringList OrganizationProfileScreen::editableValues(const OrganisationProfileForm &f) const
{
    const auto flag = [](bool on) { return on ? u"1"_s : u"0"_s; };
    QStringList values{f.name,
                       f.sector.value_or(QString()),
                       f.careRegulator.value_or(QString()),
                       f.currency,
                       f.holidayUnit,
                       QString::number(f.holidayYearStartMonth),
                       f.minBookableHoursText,
                       flag(f.holidayCarryOver),
                       f.carryOverCapText,
                       f.hourlyRateText,
                       f.overtimeThresholdText,
                       f.overtimeMultiplierText,
                       f.overtimeRateText,
                       f.cqcProviderId,
                       f.address,
                       f.email,
                       f.phone,
                       f.website,
                       f.logoUrl.value_or(QString()),
                       flag(m_logoAwaitingSave),
                       flag(f.notificationPrefs.leaveRequests()),
                       flag(f.notificationPrefs.availability()),
                       flag(f.notificationPrefs.swaps()),
                       flag(f.notificationPrefs.profileEdits())};
    // Directors come last because their number varies; the entries before them keep fixed places.
    // The line break separates name and role, so "Al" with "bert" differs from "Alb" with "ert".
    for (const DirectorModel &d : f.directors)
        values << d.name() + u"\n"_s + d.role();
    return values;
}

// Reads the inputs into a copy, so taking a baseline does not alter m_form.
void OrganizationProfileScreen::markUnchanged()
{
    OrganisationProfileForm now = m_form;
    readFormInto(now);
    m_unchanged = editableValues(now);
}

// Compares values and does not track edits: text that is typed and then put back counts as
// unchanged. Before the first baseline there is nothing to lose.
bool OrganizationProfileScreen::hasWorkToLose() const
{
    if (!m_unchanged)
        return false;
    OrganisationProfileForm now = m_form;
    readFormInto(now);
    return editableValues(now) != *m_unchanged;
}

// Only asks the question; the form and its baseline are left as they are. Accepting the loss is a
// separate step in workGivenUp.
QCoro::Task<bool> OrganizationProfileScreen::confirmLeave()
{
    return ConfirmDialog::ask(this, ConfirmDialogOptions{u"Discard unsaved changes?"_s,
                                                         u"The profile has changes that are not saved yet. They will "
                                                         u"be lost."_s,
                                                         u"Keep editing"_s, u"Discard changes"_s, true});
}

// Makes the present state the baseline, so hasWorkToLose turns false. The inputs are not rolled
// back.
void OrganizationProfileScreen::workGivenUp()
{
    markUnchanged();
}

// Not const, because the typed text is first written into m_form; the caller then gets a copy of
// the complete form.
OrganisationProfileForm OrganizationProfileScreen::currentForm()
{
    readForm();
    return m_form;
}

// Hands every field its message, including the empty ones, so a field that has been corrected
// loses its old error. Returns true when the form may be saved.
bool OrganizationProfileScreen::showErrors(const OrganisationProfileErrors &errors)
{
    // In the order the fields were added: name, type, minimum, cap, the four pay fields.
    const QList<QString> messages{errors.name,
                                  errors.sector,
                                  errors.minBookableHours,
                                  errors.carryOverCap,
                                  errors.hourlyRate,
                                  errors.overtimeThreshold,
                                  errors.overtimeMultiplier,
                                  errors.overtimeRate};
    for (qsizetype i = 0; i < m_fields.size() && i < messages.size(); ++i)
        m_fields[i]->setError(messages[i]);
    return !errors.any();
}

// Validates, shows the spinner, runs the save and then restores the form. On failure or a declined
// question the inputs, the logo note and the baseline stay as they were, so the changes still
// count as unsaved.
QCoro::Task<void> OrganizationProfileScreen::save()
{
    if (!isFormShown()) {
        SnackBar::show(this, stillLoadingText);
        co_return;
    }
    readForm();
    if (!showErrors(m_form.validate())) {
        // The callback reads the inputs afresh each time, so the errors it shows match the present
        // text and not the text at the refused save.
        FormField::refuseSave(m_formPage, [this] {
            readForm();
            showErrors(m_form.validate());
        });
        co_return;
    }
    QPointer<OrganizationProfileScreen> self(this);
    // Puts the spinner in front of the form for the whole save, so the inputs cannot be edited in
    // between and the baseline taken afterwards matches what was sent.
    m_busy = true;
    refreshPage();
    // Lives in this coroutine's frame, which stays in place while the save is awaited. runSave
    // sets it; an error or a declined question leaves it false.
    bool saved = false;
    const std::function<QCoro::Task<void>()> task = saveTask(&saved);
    co_await ScreenAction::run(this, task, u"Error saving"_s);
    // The screen may have been closed during the save; members may be used only after this check.
    if (!self)
        co_return;
    m_busy = false;
    refreshPage();
    if (!saved)
        co_return;
    // Must be cleared before markUnchanged, because editableValues includes this flag. In the
    // other order the baseline would hold "1" against a current "0", and the freshly saved form
    // would look changed.
    m_logoAwaitingSave = false;
    m_logoNote->hide();
    markUnchanged();
    // The provider id may be among the saved changes, so the register's answer is asked for again.
    requestRegistration();
    SnackBar::show(this, u"Profile Saved!"_s, SnackBar::Kind::success);
}

// The lambda is not a coroutine; it passes its captures to runSave as arguments, so the running
// task does not depend on the function object.
std::function<QCoro::Task<void>()> OrganizationProfileScreen::saveTask(bool *saved)
{
    return [this, saved] { return runSave(saved); };
}

// Saves in one or two rounds. The first goes without acknowledgement; if the outcome asks for one,
// the user decides and the same form is sent again with it.
QCoro::Task<void> OrganizationProfileScreen::runSave(bool *saved)
{
    QPointer<OrganizationProfileScreen> self(this);
    OrganizationProfileSource &source = m_source;
    // Read once, so both rounds use the same date even if the question stays open past midnight.
    const QDate today = source.today();
    // A copy, so the second round sends exactly what the first one did, whatever happens to m_form
    // while the dialog is open.
    const OrganisationProfileForm form = m_form;
    OrganisationProfileSaveOutcome outcome = co_await saveOrganisationProfile(source, form, false, today);
    if (outcome.needsAcknowledgement) {
        if (!self)
            co_return;
        const bool go = co_await confirmHolidayUnitChange(*outcome.needsAcknowledgement);
        if (!self || !go)
            co_return; // declined: nothing written, nothing to say
        outcome = co_await saveOrganisationProfile(source, form, true, today);
    }
    // The flag belongs to save and is written only while the screen exists. The final outcome
    // alone decides it, so a second round that did not save leaves it false.
    if (self)
        *saved = outcome.saved();
}

// Tells the user how many records the unit change touches and returns true only for the "Switch"
// button; Cancel or closing the dialog counts as no. The change is taken by value so that it stays
// available across the wait.
QCoro::Task<bool> OrganizationProfileScreen::confirmHolidayUnitChange(HolidayUnitChangeNeedsAcknowledgement change)
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"holidayUnitChangeDialog"_s);
    dialog->setWindowTitle(u"Switch holiday units to "_s + change.toUnit + u"?"_s);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(profileLabel(u"Switch holiday units to "_s + change.toUnit + u"?"_s, u"dialogTitle"_s, dialog));
    // The explanation scrolls inside the dialog while the buttons sit outside the scroll area, so
    // a long message cannot push them out of reach.
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *lines = new QVBoxLayout(body);
    lines->addWidget(profileLabel(change.message, QString(), body, u"holidayUnitMessage"_s));
    lines->addWidget(profileLabel(QString::number(change.affectedStaff) + u" staff record(s) and "_s
                                      + QString::number(change.affectedRequests) + u" leave request(s) are affected."_s,
                                  u"bold"_s, body, u"holidayUnitAffected"_s));
    lines->addWidget(
        profileLabel(u"Nothing is converted for you. Restate those figures yourself after switching."_s, {}, body));
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"holidayUnitCancel"_s);
    QPushButton *go = buttons->addButton(u"Switch to "_s + change.toUnit + u" anyway"_s, QDialogButtonBox::AcceptRole);
    go->setObjectName(u"holidayUnitConfirm"_s);
    go->setProperty("variant", u"filled"_s);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(460, 300);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    co_return result == QDialog::Accepted;
}

// Picks a file, uploads it and shows the result. It works in two awaited steps, and the screen is
// checked after each one because it may have been closed in the meantime.
QCoro::Task<void> OrganizationProfileScreen::pickLogo()
{
    if (m_busy || !isFormShown()) {
        SnackBar::show(this, stillLoadingText);
        co_return;
    }
    QPointer<OrganizationProfileScreen> self(this);
    // The picking task writes its result here while this coroutine is suspended. It stays empty
    // when the user picks nothing.
    const auto picked = std::make_shared<std::optional<PickedFile>>();
    const bool opened = co_await ScreenAction::run(
        this, profileLogoPick(&m_source, picked),
        {.logText = u"Could not open the photo picker"_s, .messagePrefix = u"Error uploading logo: "_s});
    // Ends quietly in three cases: the screen is gone, the picker failed, which the action was
    // given the texts for, or nothing was picked.
    if (!self || !opened || !*picked)
        co_return;
    // Set only after the picker has closed, so the form stays visible behind it and cancelling
    // causes no flicker to the spinner.
    m_busy = true;
    refreshPage();
    const std::function<QCoro::Task<void>()> task = uploadTask((*picked)->bytes);
    co_await ScreenAction::run(this, task, u"Error uploading logo"_s);
    if (!self)
        co_return;
    m_busy = false;
    refreshPage();
    // Runs after a failed upload too; m_form.logoUrl is then unchanged, so the previous logo or
    // the placeholder is drawn again.
    refreshLogo();
}

std::function<QCoro::Task<void>()> OrganizationProfileScreen::uploadTask(QByteArray bytes)
{
    return [this, bytes] { return runUpload(bytes); };
}

// Re-encodes the picture, uploads the JPEG and notes the new address in the form. The profile
// itself does not change until the user presses Save, which is what the note under the logo says.
QCoro::Task<void> OrganizationProfileScreen::runUpload(QByteArray bytes)
{
    QPointer<OrganizationProfileScreen> self(this);
    OrganizationProfileSource &source = m_source;
    // Decoding and re-encoding a large picture happens off the window's thread.
    const std::optional<QByteArray> jpeg = co_await QtConcurrent::run(&profileLogoJpeg, bytes);
    // The exception leaves the task and ends up with the action that ran it in pickLogo; nothing
    // is uploaded and m_form keeps its old logo.
    if (!jpeg)
        throw UserFacingError(u"The file is not a picture that can be read."_s);
    const QString url = co_await source.uploadOrganizationLogo(*jpeg);
    if (!self || !m_documentLoaded)
        co_return;
    m_form.logoUrl = url;
    // Drives the note under the logo and also counts as an unsaved change until a save clears it.
    m_logoAwaitingSave = true;
}

// Each request takes a new number and goes on by itself without being awaited. Only the answer to
// the newest number may be shown.
void OrganizationProfileScreen::requestRegistration()
{
    loadRegistration(++m_registrationGeneration);
}

// If the first request is number 1 and a save starts number 2, an answer to 1 that arrives late no
// longer matches and is dropped, so it cannot replace the newer result.
QCoro::Task<void> OrganizationProfileScreen::loadRegistration(quint64 generation)
{
    QPointer<OrganizationProfileScreen> self(this);
    OrganizationProfileSource &source = m_source;
    m_cqc->showPending();
    const Partial<CqcRegistration> answer =
        co_await attempt(source.getCqcRegistration(), u"Could not load the regulator registration"_s);
    if (!self || generation != m_registrationGeneration)
        co_return; // gone, or a newer request was made after a save
    // A failed request and an answer without a registration are different things: the first shows
    // a notice, the second is passed on as none and shows nothing.
    if (answer)
        m_cqc->showRegistration(answer.value());
    else
        m_cqc->showFailed();
}
