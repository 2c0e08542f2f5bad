// The warnings that name two texts keep them in one: each reads as the sentence of its two texts, also past
// the bounds of what the short form holds (a number or a name longer than 65,535), where it is worded at once.
#include "app/services/workbook_import/import_warnings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

struct TwoTextCase
{
    const char *what;
    ImportWarningKind kind;
    QString a, b;
};

TEST(ImportWarningsTwoTexts, EachReadsAsTheSentenceOfBothTexts)
{
    const QString longName(70'000, u'x');
    const QList<TwoTextCase> cases{
        {"user name with a number", ImportWarningKind::usernameChanged, u"jo"_s, u"jo2"_s},
        {"user name with a number past 65,535", ImportWarningKind::usernameChanged, u"jo"_s, u"jo70000"_s},
        {"user name with a leading zero", ImportWarningKind::usernameChanged, u"jo"_s, u"jo07"_s},
        {"user name not after the typed one", ImportWarningKind::usernameChanged, u"jo"_s, u"ann3"_s},
        {"groups", ImportWarningKind::groupsUnscheduled, u"Ann Lee"_s, u"Nights; Kitchen"_s},
        {"groups of a very long name", ImportWarningKind::groupsUnscheduled, longName, u"Nights"_s},
        {"groups with an empty name", ImportWarningKind::groupsUnscheduled, QString(), u"Nights"_s},
        {"holidays", ImportWarningKind::holidaysNotDates, QString(), u"2026-01-01; soon"_s},
        {"a one-text kind given a second", ImportWarningKind::hoursNotNumber, u"lots"_s, u"extra"_s},
    };
    for (const TwoTextCase &c : cases) {
        ImportWarnings w;
        w.add(7, c.kind, ImportWarningField::none, c.a, c.b);
        ASSERT_EQ(w.size(), 1) << c.what;
        EXPECT_EQ(w.at(0), importWarningText(7, c.kind, ImportWarningField::none, c.a, c.b)) << c.what;
    }
    ImportWarnings w;
    w.add(4, ImportWarningKind::usernameChanged, ImportWarningField::none, u"jo"_s, u"jo12"_s);
    w.add(5, ImportWarningKind::groupsUnscheduled, ImportWarningField::none, u"Ann"_s, u"General; Nights"_s);
    EXPECT_EQ(w.at(0), u"Row 4: username 'jo' already used — changed to 'jo12'"_s);
    EXPECT_EQ(w.at(1),
              u"Row 5 ('Ann'): these Groups are not categories this app schedules by and will not be used for Group "
              u"matching: Nights."_s);
}

TEST(ImportWarningsTwoTexts, AWarningIsThirtyTwoBytes)
{
    // Hundreds of thousands are held for a large sheet.
    EXPECT_LE(sizeof(ImportWarning), 32u);
}

} // namespace TAVRIN_UNIT
} // namespace
