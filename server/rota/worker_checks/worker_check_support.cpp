/*
 * Reads members out of stored records and request bodies, refuses bad input, and writes records
 * together with the values the server sets. The readers turn an unusable member into none, while
 * the body checks refuse it by name; the code after each careRefuseField call counts on that call
 * not returning. The create and change functions do their lookups and writes inside one database
 * callback and lay the written values over the record in memory, so the answer needs no second
 * read. A failed lookup leaves by a RotaRefusal with the kind's own text.
 */
#include "server/rota/worker_checks/worker_check_support.h"

#include "app/models/wire_json.h"
#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

std::optional<QString> workerCheckText(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QDate> workerCheckDate(const RotaJson &record, const char *key)
{
    const std::optional<QString> text = workerCheckText(record, key);
    if (!text)
        return std::nullopt;
    // Only the first ten characters count, so "2024-05-01T09:30:00Z" gives 1 May 2024 as written,
    // with no shift to the UK calendar.
    const QDate date = QDate::fromString(text->left(10), Qt::ISODate);
    // A well-formed but impossible day such as "2024-02-30" parses to an invalid QDate and becomes
    // none here.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

RotaJson workerCheckDateJson(const std::optional<QDate> &date)
{
    return date ? RotaJson(date->toString(Qt::ISODate).toStdString()) : RotaJson();
}

void workerCheckOneOf(const RotaJson &body, const char *key, const QStringList &allowed, bool required)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required)
            careRefuseField(key, QStringLiteral("\"%1\" is required.").arg(QLatin1String(key)));
        return;
    }
    // The type is tested first, because get<std::string>() on a number would throw a JSON type
    // error instead of the refusal naming the field. The match is exact, including case.
    if (!it->is_string() || !allowed.contains(QString::fromStdString(it->get<std::string>())))
        careRefuseField(
            key,
            QStringLiteral("\"%1\" must be one of: %2.").arg(QLatin1String(key), allowed.join(QStringLiteral(", "))));
}

std::optional<QString> workerCheckReason(const RotaJson &body, bool required, qsizetype maxLength)
{
    const auto it = body.find("reason");
    QString reason;
    if (it != body.end() && !it->is_null()) {
        if (!it->is_string())
            careRefuseField("reason", QStringLiteral("\"reason\" must be a text."));
        // Trimming comes before both checks below: a reason of spaces counts as empty, and blanks
        // at the ends do not use up the length.
        reason = QString::fromStdString(it->get<std::string>()).trimmed();
    }
    // An optional reason is held to the limit too. The size counts UTF-16 units, so an emoji
    // outside the basic plane takes two.
    if (reason.size() > maxLength)
        careRefuseField("reason", QStringLiteral("\"reason\" is longer than %1 characters.").arg(maxLength));
    if (reason.isEmpty()) {
        if (required)
            careRefuseField("reason", QStringLiteral("Give a reason."));
        return std::nullopt;
    }
    return reason;
}

std::optional<QString> workerCheckStaffName(RotaServer &server, const QString &orgUid, const QString &staffId)
{
    const std::optional<RotaJson> staff = PeopleStore(server.store().database()).staff(orgUid, staffId);
    if (!staff)
        return std::nullopt;
    // A staff row without a name still gives a value, an empty text, so callers can test the
    // optional alone to learn whether the person exists.
    return QString::fromStdString(staff->value("full_name", std::string()));
}

RotaJson workerCheckCreate(RotaServer &server, const RecordKind &kind, const StaffCaller &caller, const RotaJson &body,
                           const RotaJson &serverValues)
{
    SqlDatabase &db = server.store().database();
    RotaJson record;
    RecordStore::checkedWrite(db, [&] {
        // The staff member the body names is looked up again inside the write's transaction, so a delete
        // of them cannot come between the route's check and the write.
        if (const std::optional<QString> staffId = workerCheckText(body, "staff_id");
            staffId && kind.field(QStringLiteral("staff_id")) && !workerCheckStaffName(server, caller.orgUid, *staffId))
            careRefuseField("staff_id", QStringLiteral("No staff member \"%1\" in this organisation.").arg(*staffId));
        RecordStore store(db, kind);
        record = store.create(caller, body);
        // An empty object, or a null one, means there is nothing of the server's to write, and the
        // second write is skipped.
        if (!serverValues.empty())
            store.set(caller.orgUid, QString::fromStdString(record["id"].get<std::string>()), serverValues);
    });
    // The record was returned by create() before set() ran, so the server's values are copied in
    // to make the answer match what was written. A refusal inside the write leaves the function
    // before this point.
    for (auto it = serverValues.begin(); it != serverValues.end(); ++it)
        record[it.key()] = it.value();
    return record;
}

RotaJson workerCheckChange(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id,
                           const std::function<RotaJson(const RotaJson &record)> &change)
{
    SqlDatabase &db = server.store().database();
    RotaJson out;
    db.transaction([&] {
        RecordStore store(db, kind);
        std::optional<RotaJson> record = store.get(orgUid, id);
        if (!record)
            throw RotaRefusal(404, QString::fromUtf8(kind.notFound));
        // The callback sees the record as read in this transaction and decides from it. If it
        // throws, set() below is not reached.
        const RotaJson values = change(*record);
        store.set(orgUid, id, values);
        out = std::move(*record);
        // Only the keys the callback returned are replaced; the others keep the value that was
        // read.
        for (auto it = values.begin(); it != values.end(); ++it)
            out[it.key()] = it.value();
    });
    return out;
}

RotaJson workerCheckFind(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id)
{
    // This is a plain read outside any transaction opened here. A write that depends on the
    // record's state belongs in workerCheckChange, where the guard and the write share one.
    std::optional<RotaJson> record = RecordStore(server.store().database(), kind).get(orgUid, id);
    if (!record)
        throw RotaRefusal(404, QString::fromUtf8(kind.notFound));
    return *record;
}

QDate workerCheckTodayUk()
{
    return QDate::fromString(rotaTodayUk(), Qt::ISODate);
}

} // namespace backend::rota
