/*
 * Hands out the source of the frame's counts and names: the product of the installed factory, or
 * else a plain ShellStatusSource, whose counts and organisation name are none.
 */
#include "app/ui/layout/shell_status_source.h"

using namespace Qt::StringLiterals;

namespace {
ShellStatusSource::Factory &shellStatusFactorySlot()
{
    static ShellStatusSource::Factory factory;
    return factory;
}
} // namespace

void ShellStatusSource::setFactory(Factory factory)
{
    // Affects later create calls only; sources already handed out stay as they are.
    shellStatusFactorySlot() = std::move(factory);
}

std::unique_ptr<ShellStatusSource> ShellStatusSource::create()
{
    if (shellStatusFactorySlot())
        return shellStatusFactorySlot()();
    return std::make_unique<ShellStatusSource>();
}

QString ShellStatusSource::unnamedOrganisation()
{
    return u"Unnamed organisation"_s;
}

QString shellBadgeText(std::optional<int> count)
{
    if (!count || *count <= 0)
        return {};
    // 99 still gives "99", while 100 and above give "99+", so the badge never exceeds three
    // characters.
    if (*count >= 100)
        return u"99+"_s;
    return QString::number(*count);
}
