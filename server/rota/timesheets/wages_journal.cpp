/*
 * Turns pay records into a double-entry journal and the matching CSV rows. Each record adds one
 * debit line to both while a running total is kept, and a single credit line for that total closes
 * them, so debits and credits balance by construction.
 */
#include "server/rota/timesheets/wages_journal.h"

#include "app/services/core/reports/csv_text.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// An amount that is not an integer counts as 0, so a record without allowances still gets its
// line.
qint64 journalPence(const RotaJson &record, const char *key)
{
    const RotaJson &value = memberOr(record, key);
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

// Plain digits without currency sign or grouping, for the CSV: 123405 gives 1234.05.
QString journalPounds(qint64 pence)
{
    return QStringLiteral("%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

WagesJournal buildWagesJournal(const RotaJson &payRecords, const QString &periodStart, const QString &periodEnd,
                               const std::function<std::optional<QString>(const QString &)> &contactOf)
{
    const QString expense = QStringLiteral("Wages Expense"), payable = QStringLiteral("Wages Payable");
    RotaJson lines = RotaJson::array();
    QList<CsvRow> csvRows;
    qint64 total = 0;
    for (const RotaJson &record : payRecords) {
        const qint64 pence = journalPence(record, "gross_pay_pence") + journalPence(record, "allowance_pence");
        total += pence;
        const auto contact = contactOf(textOf(record, "staff_id"));
        const QString name = textOf(record, "staff_name");
        lines.push_back(RotaJson{{"account", stdText(expense)},
                                 {"contact_id", jsonText(contact)},
                                 {"description", stdText(name)},
                                 {"debit_pence", pence},
                                 {"credit_pence", 0}});
        // The CSV leaves the unused side of a line blank where the journal holds 0.
        csvRows.append({periodEnd, expense, contact.value_or(QString()), name, journalPounds(pence), QString()});
    }
    const QString narration = QStringLiteral("Wages %1 to %2").arg(periodStart, periodEnd);
    // Added after the loop because it needs the full total; with no records it stands alone with
    // 0.
    lines.push_back(RotaJson{{"account", stdText(payable)},
                             {"contact_id", nullptr},
                             {"description", stdText(narration)},
                             {"debit_pence", 0},
                             {"credit_pence", total}});
    csvRows.append({periodEnd, payable, QString(), narration, QString(), journalPounds(total)});
    WagesJournal out;
    out.journal = RotaJson::object();
    out.journal["date"] = stdText(periodEnd);
    out.journal["narration"] = stdText(narration);
    // One currency covers the whole journal and is read from the first record, so the records
    // passed in must share it. It is null when there are none.
    out.journal["currency"] = payRecords.empty() ? RotaJson() : memberOr(payRecords.front(), "currency");
    out.journal["lines"] = std::move(lines);
    out.journal["total_pence"] = total;
    out.csv = csvtext::buildCsv({QStringLiteral("date"), QStringLiteral("account"), QStringLiteral("contact"),
                                 QStringLiteral("description"), QStringLiteral("debit"), QStringLiteral("credit")},
                                csvRows);
    return out;
}

} // namespace backend::rota
