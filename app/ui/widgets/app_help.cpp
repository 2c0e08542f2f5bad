/*
 * Fills the organisation's own words into help texts and opens the result in a dialog. open passes
 * the topic through resolve, which runs substitute over the title and each section; substitute
 * finds names in braces and asks helpWordFor for their replacement.
 */
#include "app/ui/widgets/app_help.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/widgets/help_dialog.h"

#include <QRegularExpression>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// A placeholder: letters, digits or underscores between braces, case-sensitive.
const QRegularExpression &helpPlaceholder()
{
    // Built on the first call and shared afterwards, so the pattern is compiled once.
    static const QRegularExpression re(u"\\{(\\w+)\\}"_s);
    return re;
}

/// The word for one placeholder name, or none when the name is not one of ours.
std::optional<QString> helpWordFor(QStringView name)
{
    ChildEntityLabel &clients = ChildEntityLabel::instance();
    SectorVocabulary &workers = SectorVocabulary::instance();
    if (name == u"client")
        return clients.singular().value().toLower();
    if (name == u"clients")
        return clients.plural().value().toLower();
    if (name == u"Client")
        return clients.singular().value();
    if (name == u"Clients")
        return clients.plural().value();
    if (name == u"worker")
        return workers.worker().value().toLower();
    if (name == u"workers")
        return workers.workerPlural().value().toLower();
    if (name == u"Worker")
        return workers.worker().value();
    if (name == u"Workers")
        return workers.workerPlural().value();
    return std::nullopt;
}

} // namespace

QString AppHelp::substitute(const QString &text)
{
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = helpPlaceholder().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<QString> word = helpWordFor(match.capturedView(1));
        // An unknown name is skipped without moving `last`, so its text is copied unchanged with
        // the next stretch. If the client word is "resident", "Ask {client} or {foo}." gives "Ask
        // resident" with `last` at 12, and the tail " or {foo}." is then appended as it stands.
        if (!word)
            continue;
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += *word;
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

HelpTopic AppHelp::resolve(const HelpTopic &topic)
{
    HelpTopic out;
    out.title = substitute(topic.title);
    out.sections.reserve(topic.sections.size());
    for (const HelpSection &section : topic.sections)
        out.sections.append(HelpSection{substitute(section.heading), substitute(section.body)});
    return out;
}

HelpDialog *AppHelp::open(QWidget *context, const HelpTopic &topic)
{
    // Without a context there is no window to attach to, so nothing opens and the caller gets
    // null.
    if (!context)
        return nullptr;
    return new HelpDialog(resolve(topic), context->window());
}
