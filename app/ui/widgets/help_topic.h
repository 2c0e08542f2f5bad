// A screen's help: a title and headed sections, written with the placeholders {client}, {Clients},
// {worker}, ... that AppHelp replaces with the organisation's own words when the help is shown.
#pragma once

#include <QList>
#include <QString>

struct HelpSection
{
    QString heading;
    QString body; ///< line breaks separate paragraphs

    bool operator==(const HelpSection &) const = default;
};

struct HelpTopic
{
    QString title;
    QList<HelpSection> sections;

    bool operator==(const HelpTopic &) const = default;
};
