/*
 * Builds the dialog in which a manager edits a profile request before approving it, and prepares
 * the small round photo it shows. The constructor creates inputs just for the fields the request
 * contains, and starts loadPhoto when a photo was submitted. That coroutine finishes later and
 * swaps the placeholder for the photo or an error icon, without holding up approval. Approve runs
 * through tryApprove, which accepts the dialog only if no requested field was emptied; the dialog
 * sends nothing itself, and the outcome is read from texts() and discardPhoto().
 */
#include "app/ui/screens/leave_availability/profile_amend_dialog.h"

#include "app/models/staff_request_models.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/profile_request_texts.h"
#include "app/ui/screens/leave_availability/profile_requests_source.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/theme/shell_icons.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace profilerequests {

// Checks run from cheap to costly: the byte count first, then the picture's dimensions, and only
// then are pixels decoded. A format that cannot report its size before decoding is refused,
// because the limit could not be applied to it.
std::optional<QImage> decodeBoundedPhoto(const QByteArray &bytes, int side)
{
    if (bytes.isEmpty() || bytes.size() > maxPhotoBytes || side <= 0)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxPhotoSide || size.height() > maxPhotoSide)
        return std::nullopt;
    // Scaled while read, to fill the square; then the middle is cut out.
    const QSize scaled = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // Must be set before read(). For side 96, a 4000 by 3000 photo is read at 128 by 96, and the
    // copy below then starts at x = 16, y = 0 to keep the middle.
    reader.setScaledSize(scaled);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

} // namespace profilerequests

namespace {

constexpr int amendPhotoSide = 48;

QPixmap amendCircle(const QImage &square, qreal dpr)
{
    // The pixmap is sized in device pixels, 96 each way at a ratio of 2, and then told its ratio,
    // so the painting below can use the logical 48 by 48 square.
    QPixmap out(QSize(amendPhotoSide, amendPhotoSide) * dpr);
    out.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content; clearing it keeps the corners outside the circle
    // transparent.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, amendPhotoSide, amendPhotoSide));
    p.setClipPath(circle);
    p.drawImage(QRectF(0, 0, amendPhotoSide, amendPhotoSide), square);
    return out;
}

QPixmap amendPlaceholder(const QString &glyph, qreal dpr)
{
    const ShellColors c = ShellTheme::current();
    QPixmap out(QSize(amendPhotoSide, amendPhotoSide) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceVariant);
    p.drawEllipse(QRectF(0, 0, amendPhotoSide, amendPhotoSide));
    // An offset of 12 centres the 24-pixel glyph in the 48-pixel circle: (48 - 24) / 2.
    p.drawPixmap(12, 12, ShellIcons::pixmap(glyph, c.subdued, 24, dpr));
    return out;
}

QLabel *amendNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", u"note"_s);
    return label;
}

} // namespace

