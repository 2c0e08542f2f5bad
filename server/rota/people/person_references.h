// What keeps a staff member or a client from being deleted: the records the rota server holds that
// refer to them. Each family that keeps such records adds one check to the list of its person kind in
// person_references.cpp (one line: what its records are called and how to find one); a bulk delete
// keeps every person some check finds and answers "blocked" with the names of what refers to them.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace backend::rota {

class RotaServer;
struct RecordKind;

enum class PersonKind { Staff, Client };

/// One kind of record that may refer to a person.
struct PersonReferenceCheck
{
    const char *what = nullptr; ///< how the refusal names these records ("compliance records")
    /// Whether any record of the organisation refers to the person.
    std::function<bool(RotaServer &server, const QString &orgUid, const QString &personId)> refers;
};

/// A check over a record-store kind: some record of the organisation has `field` equal to the person's id.
/// `field` must be a filtered-or-not Text field of `kind`.
PersonReferenceCheck recordFieldCheck(const char *what, const RecordKind &kind, const char *field);
/// A check over a record-store kind whose `field` is a list of ids: some record lists the person.
PersonReferenceCheck recordListCheck(const char *what, const RecordKind &kind, const char *field);

/// The checks of one person kind, in the order a refusal names them.
const std::vector<PersonReferenceCheck> &personReferenceChecks(PersonKind kind);

/// The names of what refers to the person, joined ("rota shifts and compliance records"), or none.
std::optional<QString> personReferencedBy(RotaServer &server, PersonKind kind, const QString &orgUid,
                                          const QString &personId);

/// The "error" of a blocked bulk-delete item, naming what refers to the person.
QString personBlockedError(const QString &referencedBy);

} // namespace backend::rota
