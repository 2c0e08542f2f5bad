/*
 * Shows one owner's documents as tiles and runs the changes a user makes to them. A click becomes
 * a coroutine that asks through a dialog, marks the panel busy, hands the server call to change(),
 * and so ends in a fresh reload(). State lives in m_documents, m_loading and m_busy; refresh()
 * turns it into rows, page and height, and has to run after any of them changes. Since the panel
 * can be destroyed during a wait, the coroutines hold a QPointer to it and test that before
 * touching members again.
 */
#include "app/ui/widgets/document_attachments_panel.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QResizeEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The order here is the order of the buttons in the type dialog when the host gives no list of its
// own. The keys are sent to the server as they stand and also go into the buttons' object names.
const QStringList kAllDocTypes{u"rtw_evidence"_s,       u"contract"_s,      u"payslip"_s,
                               u"dbs_certificate"_s,    u"qualification"_s, u"training_certificate"_s,
                               u"employment_history"_s, u"reference"_s,     u"proof_of_identity"_s,
                               u"health_declaration"_s, u"other"_s};
// Extensions offered to the picker. mimeFor() has a case for pdf, png, webp and heic, while jpg
// and jpeg reach its JPEG fallback, so an extension added here needs its own case there or it is
// sent as JPEG.
const QStringList kPickable{u"pdf"_s, u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"heic"_s};

// The source used unless the holder is given another. It passes calls straight on and catches
// nothing, so a failure travels through the task to the panel, which turns it into a message with
// attempt().
class ServerDocumentAttachments final : public DocumentAttachmentsSource
{
public:
    QCoro::Task<QList<DocumentModel>> documentsOf(QString ownerType, QString ownerId) override
    {
        return RotaApiDocuments::instance().getDocuments(std::move(ownerType), std::move(ownerId));
    }
    QCoro::Task<void> upload(QString docType, QByteArray bytes, QString fileName, QString contentType, QString ownerId,
                             QString ownerType, QString retentionRule) override
    {
        co_await RotaApiDocuments::instance().uploadDocument(std::move(docType), std::move(bytes), std::move(fileName),
                                                             std::move(contentType), std::move(ownerId),
                                                             std::move(ownerType), std::move(retentionRule));
    }
    QCoro::Task<void> setLegalHold(QString documentId, bool on, std::optional<QString> reason) override
    {
        co_await RotaApiDocuments::instance().setDocumentLegalHold(std::move(documentId), on, std::move(reason));
    }
    QCoro::Task<void> dispose(QString documentId) override
    {
        return RotaApiDocuments::instance().disposeDocument(std::move(documentId));
    }
    QCoro::Task<void> erase(QString documentId, QString reason) override
    {
        return RotaApiDocuments::instance().eraseDocument(std::move(documentId), std::move(reason));
    }
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions, qint64 maxBytes) override
    {
        return FileDeliveryService::pickFileUpTo(std::move(extensions), maxBytes);
    }
};

// Plain text is forced because titles and file names end up in these labels: a name such as
// "<b>x</b>.pdf" is then shown as typed, not read as markup. An empty role leaves the property
// unset.
QLabel *panelText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// A file name that is absent or empty falls back to the label of the document's type, so a tile
// and the dialogs about it have something to call it.
QString documentName(const DocumentModel &d)
{
    return d.originalFilename && !d.originalFilename->isEmpty() ? *d.originalFilename : docTypeLabel(d.docType);
}

enum class RowAction { legalHold, erase, dispose };

// Decides which buttons a row has and in which order; the glyphs, tips, colours and the click
// handler all go through this list, so a button's number is a position in it. A free document past
// its retention gives hold 0, erase 1, dispose 2; one still within retention stops at 1. A busy
// row gives an empty list, which removes its buttons while a change runs.
QList<RowAction> rowActions(const DocumentAttachmentRow &row)
{
    if (row.busy)
        return {};
    QList<RowAction> actions{RowAction::legalHold};
    if (!row.document.legalHold)
        actions << RowAction::erase;
    if (row.disposable)
        actions << RowAction::dispose;
    return actions;
}

} // namespace

