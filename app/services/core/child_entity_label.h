// The organisation's word for a client, singular and plural, held once for the process.
#pragma once

#include <QString>

#include <memory>

class TextNotifier;
struct OrganisationModel;

/// The current client words: "Client" and "Clients" until an organisation profile is adopted, and
/// again after the organisation signs out. UI thread only.
class ChildEntityLabel final
{
public:
    static ChildEntityLabel &instance();

    TextNotifier &singular() { return *m_singular; }
    TextNotifier &plural() { return *m_plural; }

    QString singularLower() const;
    QString pluralLower() const;

    /// "1 client", "0 clients", "2 clients" in the current words.
    QString counted(qint64 n) const;

    /// Takes the profile's client words: the plural first, then the singular.
    void adopt(const OrganisationModel &organisation);

    /// Back to "Client" and "Clients".
    void reset();

    ChildEntityLabel(const ChildEntityLabel &) = delete;
    ChildEntityLabel &operator=(const ChildEntityLabel &) = delete;
    ~ChildEntityLabel();

private:
    ChildEntityLabel();

    std::unique_ptr<TextNotifier> m_singular;
    std::unique_ptr<TextNotifier> m_plural;
};
