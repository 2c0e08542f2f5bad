// The notes log's two small dialogs: the date range (first and last selectable day, the current range
// selected) and the periodic check-in interval (whole minutes from 5 to 1440, with a saving state).
#pragma once

#include "app/services/core/care_notes/handover_notes_log.h"

#include <QDialog>

class FormField;
class QDateEdit;
class QPushButton;
class BusySpinner;

class NotesRangeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesRangeDialog)

public:
    NotesRangeDialog(const handover_log::DateRange &current, const QDate &first, const QDate &last,
                     QWidget *parent = nullptr);

    QDateEdit *startEdit() const { return m_start; }
    QDateEdit *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }

Q_SIGNALS:
    /// The range as picked; the caller checks it.
    void picked(const handover_log::DateRange &range);

private:
    QDateEdit *m_start;
    QDateEdit *m_end;
    QPushButton *m_ok;
};

class IntervalDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IntervalDialog)

public:
    IntervalDialog(qint64 minutes, QWidget *parent = nullptr);

    FormField *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool saving() const { return m_saving; }
    /// Leaves the saving state by closing.
    void finish();
    /// Esc does nothing while saving.
    void reject() override;

Q_SIGNALS:
    /// A valid number was entered and Save pressed; the dialog is now in its saving state.
    void saveRequested(int minutes);

private:
    void trySave();

    FormField *m_field;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_saving = false;
};