// Named, not anonymous: its texts live in the frames of the panel's own coroutines.
namespace document_panel_dialogs {

/// A reason the user must give: a field under its caption, an error that refuses an empty reason, and
/// "Cancel" beside the confirming button. Gives the trimmed reason on confirm.
class RequiredReasonDialog final : public QDialog
{
public:
    // The name does more than label the dialog: it also selects the object names of the reason
    // field and the confirming button. "legalHoldDialog" gives the legal hold pair, and any other
    // name gives the erase pair.
    struct Texts
    {
        QString name, title, text, caption, hint, confirm, refusal;
        int lines = 2;
        bool editClearsRefusal = false;
    };

    RequiredReasonDialog(const Texts &texts, QWidget *parent) : QDialog(parent), m_refusal(texts.refusal)
    {
        setObjectName(texts.name);
        setWindowTitle(texts.title);
        auto *column = new QVBoxLayout(this);
        column->addWidget(panelText(texts.title, u"dialogTitle"_s, this));
        column->addWidget(panelText(texts.text, QString(), this));
        m_field = new QPlainTextEdit();
        m_field->setPlaceholderText(texts.hint);
        m_field->setAccessibleName(texts.caption);
        // Tab moves on to the buttons instead of typing a tab character into the reason.
        m_field->setTabChangesFocus(true);
        // The height follows the font: with a line spacing of 16 pixels, three lines give 16 * 3 +
        // 18 = 66.
        m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * texts.lines + 18);
        const QString fieldName = texts.name == u"legalHoldDialog"_s ? u"legalHoldReason"_s : u"eraseReason"_s;
        m_form = new FormField(m_field, {.label = texts.caption, .name = fieldName}, this);
        column->addWidget(m_form);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch();
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setProperty("variant", u"text"_s);
        // Buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
        // press one. Both are switched off so that the answer takes a deliberate click or key
        // press on the button itself.
        cancel->setAutoDefault(false);
        auto *confirm = new QPushButton(texts.confirm, this);
        confirm->setObjectName(texts.name == u"legalHoldDialog"_s ? u"legalHoldSubmit"_s : u"eraseSubmit"_s);
        confirm->setProperty("variant", u"danger"_s);
        confirm->setAutoDefault(false);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Confirm goes through submit() and not straight to accept(), since an empty reason has to
        // keep the dialog open.
        connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
        // Without this option a refusal stays on show while the user types, until a confirm with a
        // real reason closes the dialog.
        if (texts.editClearsRefusal)
            connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_form->setError(QString()); });
        // As tall as its wrapped text needs at that width (the size hint is taken at another).
        resize(480, std::max(sizeHint().height(), heightForWidth(480)));
        m_field->setFocus();
    }

    const QString &reason() const { return m_reason; }

private:
    // The reason is trimmed before it is tested, so one made of spaces or line breaks is refused
    // like an empty one.
    void submit()
    {
        const QString reason = m_field->toPlainText().trimmed();
        if (reason.isEmpty()) {
            m_form->setError(m_refusal);
            return;
        }
        // Must be set before accept(), which emits accepted() while it runs: askReason() reads
        // reason() from that signal.
        m_reason = reason;
        accept();
    }

    QString m_refusal;
    QString m_reason;
    QPlainTextEdit *m_field;
    FormField *m_form;
};

} // namespace document_panel_dialogs

