/*
 * Shows one care note as a column of cards and lets the user edit, delete, print or summarise it,
 * or view its history. A load gathers the note, its client and author names and the summary
 * setting into one bundle, and the cards are then built from that bundle alone. Photos follow on a
 * separate path: first the list, then the bytes of each, redrawing their strip as results land.
 * Long work runs in coroutines that may outlive the screen, so each one that touches members after
 * a wait first checks that the screen still exists.
 */
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/care_notes/handover_note_detail_rows.h"
#include "app/models/staff_client_results.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/handover_note_report_rows.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/services/images/image_loader.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/body_map_diagram.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_editor.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/care_notes/handover_note_widgets.h"
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"
#include "app/ui/screens/care_notes/photo_viewer.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Side of a square photo tile in pixels. The strip's height and the decode bound of 440 by 440
// (four times this) follow from it, so changing it changes how large an image is kept per tile.
constexpr int kDetailThumb = 110;

// Converts to the machine's local zone before formatting, so the header shows local clock time
// whatever zone the model's value carries.
QString detailTime(const QDateTime &at)
{
    return DateText::format(at.toLocalTime(), DateText::DateTimePadded, DateText::British);
}

/// The name of the note's client (by its server id), or "Unknown client" when the organisation has none so.
QCoro::Task<QString> detailClientName(OrgDirectory *directory, QString siteId)
{
    const QList<ServiceUserModel> clients = co_await directory->fetchResolvedClients();
    // The note's site id is translated to the directory's own client id first, because the list is
    // searched by that id.
    const QString id = directory->firestoreClientId(siteId);
    const auto it =
        std::find_if(clients.cbegin(), clients.cend(), [&](const ServiceUserModel &c) { return c.id() == id; });
    co_return it != clients.cend() ? it->name() : u"Unknown "_s + ChildEntityLabel::instance().singularLower();
}