// Copies the request, so the caller's object may go once the constructor returns. The source is
// kept by reference and not owned, so it has to outlive the dialog.
ProfileAmendDialog::ProfileAmendDialog(const ProfileEditRequestModel &request, ProfileRequestsSource &source,
                                       QWidget *parent)
    : QDialog(parent)
    , m_request(new ProfileEditRequestModel(request))
    , m_source(source)
    , m_error(new QLabel(this))
{
    setObjectName(u"profileAmendDialog"_s);
    setWindowTitle(u"Amend & Approve"_s);
    setModal(true);
    const QString worker = source.workerLower();
    // Leaves 64 pixels on each side of the parent window, within 240 to 500: a 400-pixel window
    // gives 272, a 300-pixel one gives 240. The fallback of 628 yields the full 500 when there is
    // no parent.
    const int windowWidth = parent && parent->window() ? parent->window()->width() : 628;
    setFixedWidth(qBound(240, windowWidth - 128, 500));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(u"Amend & Approve"_s, body);
    title->setProperty("role", u"dialogTitle"_s);
    form->addWidget(title);
    form->addWidget(amendNote(u"Every field the "_s + worker
                                  + u" submitted is applied when you approve. You can edit a value here, but it "
                                    "cannot be cleared here — to decline part of a request, reject it and ask the "_s
                                  + worker + u" to resubmit."_s,
                              body));

    // The order name, email, phone, and then address, is shared with texts() and
    // profilerequests::emptiedFieldLabels, which match boxes to fields by position. Change it in
    // all of them together.
    const std::pair<const char16_t *, const std::optional<QString> *> lineFields[] = {
        {u"Full name", &request.requestedFullName},
        {u"Email", &request.requestedEmail},
        {u"Phone", &request.requestedPhone}};
    const QString names[] = {u"amend-full-name"_s, u"amend-email"_s, u"amend-phone"_s};
    for (int i = 0; i < 3; ++i) {
        QLineEdit *edit = nullptr;
        if (*lineFields[i].second) {
            FormField *field =
                FormField::add(form, {.label = QString::fromUtf16(lineFields[i].first), .name = names[i]}, body);
            edit = field->edit();
            edit->setText(**lineFields[i].second);
        }
        // Appended even when null, to hold the field's position. If just the phone was requested
        // the list is null, null, edit, and the phone stays at index 2.
        m_edits << edit;
    }
    if (request.requestedAddress) {
        m_address = new AddressAutocompleteField({.initialValue = *request.requestedAddress,
                                                  .maxLines = 1,
                                                  .maxLength = 500,
                                                  .name = u"amend-approve-address"_s},
                                                 body);
        form->addWidget(new FormField(m_address, {.label = u"Address"_s, .name = u"amend-address"_s}, body));
    }

    if (request.hasRequestedPhoto) {
        auto *row = new QHBoxLayout();
        m_photo = new QLabel(body);
        m_photo->setObjectName(u"amendCurrentPhoto"_s);
        m_photo->setFixedSize(amendPhotoSide, amendPhotoSide);
        m_photo->setPixmap(amendPlaceholder(u"person"_s, devicePixelRatioF()));
        row->addWidget(m_photo, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        auto *current = new QLabel(u"Current photo"_s, body);
        current->setProperty("role", u"semibold"_s);
        texts->addWidget(current);
        texts->addWidget(amendNote(u"The photo this "_s + worker
                                       + u" has today. The one they have submitted cannot be previewed here."_s,
                                   body));
        row->addLayout(texts, 1);
        form->addLayout(row);
        m_discard = new QCheckBox(u"Discard submitted photo"_s, body);
        m_discard->setObjectName(u"discard-photo-checkbox"_s);
        form->addWidget(m_discard);
        form->addWidget(amendNote(u"Keeps this "_s + worker
                                      + u"'s current photo unchanged and does not apply the one they submitted."_s,
                                  body));
        // Comes after m_photo is created because a QCoro task starts running at once, before the
        // call returns. The task is not kept; the coroutine carries on by itself.
        loadPhoto(request.staffId);
    }

    m_error->setObjectName(u"amendError"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setProperty("role", u"fieldError"_s);
    m_error->hide();
    form->addWidget(m_error);
    form->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"amendCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    auto *approve = new QPushButton(u"Approve"_s, this);
    approve->setObjectName(u"amendApprove"_s);
    approve->setProperty("variant", u"filled"_s);
    approve->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(approve);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to tryApprove and not straight to accept, so that the emptied-field check cannot be
    // skipped. Enter takes the same path, as this is the default button.
    connect(approve, &QPushButton::clicked, this, &ProfileAmendDialog::tryApprove);
    // The height is capped at 80 pixels less than the available screen, so 720 when no screen is
    // known. Longer content scrolls while the buttons, outside the scroll area, stay in view.
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 800;
    resize(width(), qMin(sizeHint().height() + 40, screenHeight - 80));
}

ProfileAmendDialog::~ProfileAmendDialog()
{
    // Deleted here, where the full type is included; the header only forward-declares it.
    delete m_request;
}

// Returns four entries in every case, with an empty string for a field that was not requested. An
// empty entry alone therefore does not mean the user cleared something; the request has to be
// consulted too.
QStringList ProfileAmendDialog::texts() const
{
    QStringList out;
    for (QLineEdit *edit : m_edits)
        out << (edit ? edit->text() : QString());
    out << (m_address ? m_address->text() : QString());
    return out;
}

bool ProfileAmendDialog::discardPhoto() const
{
    return m_discard && m_discard->isChecked();
}

QString ProfileAmendDialog::errorText() const
{
    // isHidden reports whether the label itself was hidden. isVisible would also be false while
    // the dialog is not on screen, and the message would be lost.
    return m_error->isHidden() ? QString() : m_error->text();
}

void ProfileAmendDialog::tryApprove()
{
    // Works on the request copy as well as the current texts, since only a field that was
    // requested can count as emptied. A box holding nothing but spaces is treated as empty.
    const QString message =
        profilerequests::emptiedFieldMessage(profilerequests::emptiedFieldLabels(*m_request, texts()));
    if (!message.isEmpty()) {
        m_error->setText(message);
        m_error->show();
        return;
    }
    accept();
}

// Takes the id by value because the coroutine outlives the caller's statement, and a reference
// could dangle after the first suspension.
QCoro::Task<void> ProfileAmendDialog::loadPhoto(QString staffId)
{
    // The dialog can be closed and destroyed during the wait. No member may be touched after the
    // co_await until this guard has been checked.
    QPointer<ProfileAmendDialog> self(this);
    m_photoState = PhotoState::loading;
    const Partial<QByteArray> photo =
        co_await attempt(m_source.getStaffPhotoBytes(staffId), u"Could not load a staff member's photo"_s);
    if (!self)
        co_return;
    const QByteArray bytes = photo.valueOr({});
    // A 404 means the staff member has no photo, which is not an error: the person icon set by the
    // constructor stays. Other refusals count as failures.
    const bool missing = photo.refusalStatus() == 404;
    bool failed = !photo && !missing;
    std::optional<QImage> image;
    if (!missing && !failed) {
        // Asks for device pixels, so 72 at a ratio of 1.5, to keep the picture sharp. A successful
        // answer whose bytes are empty or cannot be decoded ends up as failed too.
        image = profilerequests::decodeBoundedPhoto(bytes, int(amendPhotoSide * devicePixelRatioF()));
        failed = !image;
    }
    if (image) {
        m_photo->setPixmap(amendCircle(*image, devicePixelRatioF()));
        m_photoState = PhotoState::shown;
    } else if (failed) {
        m_photo->setPixmap(amendPlaceholder(u"error_outline"_s, devicePixelRatioF()));
        m_photo->setToolTip(u"Photo unavailable — could not be loaded."_s);
        m_photoState = PhotoState::unavailable;
    } else {
        m_photoState = PhotoState::placeholder;
    }
}