namespace {

using document_panel_dialogs::RequiredReasonDialog;

// Gives the trimmed reason, or none when the dialog is cancelled or closed. The texts are taken by
// value because the coroutine outlives the caller's expression.
QCoro::Task<std::optional<QString>> askReason(QWidget *parent, RequiredReasonDialog::Texts texts)
{
    auto *dialog = new RequiredReasonDialog(texts, parent);
    QString reason;
    // The reason is copied into the coroutine's frame while the dialog is being accepted, so
    // nothing has to be read from the dialog after the wait.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&reason, dialog] { reason = dialog->reason(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return std::optional<QString>(reason);
}

/// "What is this document?": one button per type; the chosen key, or none when dismissed.
QCoro::Task<std::optional<QString>> askDocType(QWidget *parent, QStringList types)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"documentTypeDialog"_s);
    dialog->setWindowTitle(u"What is this document?"_s);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(panelText(u"What is this document?"_s, u"dialogTitle"_s, dialog));
    QString chosen;
    for (const QString &key : types) {
        auto *choice = new QPushButton(docTypeLabel(key), dialog);
        choice->setObjectName(u"documentType-"_s + key);
        choice->setProperty("variant", u"text"_s);
        choice->setAutoDefault(false);
        // The key is stored before accept(), as accepting is what ends the wait below. It is
        // captured by value because the loop's reference is gone by the time of the click;
        // `chosen` can be a reference since it lives in the waiting coroutine's frame.
        QObject::connect(choice, &QPushButton::clicked, dialog, [&chosen, key, dialog] {
            chosen = key;
            dialog->accept();
        });
        column->addWidget(choice);
    }
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (answer != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(chosen);
}

} // namespace

// The holder is a function-local static, built on first use, and it is given a factory rather than
// a finished source.
ServiceHolder<DocumentAttachmentsSource> &DocumentAttachmentsSource::holder()
{
    static ServiceHolder<DocumentAttachmentsSource> h(AppServices::Tier::screens,
                                                      [] { return std::make_unique<ServerDocumentAttachments>(); });
    return h;
}

DocumentAttachmentsSource &DocumentAttachmentsSource::instance()
{
    return holder().instance();
}