// Builds an empty card with its column layout already installed. The frame has no parent here; it
// gets one when the caller adds it to a laid-out column. An empty title adds no heading.
QFrame *detailCardFrame(const QString &title = {})
{
    auto *frame = new QFrame();
    frame->setProperty("role", u"card"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    if (!title.isEmpty()) {
        QLabel *heading = handover_ui::plainLabel(title, u"bold"_s, frame);
        heading->setObjectName(u"noteCardTitle"_s);
        layout->addWidget(heading);
    }
    return frame;
}

// The unchecked cast holds only for frames from detailCardFrame, which installs a QVBoxLayout. A
// frame with another layout must not be passed in.
QVBoxLayout *detailColumn(QFrame *frame)
{
    return static_cast<QVBoxLayout *>(frame->layout());
}

// Decides whether the Edit button is offered. Types not listed, such as handover and body map
// notes, fall to the default and cannot be edited from here.
bool detailEditable(const HandoverNoteModel &note)
{
    switch (note.noteType) {
    case HandoverNoteType::incident:
    case HandoverNoteType::abc:
    case HandoverNoteType::healthReport:
    case HandoverNoteType::periodicEntry:
    case HandoverNoteType::cleaningInspection:
        return true;
    case HandoverNoteType::unknown:
        // A type the enum does not know is editable only when the catalogue has an option for its
        // stored key.
        return NoteTypeCatalogue::optionForKey(note.noteTypeText).has_value();
    default:
        return false;
    }
}

ScreenAction::Report detailReport(const QString &log, const QString &prefix)
{
    return {.logText = log, .messagePrefix = prefix};
}

// Wraps a source method that takes a note id as a task that can be started later, once the user
// has confirmed. The id is captured by value, so a reload that replaces the shown note cannot
// change which note is acted on.
std::function<QCoro::Task<void>()> detailNoteTask(HandoverNoteSource *source, QString id,
                                                  QCoro::Task<void> (HandoverNoteSource::*call)(QString))
{
    // This is a plain lambda and not itself a coroutine. The called method takes its id by value,
    // so the running task does not depend on the lambda's captures staying alive.
    return [source, id, call]() { return (source->*call)(id); };
}

// Hands the finished request to the note source's own printer, so printing goes through the same
// source object as loading does.
ScreenAction::Printer detailPrinter(HandoverNoteSource *source)
{
    return [source](PdfReportRequest request, QString fileName) {
        return source->printReport(std::move(request), std::move(fileName));
    };
}

ConfirmDialogOptions detailDeleteQuestion()
{
    return {.title = u"Delete this note?"_s,
            .text = u"This will mark the note as deleted. It can still be viewed with \"Show deleted\" on."_s,
            .confirmLabel = u"Delete"_s,
            .destructive = true};
}

ConfirmDialogOptions detailCompleteQuestion()
{
    return {.title = u"Mark follow-up complete?"_s,
            .text = u"This cannot be undone from this screen."_s,
            .confirmLabel = u"Mark complete"_s};
}

// Gives the word printed in the report's Frequency row, for example "every2Days". The switch has
// no default, and a value outside the four cases yields an empty string.
QString detailFrequencyName(HandoverFollowUpFrequency frequency)
{
    switch (frequency) {
    case HandoverFollowUpFrequency::daily:
        return u"daily"_s;
    case HandoverFollowUpFrequency::every2Days:
        return u"every2Days"_s;
    case HandoverFollowUpFrequency::weekly:
        return u"weekly"_s;
    case HandoverFollowUpFrequency::monthly:
        return u"monthly"_s;
    }
    return QString();
}

// The id's first eight characters in a file name, keeping only letters, digits and hyphens.
QString detailIdPart(const QString &id)
{
    // The cut to eight comes before the filter, so the result can be shorter than eight:
    // "ab/12.cd9" is cut to "ab/12.cd" and then becomes "ab12cd".
    QString out;
    for (const QChar c : id.left(8))
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            out += c;
    // An id with no usable character would leave a gap in the file name, so a fixed word takes its
    // place.
    return out.isEmpty() ? u"note"_s : out;
}

/// A photo's tile: the cropped image with rounded corners, a spinner while its bytes come, or the
/// broken-image box with the failure.
class DetailPhotoThumb final : public QToolButton
{
public:
    explicit DetailPhotoThumb(QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(kDetailThumb, kDetailThumb);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }
    // Stores the image and schedules a repaint. Once a non-null image is set, paintEvent draws it
    // in place of the button's own icon and text.
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // With no image the ordinary button painting runs, and that is what shows the broken-image
        // icon and its text.
        if (m_image.isNull()) {
            QToolButton::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        // The image is scaled to cover the tile and centred, and the clip cuts off the excess. A
        // 400 by 200 image becomes 220 by 110, is drawn from x = -55, and loses 55 pixels on each
        // side.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

// Without a given source the standard one is used. Only a reference is kept, so a source passed in
// must outlive the screen.
HandoverNoteDetailScreen::HandoverNoteDetailScreen(QString noteId, HandoverNoteSource *source, QWidget *parent)
    : ShellScreen(parent)
    , m_source(source ? *source : HandoverNoteSource::standard())
    , m_noteId(std::move(noteId))
    , m_print(new BusyAction(u"print"_s, u"Print note"_s, this))
{
    setObjectName(u"handoverNoteDetail"_s);
    setMayLiveOutsideShell(true);
    setScreenTitle(u"Note"_s);
    m_print->setObjectName(u"print-handover-note"_s);
    // The returned task is dropped on purpose. A QCoro task keeps running when its handle is
    // destroyed, so the print goes on by itself.
    connect(m_print, &QAction::triggered, this, [this] { printNote(); });
    setScreenActions({m_print});

    QVBoxLayout *col = nullptr;
    m_content = handover_ui::scrollingColumn(&col, u"noteDetailPage"_s);
    m_column = col;
    m_load = new ScreenLoad(m_content, {.emptyIcon = u"notes"_s, .errorTitle = u"Note"_s}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    // No note is held yet, so this makes the print action unavailable until the first load
    // succeeds.
    updatePrint();
    // This comes last because the coroutine runs at once up to its first wait, and it already uses
    // the load widget created above.
    loadBundle(false);
}

HandoverNoteDetailScreen::~HandoverNoteDetailScreen() = default;

// Opens the screen over the host and completes when the page closes. The result is true only if
// the note was deleted there, which tells the caller that its own list is out of date.
QCoro::Task<bool> HandoverNoteDetailScreen::openOver(QWidget *host, QString noteId, HandoverNoteSource *source)
{
    auto *screen = new HandoverNoteDetailScreen(std::move(noteId), source);
    // The flag is shared between the signal handler and this coroutine, so it can still be read
    // after the page has closed and the screen may be gone.
    auto done = std::make_shared<bool>(false);
    PageOver::addBackButton(screen);
    // The flag is set before the page is closed, so the answer is in place whenever closing
    // resumes the wait below.
    connect(screen, &HandoverNoteDetailScreen::deleted, screen, [screen, done] {
        *done = true;
        PageOver::closeContaining(screen);
    });
    co_await PageOver::openWithOwnBar(host, screen);
    co_return *done;
}

// Drops all that was fetched per photo and loads again. Clearing the pending set matters most: a
// photo left in it would not be asked for again and its tile would spin on.
void HandoverNoteDetailScreen::reload()
{
    m_bytes.clear();
    m_pending.clear();
    m_photoErrors.clear();
    m_thumbs.clear();
    // When a note is already held the load is begun quietly; after a failed first load it is begun
    // as a normal one.
    loadBundle(m_shown.has_value());
}

// Collects everything the page needs before showing any of it. Only a failure to read the note
// itself fails the page; the names and the summary setting fall back when they cannot be read.
QCoro::Task<void> HandoverNoteDetailScreen::loadBundle(bool quiet)
{
    QPointer<HandoverNoteDetailScreen> self(this);
    HandoverNoteSource *source = &m_source;
    const QString noteId = m_noteId;
    // Two guards are taken here. The generation lets photo work from an earlier load recognise
    // that it is stale, and the ticket does the same for this load.
    const quint64 generation = ++m_generation;
    const ScreenLoad::Ticket ticket = quiet ? m_load->beginQuiet() : m_load->begin();
    HandoverNoteBundle bundle;
    const Partial<HandoverNoteModel> note = co_await attempt(source->note(noteId), u"Could not load a handover note"_s);
    if (!self || !ticket.current())
        co_return;
    if (!note) {
        m_load->fail(ticket, u"Failed to load note: "_s + note.error());
        co_return;
    }
    bundle.note = *note.get();
    if (bundle.note.noteType == HandoverNoteType::periodicEntry) {
        // The state is set before the photo load starts, so a page built in the meantime draws the
        // spinner.
        m_photoState = PhotoState::loading;
        // Started but not awaited, so slow photos do not hold up the page. If the list arrives
        // before the first build there is no holder to draw into; the state is kept and rebuild
        // draws it.
        loadPhotos(bundle.note.id, generation);
    } else {
        m_photoState = PhotoState::none;
    }
    if (bundle.note.noteType == HandoverNoteType::handover)
        bundle.signatures = HandoverSignaturesModel::fromNote(bundle.note);
    OrgDirectory &directory = OrgDirectory::instance();
    if (bundle.note.siteId)
        bundle.clientName =
            (co_await attempt(detailClientName(&directory, *bundle.note.siteId), u"Could not name the note's client"_s))
                .value();
    // A name stored on the note wins. The staff directory is asked only when that name is missing
    // or blank.
    const QString authorName = bundle.note.authorName.value_or(QString()).trimmed();
    if (!authorName.isEmpty()) {
        bundle.authorName = authorName;
    } else {
        const Partial<QList<EmployeeModel>> staff =
            co_await attempt(directory.fetchResolvedEmployees(), u"Could not name the note's author"_s);
        // If the staff list could not be read, the id stays empty and the loop below has nothing
        // to visit. The author name is then left unset and authorText gives its general wording.
        const QString id = staff ? directory.firestoreEmployeeId(bundle.note.authorId) : QString();
        for (const EmployeeModel &e : staff.valueOr({}))
            if (e.id() == id && !e.name().trimmed().isEmpty()) {
                bundle.authorName = e.name().trimmed();
                break;
            }
    }
    // A failed read counts as off, so the summary button is hidden and the page still loads.
    bundle.summariesEnabled =
        (co_await attempt(source->summariesEnabled(), u"Could not read whether note summaries are on"_s))
            .valueOr(false);
    // Checked again because the waits above may have let the screen close or a newer load begin.
    // Between the earlier check and this one no member is touched after a wait, only locals and
    // the source.
    if (!self || !ticket.current())
        co_return;
    // The order matters: rebuild reads the stored bundle, the load is finished once the cards
    // exist, and printing becomes available because a note is now held.
    m_shown = std::move(bundle);
    rebuild();
    m_load->finish(ticket, true);
    updatePrint();
}

// Fetches the list of photos, not their bytes. The id is taken by value because the coroutine
// needs it after the caller has returned. A failure stays within the photo card and leaves the
// rest of the page in place.
QCoro::Task<void> HandoverNoteDetailScreen::loadPhotos(QString noteId, quint64 generation)
{
    QPointer<HandoverNoteDetailScreen> self(this);
    HandoverNoteSource *source = &m_source;
    Partial<QList<HandoverNotePhotoModel>> photos =
        co_await attempt(source->photos(noteId), u"Could not load a note's photos"_s);
    // A list belonging to an earlier load is dropped here, so it cannot overwrite the newer one.
    if (!self || generation != m_generation)
        co_return;
    if (QList<HandoverNotePhotoModel> *list = photos.get()) {
        m_photos = std::move(*list);
        m_photoState = PhotoState::ready;
    } else {
        m_photoState = PhotoState::failed;
        m_photoError = u"Failed to load photos: "_s + photos.error();
    }
    rebuildPhotos();
}

// Fetches one photo and makes its tile image. Every outcome for the current load ends in a redraw
// and one photoSettled signal; a result from an older load or a closed screen is dropped without
// either.
QCoro::Task<void> HandoverNoteDetailScreen::fetchPhoto(QString noteId, QString photoId, quint64 generation)
{
    QPointer<HandoverNoteDetailScreen> self(this);
    HandoverNoteSource *source = &m_source;
    const Partial<QByteArray> fetched =
        co_await attempt(source->photoBytes(noteId, photoId), u"Could not load a photo"_s);
    if (!self || generation != m_generation)
        co_return;
    if (!fetched) {
        m_photoErrors.insert(photoId, fetched.error());
        rebuildPhotos();
        Q_EMIT photoSettled(photoId);
        co_return;
    }
    const QByteArray bytes = *fetched.get();
    // The full bytes are kept as well as the small image, because the viewer opens the original.
    // They stay in memory until the next reload.
    m_bytes.insert(photoId, bytes);
    // Decoded on a worker, bounded, and scaled to the tile (twice over for sharp high-density screens).
    const QImage thumb =
        co_await ImageLoader::decodePhotoInBackground(bytes, QSize(kDetailThumb * 4, kDetailThumb * 4));
    // The decode is a second wait, so the screen and generation are checked afresh before members
    // are touched.
    if (!self || generation != m_generation)
        co_return;
    // Bytes that arrive but cannot be decoded count as a failure of that photo, so its tile shows
    // the message and does not open the viewer.
    if (thumb.isNull())
        m_photoErrors.insert(photoId, u"This photo could not be shown."_s);
    else
        m_thumbs.insert(photoId, thumb);
    rebuildPhotos();
    Q_EMIT photoSettled(photoId);
}

// Throws away all cards and builds them again from the stored bundle. There is no partial update,
// so widget pointers taken from an earlier build must not be kept.
void HandoverNoteDetailScreen::rebuild()
{
    // Taking an item out of a layout deletes neither the item nor its widget, so both are disposed
    // of here. The widget goes through deleteLater and lives on until control returns to the event
    // loop.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These may point into widgets just scheduled for deletion. They are cleared before the early
    // return, so a later rebuildPhotos cannot reach a holder that is gone.
    m_photoStrip = nullptr;
    m_photoHolder = nullptr;
    if (!m_shown)
        return;
    const HandoverNoteBundle &b = *m_shown;
    m_column->addWidget(headerCard(b));
    m_column->addWidget(detailCard(b));
    if (b.note.noteType == HandoverNoteType::handover)
        m_column->addWidget(signaturesCard(b));
    // This must match the condition in loadBundle, which requests photos for this note type only.
    if (b.note.noteType == HandoverNoteType::periodicEntry) {
        QFrame *photos = detailCardFrame(u"Photos"_s);
        photos->setObjectName(u"notePhotosCard"_s);
        m_photoHolder = new QWidget(photos);
        m_photoHolder->setObjectName(u"notePhotos"_s);
        // The layout installs itself on the holder. rebuildPhotos relies on it being a
        // QVBoxLayout.
        new QVBoxLayout(m_photoHolder);
        m_photoHolder->layout()->setContentsMargins(0, 0, 0, 0);
        detailColumn(photos)->addWidget(m_photoHolder);
        m_column->addWidget(photos);
        rebuildPhotos();
    }
    m_column->addWidget(actionsRow(b));
    m_column->addStretch(1);
}

// Redraws the inside of the photo card from the current state, and is called after each photo
// result as well as from rebuild. It keeps no state of its own, so calling it repeatedly is
// harmless to the fetched data.
void HandoverNoteDetailScreen::rebuildPhotos()
{
    // There is no holder before the first build, nor for note types without a photo card.
    if (!m_photoHolder)
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_photoHolder->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    switch (m_photoState) {
    case PhotoState::none:
        return;
    case PhotoState::loading: {
        auto *spinner = new BusySpinner(m_photoHolder);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    case PhotoState::failed:
        layout->addWidget(handover_ui::plainLabel(m_photoError, u"error"_s, m_photoHolder));
        return;
    case PhotoState::ready:
        break;
    }
    if (m_photos.isEmpty()) {
        QLabel *none = handover_ui::plainLabel(u"No photos attached."_s, u"subdued"_s, m_photoHolder);
        none->setObjectName(u"noteNoPhotos"_s);
        layout->addWidget(none);
        return;
    }
    auto *scroll = new QScrollArea(m_photoHolder);
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip scrolls sideways only. The 18 pixels beyond the tile's 110 leave room for the
    // horizontal bar, giving a height of 128.
    scroll->setFixedHeight(kDetailThumb + 18);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget();
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const HandoverNotePhotoModel &photo : std::as_const(m_photos)) {
        auto *thumb = new DetailPhotoThumb(strip);
        thumb->setObjectName(u"notePhoto_"_s + photo.id);
        thumb->setAccessibleName(photo.originalFilename.value_or(u"Photo"_s));
        // A tile image is looked for first, then an error, and a photo with neither is still on
        // its way. Only a tile with an image is connected to the viewer.
        if (const auto it = m_thumbs.constFind(photo.id); it != m_thumbs.constEnd()) {
            thumb->setImage(*it);
            // The id is copied for the click handler, since the photo list can be replaced while
            // the tile still exists.
            const QString id = photo.id;
            connect(thumb, &QToolButton::clicked, this, [this, id] { openPhoto(id); });
        } else if (const auto err = m_photoErrors.constFind(photo.id); err != m_photoErrors.constEnd()) {
            thumb->setProperty("role", u"brokenPhoto"_s);
            thumb->setIcon(ShellIcons::icon(u"broken_image"_s, ShellTheme::current().subdued, 28));
            thumb->setIconSize(QSize(28, 28));
            thumb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            const QString shortText =
                QFontMetrics(thumb->font()).elidedText(*err, Qt::ElideRight, kDetailThumb * 2 - 24);
            thumb->setText(shortText);
            // The text under the icon may be shortened, so the tooltip carries the whole message.
            thumb->setToolTip(*err);
        } else {
            auto *spinner = new BusySpinner(thumb);
            // The tile has no layout, so the spinner is centred by hand: one 30 pixels wide would
            // sit at x = (110 - 30) / 2 = 40.
            spinner->move((kDetailThumb - spinner->sizeHint().width()) / 2,
                          (kDetailThumb - spinner->sizeHint().height()) / 2);
            // Each photo's bytes are asked for once per load, however often the strip is drawn.
            if (!m_pending.contains(photo.id)) {
                // Marked before the fetch starts, because the task begins running at once. The
                // mark is not removed when the fetch ends, so a failed photo is not tried again
                // until reload clears the set.
                m_pending.insert(photo.id);
                fetchPhoto(m_shown->note.id, photo.id, m_generation);
            }
        }
        row->addWidget(thumb);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
}

void HandoverNoteDetailScreen::openPhoto(const QString &photoId)
{
    // A reload clears the bytes at once while the old tiles remain until the next redraw. A click
    // in that interval does nothing.
    if (!m_bytes.contains(photoId))
        return;
    QString title = u"Photo"_s;
    // The stored file name becomes the viewer's title unless it is missing or blank; then the
    // general word stays.
    for (const HandoverNotePhotoModel &p : std::as_const(m_photos))
        if (p.id == photoId && p.originalFilename && !p.originalFilename->trimmed().isEmpty())
            title = *p.originalFilename;
    PhotoViewer::open(this, title, m_bytes.value(photoId));
}

// Gives the author's name, or a phrase naming only the kind of author when neither the note nor
// the staff list supplied a name.
QString HandoverNoteDetailScreen::authorText(const HandoverNoteBundle &b) const
{
    return b.authorName ? *b.authorName
                        : u"Recorded by a "_s + HandoverNoteDisplay::authorLabelLower(b.note.authorType);
}

QWidget *HandoverNoteDetailScreen::headerCard(const HandoverNoteBundle &b)
{
    QFrame *frame = detailCardFrame();
    frame->setObjectName(u"noteHeaderCard"_s);
    QVBoxLayout *col = detailColumn(frame);
    if (b.note.isDeleted) {
        QLabel *banner = handover_ui::plainLabel(u"DELETED"_s, u"errorBox"_s, frame);
        banner->setObjectName(u"noteDeletedBanner"_s);
        banner->setAlignment(Qt::AlignCenter);
        col->addWidget(banner);
    }
    auto *typeRow = new QHBoxLayout();
    typeRow->setSpacing(12);
    // The stored type text goes along with the enum value in both lookups below, so the badge's
    // icon and colour can depend on either.
    const std::optional<QString> key = b.note.noteTypeText;
    typeRow->addWidget(new NoteTypeBadge(handover_ui::glyphFor(HandoverNoteDisplay::typeIcon(b.note.noteType, key)),
                                         int(HandoverNoteDisplay::typeColor(b.note.noteType, key)), 36, frame));
    QLabel *title = handover_ui::plainLabel(HandoverNoteDisplay::typeLabelForNote(b.note), u"heading"_s, frame);
    title->setObjectName(u"noteTitle"_s);
    typeRow->addWidget(title, 1);
    col->addLayout(typeRow);
    // The row is left out when the bundle has no client name, as for a note without a site id.
    if (b.clientName)
        col->addWidget(handover_ui::labelledRow(ChildEntityLabel::instance().singular().value(), *b.clientName, frame));
    col->addWidget(handover_ui::labelledRow(u"Author"_s, authorText(b), frame));
    col->addWidget(handover_ui::labelledRow(u"Created"_s, detailTime(b.note.createdAt), frame));
    col->addWidget(handover_ui::labelledRow(u"Last updated"_s, detailTime(b.note.updatedAt), frame));
    return frame;
}

QWidget *HandoverNoteDetailScreen::detailCard(const HandoverNoteBundle &b)
{
    QFrame *frame = detailCardFrame();
    frame->setObjectName(u"noteDetailsCard"_s);
    QVBoxLayout *col = detailColumn(frame);
    for (const HandoverDetailItem &item : handover_detail::rows(b.note)) {
        if (item.kind == HandoverDetailItem::Kind::heading)
            col->addWidget(handover_ui::plainLabel(item.label, u"bold"_s, frame));
        else
            col->addWidget(handover_ui::labelledRow(item.label, item.value, frame));
    }
    // Only body map notes go on to the diagrams and the marker list; for other types the rows
    // above are the whole card.
    if (b.note.noteType != HandoverNoteType::bodyMap)
        return frame;
    const QList<BodyMapMarker> markers = handover_detail::markers(b.note.details);
    const auto views = handover_detail::viewsWithMarkers(markers);
    if (!views.isEmpty()) {
        auto *diagrams = new QWidget(frame);
        auto *flow = new FlowLayout(24, 12, diagrams);
        flow->setContentsMargins(0, 8, 0, 8);
        for (const auto &[view, heading] : views) {
            auto *box = new QWidget(diagrams);
            auto *boxCol = new QVBoxLayout(box);
            boxCol->setContentsMargins(0, 0, 0, 0);
            QLabel *h = handover_ui::plainLabel(heading, u"bold"_s, box);
            h->setAlignment(Qt::AlignHCenter);
            boxCol->addWidget(h);
            // Each diagram gets only the markers of its own view. With three markers, two on one
            // view and one on another, two diagrams carry two and one, while the list below still
            // shows all three.
            QList<BodyMapMarker> onView;
            for (const BodyMapMarker &m : markers)
                if (m.view == view)
                    onView << m;
            auto *diagram = new BodyMapDiagram(view, onView, box);
            diagram->setObjectName(u"bodyMap_"_s + view);
            boxCol->addWidget(diagram, 0, Qt::AlignHCenter);
            flow->addWidget(box);
        }
        col->addWidget(diagrams);
    }
    col->addWidget(handover_ui::plainLabel(u"Markers"_s, u"bold"_s, frame));
    // The heading is already in place, so a body map without markers says so outright and does not
    // simply end.
    if (markers.isEmpty()) {
        col->addWidget(handover_ui::plainLabel(u"No markers recorded."_s, u"subdued"_s, frame));
        return frame;
    }
    for (const BodyMapMarker &m : markers) {
        auto *markerCard = new QFrame(frame);
        markerCard->setObjectName(u"noteMarker"_s);
        markerCard->setProperty("role", u"card"_s);
        auto *mc = new QVBoxLayout(markerCard);
        mc->setContentsMargins(12, 8, 12, 8);
        mc->addWidget(handover_ui::plainLabel(m.line, u"semibold"_s, markerCard));
        mc->addWidget(handover_ui::plainLabel(m.description, QString(), markerCard));
        mc->addWidget(handover_ui::plainLabel(m.markedAt, u"note"_s, markerCard));
        col->addWidget(markerCard);
    }
    return frame;
}

// Keeps three cases apart: signatures that could not be read, a list that was read and is empty,
// and a list with entries. Merging the first two would present a reading failure as proof that
// nobody had to sign.
QWidget *HandoverNoteDetailScreen::signaturesCard(const HandoverNoteBundle &b)
{
    QFrame *frame = detailCardFrame(SectorVocabulary::instance().handover().value() + u" signatures"_s);
    frame->setObjectName(u"noteSignaturesCard"_s);
    QVBoxLayout *col = detailColumn(frame);
    col->addWidget(handover_ui::labelledRow(
        u"Submitted by"_s,
        b.authorName ? *b.authorName : u"A "_s + HandoverNoteDisplay::authorLabelLower(b.note.authorType), frame));
    if (!b.note.handoverSignatures) {
        col->addWidget(handover_ui::plainLabel(
            u"Countersignatures could not be read. This is not a record that none were required."_s, u"error"_s,
            frame));
    } else if (b.note.handoverSignatures->isEmpty()) {
        col->addWidget(handover_ui::plainLabel(
            u"Nobody else worked this shift, so there is no countersignature to collect."_s, QString(), frame));
    } else {
        for (const HandoverSignatureModel &s : *b.note.handoverSignatures)
            col->addWidget(handover_ui::labelledRow(HandoverNoteDisplay::signatureName(s),
                                                    HandoverNoteDisplay::signatureStateLine(s), frame));
    }
    return frame;
}

QWidget *HandoverNoteDetailScreen::actionsRow(const HandoverNoteBundle &b)
{
    auto *row = new QWidget();
    row->setObjectName(u"noteActions"_s);
    auto *flow = new FlowLayout(8, 8, row);
    flow->setContentsMargins(0, 8, 0, 8);
    // Shared recipe for the buttons below. It captures the row and its layout by reference, so it
    // may be called only within this function. The click handlers are tied to the screen, and
    // their connections end with it.
    const auto add = [&](const QString &name, const QString &label, const QString &icon, bool danger,
                         std::function<void()> run) {
        auto *button = new QPushButton(label, row);
        button->setObjectName(name);
        button->setIcon(ShellIcons::icon(icon, danger ? ShellTheme::current().error : ShellTheme::current().text, 18));
        if (danger)
            button->setProperty("variant", u"dangerText"_s);
        connect(button, &QPushButton::clicked, this, std::move(run));
        flow->addWidget(button);
    };
    // A deleted note cannot be edited, deleted again or have its follow-up completed. Its history
    // stays available, and so does the shift summary when that applies.
    if (!b.note.isDeleted) {
        if (detailEditable(b.note))
            add(u"noteEdit"_s, u"Edit"_s, u"edit"_s, false, [this] { editNote(); });
        add(u"noteDelete"_s, u"Delete"_s, u"delete"_s, true, [this] { confirmDelete(); });
        // The status is optional, and a missing one does not equal "active", so notes without a
        // follow-up get no button.
        if (b.note.followUpStatus == u"active"_s)
            add(u"noteCompleteFollowUp"_s, u"Mark follow-up complete"_s, u"check"_s, false,
                [this] { confirmCompleteFollowUp(); });
    }
    add(u"noteHistory"_s, u"View history"_s, u"history"_s, false, [this] { openHistory(); });
    // Needs both the setting and a shift on the note, since the summary is requested by shift
    // entry id.
    if (b.summariesEnabled && b.note.shiftEntryId)
        add(u"noteSummarise"_s, u"Summarise this shift"_s, u"auto_awesome"_s, false, [this] { summariseShift(); });
    return row;
}

// Brings the print action in line with the printing flag and the presence of a note. Call it after
// changing either, as the action does not follow them by itself.
void HandoverNoteDetailScreen::updatePrint()
{
    m_print->setBusy(m_printing);
    m_print->setAvailable(m_shown.has_value());
}

QCoro::Task<void> HandoverNoteDetailScreen::editNote()
{
    if (!m_shown)
        co_return;
    QPointer<HandoverNoteDetailScreen> self(this);
    const std::optional<HandoverNoteModel> saved =
        co_await HandoverNoteEditor::openOver(this, m_shown->note, &m_source);
    // An empty result means there is no saved note to show, so the page is left as it is. After a
    // save everything is read again from the source; the returned model is not used for display.
    if (self && saved)
        reload();
}

// Asks first, then deletes. On success it only emits the signal and does not reload; openOver
// listens for it and closes the page. A host that creates the screen directly has to handle the
// signal itself.
QCoro::Task<void> HandoverNoteDetailScreen::confirmDelete()
{
    if (!m_shown)
        co_return;
    QPointer<HandoverNoteDetailScreen> self(this);
    const bool ok = co_await ScreenAction::confirmThenRun(
        this, detailDeleteQuestion(), detailNoteTask(&m_source, m_shown->note.id, &HandoverNoteSource::deleteNote),
        detailReport(u"Could not delete a handover note"_s, u"Failed to delete note: "_s));
    if (self && ok)
        Q_EMIT deleted();
}

// Completes the follow-up after a confirmation and keeps the page open, unlike deletion. A refused
// or failed request leaves the shown note untouched.
QCoro::Task<void> HandoverNoteDetailScreen::confirmCompleteFollowUp()
{
    if (!m_shown)
        co_return;
    QPointer<HandoverNoteDetailScreen> self(this);
    const bool ok = co_await ScreenAction::confirmThenRun(
        this, detailCompleteQuestion(),
        detailNoteTask(&m_source, m_shown->note.id, &HandoverNoteSource::completeFollowUp),
        detailReport(u"Could not complete a note's follow-up"_s, u"Failed to complete follow-up: "_s));
    if (!self || !ok)
        co_return;
    // The reload is started but not awaited, so the message appears at once. The button goes when
    // the fresh note arrives with another status.
    reload();
    SnackBar::show(this, u"Follow-up marked complete."_s, SnackBar::Kind::success);
}

QCoro::Task<void> HandoverNoteDetailScreen::openHistory()
{
    if (!m_shown)
        co_return;
    // The id, type and type text are passed by value, so a reload behind the history page cannot
    // disturb it. Nothing of this screen is used after the wait, so no check is needed there.
    co_await HandoverNoteAuditScreen::openOver(this, m_shown->note.id, m_shown->note.noteType,
                                               m_shown->note.noteTypeText, &m_source);
}

QCoro::Task<void> HandoverNoteDetailScreen::summariseShift()
{
    // The shift id is checked again here because it is dereferenced below, whatever the button's
    // own condition was.
    if (!m_shown || !m_shown->note.shiftEntryId)
        co_return;
    co_await showShiftHandoverSummaryDialog(this, *m_shown->note.shiftEntryId, &m_source);
}

// Turns the shown note into a report of titled sections and prints it. The whole request is built
// before the only wait, so a reload during printing does not affect the document.
QCoro::Task<void> HandoverNoteDetailScreen::printNote()
{
    if (!m_shown || m_printing)
        co_return;
    QPointer<HandoverNoteDetailScreen> self(this);
    // Set before the wait, so a second trigger while the first print is running returns at the
    // check above.
    m_printing = true;
    updatePrint();
    const HandoverNoteBundle b = *m_shown;
    const HandoverNoteModel &n = b.note;
    const QString format = DateText::pattern(DateText::WeekdayDateTime);
    const QString title = HandoverNoteDisplay::typeLabelForNote(n);
    PdfReportRequest request;
    request.title = title;
    request.headers = {u"Field"_s, u"Value"_s};
    request.sections.append({u"Record"_s, buildHandoverNoteHeaderRows(n, b.authorName, b.clientName, format, title)});
    // Details are added only when there are rows, whereas the record and countersignature sections
    // are added for every note.
    if (const QList<ReportRow> details = buildHandoverNoteDetailRows(n); !details.isEmpty())
        request.sections.append({u"Details"_s, details});
    request.sections.append({u"Countersignatures"_s, buildHandoverSignatureRows(n.handoverSignatures, format)});
    // A missing answer is treated like "no", and the section is left out.
    if (n.followUpRequired.value_or(false)) {
        QList<ReportRow> rows{{u"Required"_s, u"Yes"_s}};
        // Each further row appears only when its value is present. A weekly follow-up with status
        // "active" and no due date prints Required: Yes, Frequency: weekly and Status: active.
        if (n.followUpFrequency)
            rows.append({u"Frequency"_s, detailFrequencyName(*n.followUpFrequency)});
        if (n.followUpNextDueAt)
            rows.append({u"Next due"_s, handoverPrintTime(*n.followUpNextDueAt, format)});
        if (const QString status = n.followUpStatus.value_or(QString()).trimmed(); !status.isEmpty())
            rows.append({u"Status"_s, status});
        request.sections.append({u"Follow-up"_s, rows});
    }
    QStringList subtitle;
    // The name found by the load takes precedence over the one stored on the note. If the chosen
    // name is blank, the subtitle starts with the creation time.
    if (const QString client = (b.clientName ? *b.clientName : n.clientName.value_or(QString())).trimmed();
        !client.isEmpty())
        subtitle << client;
    subtitle << handoverPrintTime(n.createdAt, format);
    if (n.isDeleted)
        subtitle << u"DELETED"_s;
    request.subtitle = subtitle.join(u" · "_s);
    request.emptyMessage = u"This note has no recorded content."_s;
    // The day is the local day of creation, as in the header card. An id of "a1b2c3d4e5" makes the
    // name end in "-a1b2c3d4.pdf".
    const QString fileName = u"note-"_s + DateText::format(n.createdAt.toLocalTime().date(), DateText::IsoDay) + u"-"_s
                             + detailIdPart(n.id) + u".pdf"_s;
    co_await ScreenAction::printReport(
        this, std::move(request), fileName, detailPrinter(&m_source),
        detailReport(u"Could not print a handover note"_s, u"Could not print this note - "_s));
    // The screen may have been closed while printing, and then there is no flag or action left to
    // reset.
    if (!self)
        co_return;
    m_printing = false;
    updatePrint();
}
