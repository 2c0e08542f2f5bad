// The labels of the right-to-work check choices: how a check was made, the document seen, the outcome
// and the permission to work. A key outside a table is shown with its underscores as blanks.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// One choice of a check form: its key, label and (for check types) the line under it.
struct RightToWorkChoice
{
    QString key{};
    QString label{};
    QString description{};
};

/// The check types in the order the check form offers them, with their descriptions.
const QList<RightToWorkChoice> &rightToWorkCheckTypes();
/// The document types of a manual check, in the order offered.
const QList<RightToWorkChoice> &rightToWorkDocumentTypes();
/// The outcomes, in the order offered.
const QList<RightToWorkChoice> &rightToWorkOutcomes();

QString rightToWorkCheckTypeLabel(const QString &key);
/// "Not recorded" for none or empty text.
QString rightToWorkDocumentTypeLabel(const std::optional<QString> &key);
QString rightToWorkOutcomeLabel(const QString &key);
/// "Unlimited" or "Time-limited".
QString rightToWorkPermissionTypeLabel(const QString &key);

/// A share code as it may be shown or printed: asterisks for all but its last three characters
/// ("W12345678" gives "******678"); the code is normalised first, and an empty code stays empty.
QString maskedShareCode(const std::optional<QString> &code);