// Takes the source once, as a reference: a replacement has to be in the holder before the panel is
// built, and the source must outlive the panel. The pages are added in the order loading, empty,
// list, and refresh() relies on those positions 0, 1 and 2.
DocumentAttachmentsPanel::DocumentAttachmentsPanel(QString ownerType, QString ownerId, QString title,
                                                   std::optional<QStringList> allowedTypes, QWidget *parent)
    : QWidget(parent)
    , m_ownerType(std::move(ownerType))
    , m_ownerId(std::move(ownerId))
    , m_allowedTypes(std::move(allowedTypes))
    , m_source(DocumentAttachmentsSource::instance())
{
    setObjectName(u"documentAttachmentsPanel"_s);
    setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    auto *header = new QHBoxLayout();
    auto *heading = panelText(title, u"strong"_s, this);
    heading->setObjectName(u"documents-title"_s);
    header->addWidget(heading, 1);
    m_add = new QPushButton(u"Add document"_s, this);
    m_add->setObjectName(u"documents-add"_s);
    // The panel may sit inside a host dialog, where Enter in another field could otherwise press
    // this button.
    m_add->setAutoDefault(false);
    header->addWidget(m_add);
    column->addLayout(header);
    m_error = panelText(QString(), u"error"_s, this);
    m_error->setObjectName(u"documents-error"_s);
    m_error->hide();
    column->addWidget(m_error);

    m_pages = new QStackedWidget(this);
    auto *loading = new QWidget(m_pages);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new BusySpinner(loading, 22));
    loadingRow->addStretch();
    m_pages->addWidget(loading);
    m_empty = panelText(u"No documents yet."_s, u"subdued"_s, m_pages);
    m_empty->setObjectName(u"documents-empty"_s);
    m_pages->addWidget(m_empty);

    // The getters below work from the row alone. Busy and disposable were already settled when
    // refresh() built it, so painting asks neither the panel nor the clock.
    m_model = new RecordTableModel<DocumentAttachmentRow>(
        [](const DocumentAttachmentRow &r) { return r.document.id; },
        {{u"Document"_s, [](const DocumentAttachmentRow &r) { return QVariant(documentName(r.document)); }}}, this);
    m_model->setRoleData(TileRoles::icon, [](const DocumentAttachmentRow &r) {
        return QVariant(r.document.mimeType == u"application/pdf"_s ? u"receipt_long"_s : u"visibility"_s);
    });
    m_model->setRoleData(TileRoles::subtitle, [](const DocumentAttachmentRow &r) {
        return QVariant(docTypeLabel(r.document.docType) + u" · "_s + formatFileSize(r.document.sizeBytes));
    });
    // The accent's text and its tone are the two halves of the same retentionLine() pair; the tone
    // is wrapped in a list because that role holds one tone per accent.
    m_model->setRoleData(TileRoles::accent,
                         [](const DocumentAttachmentRow &r) { return QVariant(retentionLine(r.document).first); });
    m_model->setRoleData(TileRoles::accentTones, [](const DocumentAttachmentRow &r) {
        return QVariant(QStringList{retentionLine(r.document).second});
    });
    // Buttons, tips and colours are three parallel lists. Each walks rowActions() in full, so
    // entry 1 in one list belongs to entry 1 in the others; skipping an action in just one of them
    // would shift the rest.
    m_model->setRoleData(TileRoles::buttons, [](const DocumentAttachmentRow &r) {
        QStringList glyphs;
        for (RowAction a : rowActions(r))
            glyphs << (a == RowAction::legalHold ? u"gavel"_s : a == RowAction::erase ? u"warning"_s : u"delete"_s);
        return QVariant(glyphs);
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const DocumentAttachmentRow &r) {
        QStringList tips;
        for (RowAction a : rowActions(r))
            tips << (a == RowAction::legalHold
                         ? (r.document.legalHold ? u"Lift the legal hold"_s : u"Place a legal hold"_s)
                     : a == RowAction::erase ? u"Erase — uploaded in error"_s
                                             : u"Dispose of this document"_s);
        return QVariant(tips);
    });
    // The legal hold button turns to the error colour while a hold is in force, which tells a held
    // document apart from a free one bearing the same glyph.
    m_model->setRoleData(TileRoles::buttonColors, [](const DocumentAttachmentRow &r) {
        QStringList colours;
        for (RowAction a : rowActions(r))
            colours << (a == RowAction::legalHold && r.document.legalHold ? u"error"_s : u"text"_s);
        return QVariant(colours);
    });
    m_list = new QListView(m_pages);
    m_list->setObjectName(u"documents-list"_s);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed.
    m_list->setItemDelegate(new TileRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The list never scrolls itself: fitPageHeight() makes the page tall enough for the rows, and
    // any scrolling is left to whatever holds the panel.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setFrameShape(QFrame::NoFrame);
    m_pages->addWidget(m_list);
    m_list->installEventFilter(this);
    column->addWidget(m_pages);

    // The returned task is dropped here and below; the coroutine carries on without it, which is
    // why it has to check for itself that the panel still exists.
    connect(m_add, &QPushButton::clicked, this, [this] { pickAndUpload(); });
    connect(delegate(), &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        if (m_busy || !index.isValid())
            return;
        // The row is a reference into the model, which refresh() refills. The id is therefore
        // copied out before an action starts, and the row is not used after that.
        const DocumentAttachmentRow &row = m_model->at(index.row());
        const QList<RowAction> actions = rowActions(row);
        // The button number is checked against the actions the row has now, which may be fewer
        // than when it was painted.
        if (button < 0 || button >= actions.size())
            return;
        const QString id = row.document.id;
        switch (actions.at(button)) {
        case RowAction::legalHold:
            toggleLegalHold(id);
            break;
        case RowAction::erase:
            erase(id);
            break;
        case RowAction::dispose:
            dispose(id);
            break;
        }
    });
    // Both calls need the widgets, model and connections above: reload() runs up to its first wait
    // right here, inside the constructor, and refreshes the pages on the way.
    refresh();
    reload();
}

DocumentAttachmentsPanel::~DocumentAttachmentsPanel() = default;

TileRowDelegate *DocumentAttachmentsPanel::delegate() const
{
    return qobject_cast<TileRowDelegate *>(m_list->itemDelegate());
}

