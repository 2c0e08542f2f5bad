/*
 * Keeps the client words in two notifiers owned by one process-wide object. An adopted profile
 * replaces both words, sign-out restores the defaults, and the lower-case and counted forms are
 * worked out from the current values on each call.
 */
#include "app/services/core/child_entity_label.h"

#include "app/models/organisation/organisation_model.h"
#include "app/services/core/org_signals.h"
#include "app/services/core/text_notifier.h"

using namespace Qt::StringLiterals;

ChildEntityLabel &ChildEntityLabel::instance()
{
    static ChildEntityLabel label;
    return label;
}

ChildEntityLabel::ChildEntityLabel()
    : m_singular(std::make_unique<TextNotifier>(u"Client"_s))
    , m_plural(std::make_unique<TextNotifier>(u"Clients"_s))
{
    // The notifier serves as the connection's context object, so the connection ends when it is
    // destroyed along with this object.
    QObject::connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, m_singular.get(),
                     [this] { reset(); });
}

// Defined here because unique_ptr needs the complete TextNotifier type to delete it, and the
// header just declares it.
ChildEntityLabel::~ChildEntityLabel() = default;

QString ChildEntityLabel::singularLower() const
{
    return m_singular->value().toLower();
}

QString ChildEntityLabel::pluralLower() const
{
    return m_plural->value().toLower();
}

QString ChildEntityLabel::counted(qint64 n) const
{
    return QString::number(n) + u' ' + (n == 1 ? singularLower() : pluralLower());
}

void ChildEntityLabel::adopt(const OrganisationModel &organisation)
{
    m_plural->setValue(organisation.childEntityLabel);
    m_singular->setValue(organisation.childEntityLabelSingular);
}

void ChildEntityLabel::reset()
{
    m_plural->setValue(u"Clients"_s);
    m_singular->setValue(u"Client"_s);
}
