// The rota server's workforce data set (ASC-WDS) answers: the code lists it serves, how complete the
// current workers' records are, and the exports it generated with their two files.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// Readers throw RecordTypeError naming the key on a missing required key or a value of the wrong type.

/// One coded choice of a code list.
struct AscWdsOption
{
    QString code{};
    QString label{};
    std::optional<QString> group{};

    static AscWdsOption fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AscWdsOption &) const = default;
};

/// The code lists as the server serves them, by table name.
struct AscWdsReference
{
    QString specVersion{};
    QString specLabel{};
    QMap<QString, QList<AscWdsOption>> tables{};

    static AscWdsReference fromJson(const nlohmann::ordered_json &json);
    /// The options of the field's table ("ethnicity_code" reads "ETHNICITY"); empty when the field has no
    /// table or the server sent none of that name.
    QList<AscWdsOption> optionsFor(const QString &fieldKey) const;
    bool isEmpty() const { return tables.isEmpty(); }
    bool operator==(const AscWdsReference &) const = default;
};

struct AscWdsWorkerCompleteness
{
    QString staffId{};
    QString fullName{};
    QStringList missingFields{};
    QStringList warnings{};

    static AscWdsWorkerCompleteness fromJson(const nlohmann::ordered_json &json);
    bool isComplete() const { return missingFields.isEmpty() && warnings.isEmpty(); }
    bool operator==(const AscWdsWorkerCompleteness &) const = default;
};

/// How ready the current workers' records are for an export.
struct AscWdsCompleteness
{
    QDate asAt{}; ///< the calendar date as sent (a zoned text counts by its UTC date)
    qint64 workerCount = 0;
    qint64 completeCount = 0;
    QList<AscWdsWorkerCompleteness> workers{};
    QString specVersion{};
    QString specLabel{};
    QString deleteWarning{};
    QString ascWdsNotice{};
    QString notCqcAccreditedNotice{};
    std::optional<QString> regulatorScopeNotice{};

    static AscWdsCompleteness fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AscWdsCompleteness &) const = default;
};

/// One generated export.
struct AscWdsExport
{
    QString id{};
    QString generatedAt{}; ///< shown as written
    std::optional<QString> periodLabel{};
    qint64 rowCount = 0;
    QStringList validationWarnings{};
    QString specVersion{};
    std::optional<QString> specLabel{};
    QString notCqcAccreditedNotice{};

    static AscWdsExport fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AscWdsExport &) const = default;
};

/// The two files of an export.
enum class AscWdsExportFile { staff, workplace };
/// "staff" or "workplace".
QString ascWdsExportFileWire(AscWdsExportFile file);
/// "Staff file" or "Workplace file".
QString ascWdsExportFileLabel(AscWdsExportFile file);