// Asks for visibility relative to the panel, so a message counts even while the panel or its
// window is not on screen.
QString DocumentAttachmentsPanel::errorText() const
{
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

// A list given by the host is used as it is, even an empty one; the full catalogue of eleven types
// stands in just when none was given.
QStringList DocumentAttachmentsPanel::docTypes() const
{
    return m_allowedTypes.value_or(kAllDocTypes);
}

// Goes by the last suffix, ignoring case: "scan.PDF" gives application/pdf, "photo.jpg" and a name
// with no suffix give image/jpeg. The same answer is used to check the bytes and to declare the
// upload, so the two agree.
QString DocumentAttachmentsPanel::mimeFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"pdf"_s)
        return u"application/pdf"_s;
    if (ext == u"png"_s)
        return u"image/png"_s;
    if (ext == u"webp"_s)
        return u"image/webp"_s;
    if (ext == u"heic"_s)
        return u"image/heic"_s;
    return u"image/jpeg"_s;
}

// Right-to-work evidence and payslips have rules of their own; the other types, including one
// added later, fall to the general rule.
QString DocumentAttachmentsPanel::retentionRuleFor(const QString &docType)
{
    if (docType == u"rtw_evidence"_s)
        return u"rtw_check"_s;
    if (docType == u"payslip"_s)
        return u"nmw_pay"_s;
    return u"general_hr"_s;
}

// Size comes first for a reason: an oversized file arrives without its bytes, and the content
// check would then blame the file's type instead. Both the reported size and the actual byte count
// are held to the limit.
std::optional<QString> DocumentAttachmentsPanel::refusalFor(const PickedFile &file)
{
    if (file.size > maxDocumentUploadBytes || file.bytes.size() > maxDocumentUploadBytes)
        return u"This file is too large to upload (at most 10 MB)."_s;
    if (!documentBytesMatchType(file.bytes, mimeFor(file.name)))
        return u"This file is not the PDF or picture its name says."_s;
    return std::nullopt;
}

// The order of the cases matters. A hold outranks a date, so a held document shows the hold even
// if it has a retention date, and the date is read after the test that there is one.
std::pair<QString, QString> DocumentAttachmentsPanel::retentionLine(const DocumentModel &document)
{
    if (document.legalHold)
        return {u"On legal hold — retained regardless of its retention date"_s, u"error"_s};
    if (!document.retainUntil)
        return {u"Retention starts when this person leaves — kept until then"_s, u"subdued"_s};
    return {u"Retain until "_s + DateText::format(document.retainUntil->date(), DateText::NumericDay) + u" · "_s
                + document.retentionLabel,
            u"subdued"_s};
}

// An empty text hides the label as well, so setError(QString()) is how a message is cleared.
void DocumentAttachmentsPanel::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Refreshing here rebuilds the rows, which is what takes away or restores their buttons along with
// the state of "Add document".
void DocumentAttachmentsPanel::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void DocumentAttachmentsPanel::refresh()
{
    m_add->setEnabled(!m_busy);
    // One reading of the clock for the whole list: the rows' buttons are asked for on every layout pass.
    const QDateTime now = AppClock::now();
    QList<DocumentAttachmentRow> rows;
    rows.reserve(m_documents.size());
    for (const DocumentModel &d : m_documents)
        rows << DocumentAttachmentRow{d, m_busy, d.isDisposableAt(now)};
    m_model->setRecords(rows);
    // Loading wins over the content: during a reload the spinner page shows even if earlier rows
    // are still held. Otherwise no rows gives page 1 and one or more gives page 2.
    m_pages->setCurrentIndex(m_loading ? 0 : rows.isEmpty() ? 1 : 2);
    fitPageHeight();
}

void DocumentAttachmentsPanel::fitPageHeight()
{
    // The list lays its rows out late (on a timer after a resize): lay them out now, so its size hint is
    // that of the rows at its present width.
    if (m_pages->currentWidget() == m_list)
        m_list->doItemsLayout();
    // A stacked widget's own hint covers its largest page, so the height is pinned to the current
    // page; a long list would otherwise leave empty space around the spinner or the empty text.
    m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
}

bool DocumentAttachmentsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The rows wrap to the list's width: when it changes (the first sizing, a narrower window) the page
    // takes the rows' new height once the list has laid them out again, so none is cut off or followed by
    // empty room.
    if (watched == m_list && event->type() == QEvent::Resize) {
        // Only a change of width counts. fitPageHeight() changes the list's height itself, and
        // reacting to that would start another round for nothing.
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            QTimer::singleShot(0, this, [this] { fitPageHeight(); });
    }
    // The event is passed on, not consumed, so the list still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Gives a copy, since a reload may replace m_documents while a dialog about this document is open.
