/*
 * Supplies the fixed tables of sites, staff, clients and street names that the seeding steps read.
 * Each table is a function-local static, built on the first call and then handed out by const
 * reference, so callers share one copy and no set-up call is needed. The tables are tied together
 * by position: a client names its site by an index into the site list, so the order of the rows is
 * part of the data.
 */
#include "tools/demo_org/demo_org_data.h"

using namespace Qt::StringLiterals;

namespace demoorg {

// Row order and names both matter to the clients and sites step. Row 0 lends its name to the
// default site, and rows 1 and 2 are created as new sites, with row 2 also given a radius and a
// sector. That step also matches a client's location text against these names. If the second name
// were changed only here, the extra clients placed there would match nothing, keep index 0 and not
// be moved to their branch.
const QList<DemoSite> &demoSites()
{
    // Latitude comes before longitude, in decimal degrees, and the longitudes are negative because
    // the sites lie west of Greenwich. Some extra clients are placed by a small offset from their
    // site: number 6 in that list, at the second site, gets 53.7893 + 0.012 = 53.8013 and -2.2405
    // - 0.012 = -2.2525.
    static const QList<DemoSite> sites = {
        {u"Ribble Court"_s, u"14 Ribble Court, Preston PR1 8QT"_s, 53.757, -2.7031},
        {u"Pendle View"_s, u"3 Pendle View, Burnley BB11 2HW"_s, 53.7893, -2.2405},
        {u"Wyre House"_s, u"27 Wyre Road, Fleetwood FY7 6JF"_s, 53.9236, -3.013},
    };
    // The list lives until the program ends, so a caller may keep a reference to a row across a
    // co_await.
    return sites;
}

// Sixty people, grouped by role: positions 0 to 29 are care assistants, 30 to 39 seniors, 40 to 45
// team leaders, 46 to 50 nurses, 51 to 54 support workers and 55 to 57 night carers, then one
// coordinator and one manager. A row added in the middle shifts the position of everyone after it.
const QList<DemoPerson> &demoStaff()
{
    // The role is plain text repeated on each row, so a different spelling would make a different
    // role.
    static const QList<DemoPerson> staff = {
        {u"Amelia"_s, u"Ashworth"_s, u"Care Assistant"_s},
        {u"Oliver"_s, u"Barlow"_s, u"Care Assistant"_s},
        {u"Isla"_s, u"Crompton"_s, u"Care Assistant"_s},
        {u"Harry"_s, u"Dawson"_s, u"Care Assistant"_s},
        {u"Ava"_s, u"Entwistle"_s, u"Care Assistant"_s},
        {u"Jack"_s, u"Fairhurst"_s, u"Care Assistant"_s},
        {u"Mia"_s, u"Greenhalgh"_s, u"Care Assistant"_s},
        {u"George"_s, u"Haworth"_s, u"Care Assistant"_s},
        {u"Ella"_s, u"Ingham"_s, u"Care Assistant"_s},
        {u"Noah"_s, u"Jolley"_s, u"Care Assistant"_s},
        {u"Grace"_s, u"Kershaw"_s, u"Care Assistant"_s},
        {u"Leo"_s, u"Lomax"_s, u"Care Assistant"_s},
        {u"Freya"_s, u"Marsden"_s, u"Care Assistant"_s},
        {u"Arthur"_s, u"Nuttall"_s, u"Care Assistant"_s},
        {u"Sophie"_s, u"Ormerod"_s, u"Care Assistant"_s},
        {u"Oscar"_s, u"Pilkington"_s, u"Care Assistant"_s},
        {u"Lily"_s, u"Quayle"_s, u"Care Assistant"_s},
        {u"Charlie"_s, u"Rothwell"_s, u"Care Assistant"_s},
        {u"Evie"_s, u"Schofield"_s, u"Care Assistant"_s},
        {u"Alfie"_s, u"Tattersall"_s, u"Care Assistant"_s},
        {u"Poppy"_s, u"Unsworth"_s, u"Care Assistant"_s},
        {u"Thomas"_s, u"Whittaker"_s, u"Care Assistant"_s},
        {u"Ruby"_s, u"Yates"_s, u"Care Assistant"_s},
        {u"Jacob"_s, u"Ainsworth"_s, u"Care Assistant"_s},
        {u"Daisy"_s, u"Birtwistle"_s, u"Care Assistant"_s},
        {u"Joshua"_s, u"Clegg"_s, u"Care Assistant"_s},
        {u"Chloe"_s, u"Duckworth"_s, u"Care Assistant"_s},
        {u"William"_s, u"Eccles"_s, u"Care Assistant"_s},
        {u"Phoebe"_s, u"Fletcher"_s, u"Care Assistant"_s},
        {u"James"_s, u"Grimshaw"_s, u"Care Assistant"_s},
        {u"Megan"_s, u"Holt"_s, u"Senior Care Assistant"_s},
        {u"Samuel"_s, u"Isherwood"_s, u"Senior Care Assistant"_s},
        {u"Holly"_s, u"Jagger"_s, u"Senior Care Assistant"_s},
        {u"Daniel"_s, u"Kenyon"_s, u"Senior Care Assistant"_s},
        {u"Erin"_s, u"Leigh"_s, u"Senior Care Assistant"_s},
        {u"Joseph"_s, u"Mather"_s, u"Senior Care Assistant"_s},
        {u"Lucy"_s, u"Nield"_s, u"Senior Care Assistant"_s},
        {u"Ethan"_s, u"Openshaw"_s, u"Senior Care Assistant"_s},
        {u"Niamh"_s, u"Pickup"_s, u"Senior Care Assistant"_s},
        {u"Ryan"_s, u"Riley"_s, u"Senior Care Assistant"_s},
        {u"Zara"_s, u"Sutcliffe"_s, u"Team Leader"_s},
        {u"Mohammed"_s, u"Thwaite"_s, u"Team Leader"_s},
        {u"Priya"_s, u"Walmsley"_s, u"Team Leader"_s},
        {u"Kwame"_s, u"Okafor"_s, u"Team Leader"_s},
        {u"Aisha"_s, u"Patel"_s, u"Team Leader"_s},
        {u"Tomasz"_s, u"Mensah"_s, u"Team Leader"_s},
        {u"Agnieszka"_s, u"Begum"_s, u"Registered Nurse"_s},
        {u"Chidi"_s, u"Nowak"_s, u"Registered Nurse"_s},
        {u"Siobhan"_s, u"Kowalska"_s, u"Registered Nurse"_s},
        {u"Rhys"_s, u"Eze"_s, u"Registered Nurse"_s},
        {u"Bethan"_s, u"Byrne"_s, u"Registered Nurse"_s},
        {u"Callum"_s, u"Pritchard"_s, u"Support Worker"_s},
        {u"Morag"_s, u"Hughes"_s, u"Support Worker"_s},
        {u"Declan"_s, u"MacLeod"_s, u"Support Worker"_s},
        {u"Fatima"_s, u"Donnelly"_s, u"Support Worker"_s},
        {u"Hassan"_s, u"Khan"_s, u"Night Carer"_s},
        {u"Imogen"_s, u"Ali"_s, u"Night Carer"_s},
        {u"Kieran"_s, u"Fenwick"_s, u"Night Carer"_s},
        {u"Leah"_s, u"Gallagher"_s, u"Care Coordinator"_s},
        {u"Owen"_s, u"Hargreaves"_s, u"Registered Manager"_s},
    };
    return staff;
}

// Five clients for each site, in site order: positions 0 to 4 belong to site 0, 5 to 9 to site 1
// and 10 to 14 to site 2. A site index must stay below the length of demoSites().
const QList<DemoClient> &demoClients()
{
    // The three numbers are the site index, then the morning and afternoon staff. The first row's
    // 0, 2, 1 means the first site, two staff in the morning and one in the afternoon. Every row
    // asks for at least one in each half, 20 mornings and 18 afternoons in total.
    static const QList<DemoClient> clients = {
        {u"Margaret Holroyd"_s, u"22 Larkhill Lane, Preston PR2 6XB"_s, 0, 2, 1},
        {u"Dennis Fairclough"_s, u"8 Millbrook Close, Preston PR1 4NS"_s, 0, 1, 1},
        {u"Joan Whitworth"_s, u"51 Cottam Way, Preston PR4 0LU"_s, 0, 2, 2},
        {u"Albert Sharples"_s, u"Flat 3, 9 Fishergate Walk, Preston PR1 2UY"_s, 0, 1, 1},
        {u"Eileen Cartwright"_s, u"115 Garstang Terrace, Preston PR3 1EQ"_s, 0, 1, 1},
        {u"Ronald Heap"_s, u"4 Brunshaw Avenue, Burnley BB10 4LR"_s, 1, 2, 1},
        {u"Doreen Lund"_s, u"37 Colne Street, Burnley BB12 0DH"_s, 1, 1, 1},
        {u"Kenneth Greaves"_s, u"12 Towneley Gardens, Burnley BB11 3PB"_s, 1, 1, 1},
        {u"Patricia Haslam"_s, u"60 Padiham Road, Burnley BB12 6TJ"_s, 1, 2, 2},
        {u"Barry Spencer"_s, u"2 Hurstwood Mews, Burnley BB10 3LF"_s, 1, 1, 1},
        {u"Sheila Bamber"_s, u"18 Chatsworth Drive, Fleetwood FY7 8QN"_s, 2, 1, 1},
        {u"Norman Ogden"_s, u"44 Lord Street, Fleetwood FY7 6DS"_s, 2, 2, 1},
        {u"Hilda Rigby"_s, u"7 Broadwater Crescent, Fleetwood FY7 7AP"_s, 2, 1, 1},
        {u"Frank Parkinson"_s, u"29 Poulton Road, Fleetwood FY7 7JU"_s, 2, 1, 2},
        {u"Valerie Moss"_s, u"Flat 1, 3 Marine Parade, Fleetwood FY7 6BZ"_s, 2, 1, 1},
    };
    return clients;
}

// Street names only, with no house number, town or postcode. There are twelve for sixty staff, so
// an index taken from a staff position has to wrap: 14 % 12 = 2 picks the third name.
const QStringList &demoStreets()
{
    static const QStringList streets = {
        u"Moorside Road"_s,    u"Cedar Grove"_s,  u"Hawthorn Close"_s, u"Canal Street"_s,
        u"Victoria Terrace"_s, u"Beech Avenue"_s, u"Mill Lane"_s,      u"Church Walk"_s,
        u"Holly Bank"_s,       u"Station Road"_s, u"Primrose Hill"_s,  u"Clough Lane"_s,
    };
    return streets;
}

} // namespace demoorg
