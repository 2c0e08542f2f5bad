// Summaries of handover notes written by the server's outside model: the period dialog (a period of
// days and a client, with the consent text), the summary of one shift (the consent text is confirmed
// first, then a progress dialog that can be cancelled), and the result dialog.
#pragma once

#include "app/models/service_user_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class HandoverNoteSource;
class QWidget;
struct HandoverNoteSummary;

/// The consent text shown before any summary is asked for.
QString handoverSummaryConsentText();

/// Opens the period dialog over `screen` and completes when it closes. `clients` have been through the
/// id bridge; `initialClientId` is the caller's client filter (a document-store id).
QCoro::Task<void> showHandoverSummaryScopeDialog(QWidget *screen, QList<ServiceUserModel> clients,
                                                 std::optional<QString> initialClientId,
                                                 HandoverNoteSource *source = nullptr);
/// Asks to confirm the consent text, then summarises the shift with a progress dialog; the result opens
/// in the result dialog, a failure shows in the message bar. Cancel at either step drops the answer.
QCoro::Task<void> showShiftHandoverSummaryDialog(QWidget *screen, QString shiftEntryId,
                                                 HandoverNoteSource *source = nullptr);
/// The result dialog, "Notes summary".
void showHandoverSummaryResult(QWidget *screen, const HandoverNoteSummary &summary);