// An id no longer in the list gives none, and the callers then do nothing.
std::optional<DocumentModel> DocumentAttachmentsPanel::documentOf(const QString &id) const
{
    for (const DocumentModel &d : m_documents)
        if (d.id == id)
            return d;
    return std::nullopt;
}

QCoro::Task<void> DocumentAttachmentsPanel::reload()
{
    QPointer<DocumentAttachmentsPanel> self(this);
    // Numbers this reload so that a late answer cannot overwrite a newer one. If reload 1 is still
    // waiting when reload 2 starts, m_generation is 2; the answer to 1 no longer matches and is
    // dropped, and m_loading stays set until 2 is done.
    const quint64 generation = ++m_generation;
    m_loading = true;
    setError(QString());
    refresh();
    const Partial<QList<DocumentModel>> documents =
        co_await attempt(m_source.documentsOf(m_ownerType, m_ownerId), u"Could not read the documents"_s);
    if (!self || generation != m_generation)
        co_return;
    if (!documents)
        setError(documents.error()); // the previous list stays under the message
    else
        m_documents = *documents.get();
    m_loading = false;
    refresh();
}

// The shared tail of the four changes. Callers set busy before they create the call, because a
// QCoro task starts running as soon as it is made; this method clears busy again whether the call
// succeeded or failed.
QCoro::Task<void> DocumentAttachmentsPanel::change(QCoro::Task<void> call)
{
    QPointer<DocumentAttachmentsPanel> self(this);
    const Partial<void> done = co_await attempt(std::move(call), u"A change of the documents failed"_s);
    if (!self)
        co_return;
    // The list is read again either way: a refused change may still have changed what the server holds.
    co_await reload();
    if (!self)
        co_return;
    // Shown after the reload and not before, because reload() clears the message when it starts.
    // If both failed, the change's error replaces the reload's; if just the reload failed, its own
    // message stays.
    if (!done)
        setError(done.error());
    setBusy(false);
}

// Asks for the type first, then the file, checks it and uploads it. Dismissing either step ends
// quietly.
QCoro::Task<void> DocumentAttachmentsPanel::pickAndUpload()
{
    if (m_busy)
        co_return;
    QPointer<DocumentAttachmentsPanel> self(this);
    const std::optional<QString> type = co_await askDocType(this, docTypes());
    if (!self || !type)
        co_return;
    Partial<std::optional<PickedFile>> picked =
        co_await attempt(m_source.pickFile(kPickable, maxDocumentUploadBytes), u"Could not read the chosen file"_s);
    // Busy is tested again because another change may have started while the dialog or the picker
    // was open. The panel is tested first, so m_busy is not read from one that is gone.
    if (!self || m_busy)
        co_return;
    if (!picked) {
        setError(picked.error());
        co_return;
    }
    std::optional<PickedFile> &file = *picked.get();
    // No file means the user cancelled, and an empty file is dropped without a message. A file
    // over the limit also has no bytes, but its size lets it through to refusalFor(), so the user
    // is told it is too large.
    if (!file || (file->bytes.isEmpty() && file->size <= maxDocumentUploadBytes))
        co_return;
    // Only the name's last part travels, whatever folder the picker gave it in.
    file->name = file->name.mid(qMax(file->name.lastIndexOf(u'/'), file->name.lastIndexOf(u'\\')) + 1);
    // A refused file never makes the panel busy and causes no reload, so the list stays as it is
    // under the message.
    if (const std::optional<QString> refusal = refusalFor(*file)) {
        setError(*refusal);
        co_return;
    }
    setBusy(true);
    co_await change(m_source.upload(*type, file->bytes, file->name, mimeFor(file->name), m_ownerId, m_ownerType,
                                    retentionRuleFor(*type)));
}

