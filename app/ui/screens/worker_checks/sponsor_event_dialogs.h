// The two questions of an open reportable event: "Record as reported" (an optional SMS reference) and
// "Set this event aside" (a reason, required). Each hands back what was typed, trimmed, and sends nothing.
//
// Object names: dialogs "markReportedDialog" and "dismissEventDialog"; fields "smsReferenceField" and
// "dismissReasonField"; buttons "confirmMarkReported" and "confirmDismiss".
#pragma once

#include <QString>

#include <optional>

class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

namespace SponsorEventDialogs {

/// The reference typed, trimmed (maybe empty); none after Cancel or when dismissed.
QCoro::Task<std::optional<QString>> askReported(QWidget *parent);
/// The reason typed, trimmed and never empty; none after Cancel or when dismissed.
QCoro::Task<std::optional<QString>> askDismissal(QWidget *parent);

} // namespace SponsorEventDialogs
