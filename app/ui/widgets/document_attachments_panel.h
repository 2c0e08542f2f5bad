// The stored documents of one owner (a staff file, a right-to-work check) in a card of their own: listed
// from the rota server's document vault, a picked file uploaded with its type and retention rule, a legal
// hold placed or lifted, a document past its retention disposed of, one stored in error erased. The panel
// shows its own progress and failures and reports nothing to its host.
//
//     auto *evidence = new DocumentAttachmentsPanel(u"right_to_work_check"_s, check.id,
//                                                   u"Evidence for this check"_s,
//                                                   QStringList{u"rtw_evidence"_s, u"proof_of_identity"_s}, this);
//
// Object names: "documents-add", "documents-error", "documents-empty", "documents-list" and, in its
// dialogs, "documentTypeDialog" (buttons "documentType-" + key), "legalHoldDialog" with "legalHoldReason"
// and "legalHoldSubmit", "eraseDocumentDialog" with "eraseReason" and "eraseSubmit".
#pragma once

#include "app/base/service_holder.h"
#include "app/models/care_notes/document_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <optional>

struct PickedFile;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class TileRowDelegate;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

/// Where the panel reads and changes documents and picks a file; replaceable by tests.
class DocumentAttachmentsSource
{
public:
    virtual ~DocumentAttachmentsSource() = default;
    virtual QCoro::Task<QList<DocumentModel>> documentsOf(QString ownerType, QString ownerId) = 0;
    virtual QCoro::Task<void> upload(QString docType, QByteArray bytes, QString fileName, QString contentType,
                                     QString ownerId, QString ownerType, QString retentionRule) = 0;
    virtual QCoro::Task<void> setLegalHold(QString documentId, bool on, std::optional<QString> reason) = 0;
    virtual QCoro::Task<void> dispose(QString documentId) = 0;
    virtual QCoro::Task<void> erase(QString documentId, QString reason) = 0;
    /// One file of the given extensions, or none when the user cancels; a file over `maxBytes` comes
    /// with its size and without its bytes (it is never read).
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions, qint64 maxBytes) = 0;

    static DocumentAttachmentsSource &instance();
    static ServiceHolder<DocumentAttachmentsSource> &holder();
};

/// A row of the panel's list: the document and whether the panel is busy (its actions then go).
struct DocumentAttachmentRow
{
    DocumentModel document{};
    bool busy = false;
    bool disposable = false; ///< past its retention date, judged once when the list is built
};

class DocumentAttachmentsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentAttachmentsPanel)

public:
    /// No `allowedTypes`: every type of the document catalogue, in its order.
    DocumentAttachmentsPanel(QString ownerType, QString ownerId, QString title,
                             std::optional<QStringList> allowedTypes = std::nullopt, QWidget *parent = nullptr);
    ~DocumentAttachmentsPanel() override;

    QString ownerType() const { return m_ownerType; }
    QString ownerId() const { return m_ownerId; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    QListView *listView() const { return m_list; }
    TileRowDelegate *delegate() const;
    /// The types the "What is this document?" choice offers.
    QStringList docTypes() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> pickAndUpload();
    QCoro::Task<void> toggleLegalHold(QString documentId);
    QCoro::Task<void> dispose(QString documentId);
    QCoro::Task<void> erase(QString documentId);

    /// The content type of a file by its extension, in lower case (JPEG for anything unknown).
    static QString mimeFor(const QString &fileName);
    /// The retention rule an upload of `docType` carries.
    static QString retentionRuleFor(const QString &docType);
    /// Why a picked file is not sent (too large, or not the PDF or picture its name says), or none.
    static std::optional<QString> refusalFor(const PickedFile &file);
    /// The retention line of a document and its tone ("error" on hold, else "subdued").
    static std::pair<QString, QString> retentionLine(const DocumentModel &document);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBusy(bool busy);
    void setError(const QString &text);
    void refresh();
    /// The list's page is as tall as its rows at the list's width (the page itself does not scroll).
    void fitPageHeight();
    std::optional<DocumentModel> documentOf(const QString &id) const;
    /// Runs one change while busy, reloads after it, shows a failure; `action` gives the call's task.
    QCoro::Task<void> change(QCoro::Task<void> call);

    QString m_ownerType;
    QString m_ownerId;
    std::optional<QStringList> m_allowedTypes;
    DocumentAttachmentsSource &m_source;
    bool m_loading = true;
    bool m_busy = false;
    quint64 m_generation = 0;
    QList<DocumentModel> m_documents;

    QPushButton *m_add;
    QLabel *m_error;
    QStackedWidget *m_pages;
    QLabel *m_empty;
    QListView *m_list;
    RecordTableModel<DocumentAttachmentRow> *m_model;
};