// Places a hold, with a required reason, or lifts one after a plain confirmation. Which of the two
// is decided from the document as it was at the click.
QCoro::Task<void> DocumentAttachmentsPanel::toggleLegalHold(QString documentId)
{
    const std::optional<DocumentModel> document = documentOf(documentId);
    if (m_busy || !document)
        co_return;
    QPointer<DocumentAttachmentsPanel> self(this);
    const QString name = documentName(*document);
    // Stays empty when a hold is lifted, so the call then carries no reason.
    std::optional<QString> reason;
    if (!document->legalHold) {
        RequiredReasonDialog::Texts texts{
            .name = u"legalHoldDialog"_s,
            .title = u"Place a legal hold?"_s,
            .text = u"A hold keeps this document whatever its retention date says, and blocks it from being disposed "
                    u"of or erased. Use it when a tribunal claim, an investigation or an inspection means the record "
                    u"has to be preserved.\n\nIt never shortens retention — only extends it.\n\n"_s
                    + name,
            .caption = u"Why is this being held?"_s,
            .hint = u"e.g. Employment tribunal ET/1234/26"_s,
            .confirm = u"Place hold"_s,
            .refusal = u"Give a reason."_s,
        };
        reason = co_await askReason(this, texts);
        // Returning here before the panel is checked is fine, as just the coroutine's own locals
        // are touched.
        if (!reason)
            co_return;
    } else {
        ConfirmDialogOptions options{
            .title = u"Lift the legal hold?"_s,
            .text = u"This document can then be disposed of once its retention date passes.\n\n"_s + name,
            .confirmLabel = u"Lift hold"_s,
        };
        const bool yes = co_await ConfirmDialog::ask(this, options);
        if (!yes)
            co_return;
    }
    if (!self || m_busy)
        co_return;
    setBusy(true);
    // Sends the opposite of the state the dialog was worded for, read from the copy taken before
    // it opened. A reload in the meantime cannot turn a confirmed "Place hold" into a lift.
    co_await change(m_source.setLegalHold(documentId, !document->legalHold, reason));
}

QCoro::Task<void> DocumentAttachmentsPanel::dispose(QString documentId)
{
    const std::optional<DocumentModel> document = documentOf(documentId);
    if (m_busy || !document)
        co_return;
    QPointer<DocumentAttachmentsPanel> self(this);
    ConfirmDialogOptions options{
        .title = u"Dispose of this document?"_s,
        .text = u"This destroys the file permanently. A disposal record is kept showing what was destroyed, when, and "
                u"under which retention rule.\n\n"_s
                + documentName(*document),
        .confirmLabel = u"Dispose"_s,
        .destructive = true,
    };
    // The name shown in the question comes from the copy above, while the call goes by id, so the
    // right document is named even if the list changes meanwhile.
    const bool yes = co_await ConfirmDialog::ask(this, options);
    if (!self || !yes || m_busy)
        co_return;
    setBusy(true);
    co_await change(m_source.dispose(documentId));
}

// Unlike dispose(), this does not depend on the retention date, and it needs a written reason
// where dispose() needs a yes.
QCoro::Task<void> DocumentAttachmentsPanel::erase(QString documentId)
{
    const std::optional<DocumentModel> document = documentOf(documentId);
    if (m_busy || !document)
        co_return;
    QPointer<DocumentAttachmentsPanel> self(this);
    RequiredReasonDialog::Texts texts{
        .name = u"eraseDocumentDialog"_s,
        .title = u"Erase this document?"_s,
        .text = u"Use this only for a document that should never have been stored — the wrong person, or the wrong "
                u"file. It destroys the file permanently and records who erased it and why.\n\n"_s
                + documentName(*document),
        .caption = u"Why should this never have been stored?"_s,
        .hint = QString(),
        .confirm = u"Erase permanently"_s,
        .refusal = u"A reason is required. An erasure with none recorded is indistinguishable from a mistake being "
                   u"hidden."_s,
        .lines = 3,
        .editClearsRefusal = true,
    };
    const std::optional<QString> reason = co_await askReason(this, texts);
    // The tests run left to right: the panel's existence first, then the answer, then m_busy,
    // which may have changed while the dialog was open.
    if (!self || !reason || m_busy)
        co_return;
    setBusy(true);
    co_await change(m_source.erase(documentId, *reason));
}
