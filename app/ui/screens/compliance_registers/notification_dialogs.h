// The dialogs of the statutory notifications register: raising a notification (from a care note or
// not), recording a filing, the one-field answers (acknowledgement, decision not to report), the
// authority's pre-filled form, and opening a duty-of-candour record. Each hands back a value when
// confirmed; only the raise dialog asks the server anything (what a note might need reporting as).
//
// Object names: "raiseNotificationDialog" (+ "Note", "Type", "Basis", "Hint", "Loading", "Description",
// "Raise", "Cancel"), "recordFilingDialog" (+ "Channel", "Reference", "FiledOn", "Change", "Confirm"),
// "singleFieldDialog" (+ "Field", "Confirm"), "prefilledFormDialog" (+ "Copy", "Close"),
// "regnotif-candour-dialog" with "regnotif-candour-explanation", "-person", "-relationship", "-notifiable",
// "-confirm".
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class NotificationsRegisterSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

/// What the raise dialog hands back.
struct RaiseNotificationResult
{
    RegulatoryNotificationDraft draft;
    std::optional<QString> noteId;
};

class RaiseNotificationDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RaiseNotificationDialog)

public:
    RaiseNotificationDialog(NotificationsRegisterSource &source, QList<HandoverNoteModel> notes,
                            QWidget *parent = nullptr);
    ~RaiseNotificationDialog() override;

    static QCoro::Task<std::optional<RaiseNotificationResult>> ask(NotificationsRegisterSource &source,
                                                                   QList<HandoverNoteModel> notes, QWidget *parent);

    /// Makes `noteId` the chosen note (none: not from a note) and asks for its suggestions. A late answer
    /// for a note no longer chosen is dropped.
    QCoro::Task<void> pickNote(std::optional<QString> noteId);
    /// The effective type, as "Raise" would send it.
    QString effectiveType() const;
    RaiseNotificationResult result() const;

private:
    struct Option
    {
        QString key;
        QString label;
        QString basis;
    };
    QList<Option> options() const;
    void refresh();

    NotificationsRegisterSource &m_source;
    QList<HandoverNoteModel> m_notes;
    std::optional<QString> m_noteId;
    QString m_chosenType;
    std::optional<NotificationSuggestions> m_suggestions;
    bool m_loading = false;
    quint64 m_pickGeneration = 0;
    QComboBox *m_noteBox = nullptr;
    QProgressBar *m_progress;
    QLabel *m_hint;
    QComboBox *m_typeBox;
    QLabel *m_basis;
    QPlainTextEdit *m_description;
};

/// What the filing dialog hands back: the channel key, the instant it was filed, the reference as typed.
struct FilingResult
{
    QString channel;
    QDateTime filedAt;
    QString reference;
};

class RecordFilingDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordFilingDialog)

public:
    explicit RecordFilingDialog(const RegulatoryNotification &notification, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<FilingResult>> ask(const RegulatoryNotification &notification, QWidget *parent);

    /// What "Change" does once a UK day was picked.
    void setFiledDay(const QDate &ukDay);
    /// Opens the day picker (the UK days from 1 January two years back up to today).
    void change();
    FilingResult result() const;

private:
    void refresh();

    QDateTime m_filedAt;
    QComboBox *m_channel;
    QLineEdit *m_reference;
    QLabel *m_filedOn;
};

/// The one-field answer: an acknowledgement's optional reference, or the required reason of a decision
/// not to report.
class SingleFieldDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleFieldDialog)

public:
    struct Config
    {
        QString title;
        QString explanation;
        QString fieldLabel;
        QString confirmLabel;
        bool required = false;
        QString missingMessage;
    };
    static Config acknowledgement();
    static Config notReportable();

    explicit SingleFieldDialog(Config config, QWidget *parent = nullptr);

    /// The trimmed answer when confirmed.
    static QCoro::Task<std::optional<QString>> ask(Config config, QWidget *parent);

    void confirm();
    QString answer() const { return m_answer; }
    QString errorText() const;

private:
    Config m_config;
    QString m_answer;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_error;
};

/// The authority's form filled in from the records, with "Copy all" for pasting it into the authority's own.
class PrefilledFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrefilledFormDialog)

public:
    explicit PrefilledFormDialog(PrefilledNotificationForm form, QWidget *parent = nullptr);
    static QCoro::Task<void> show(PrefilledNotificationForm form, QWidget *parent);

    void copyAll();

private:
    PrefilledNotificationForm m_form;
};

class CandourCreateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CandourCreateDialog)

public:
    explicit CandourCreateDialog(QWidget *parent = nullptr);
    static QCoro::Task<std::optional<DutyOfCandourDraft>> ask(QWidget *parent);

    DutyOfCandourDraft draft() const;

private:
    QLineEdit *m_person;
    QLineEdit *m_relationship;
    QCheckBox *m_notifiable;
};
