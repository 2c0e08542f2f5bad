/*
 * Shows a field for the provider ID above an area that holds one of four pages: nothing, a
 * spinner, a load failure or an answer. showPending() and showFailed() only switch the page, while
 * showRegistration() takes down the rows of the last answer and builds new ones. The location list
 * and its model are made once and lent to the answer page whenever there are locations, so
 * clearDetails() has to take the list back before the other rows are deleted.
 */
#include "app/ui/screens/admin/profile/cqc_registration_section.h"

#include "app/services/core/date_text.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/regulator_scope_notice.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {

// The values are page indexes in m_area, so their order must match the order in which the
// constructor adds the pages.
enum CqcPage { cqcNothing, cqcPending, cqcFailed, cqcAnswered };

// Plain text is set because QLabel otherwise detects rich text by itself; markup in a received
// name or message then shows as characters. An empty role leaves the property unset.
QLabel *cqcLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// Joins only the parts that are present, so no separator is left dangling: a status of
// "Registered" with neither postcode nor report gives just "Registered", and a location with none
// of the three gives an empty line.
QString cqcLocationLine(const CqcLocationSummary &l)
{
    QStringList parts;
    if (l.postalCode)
        parts << *l.postalCode;
    if (l.registrationStatus)
        parts << *l.registrationStatus;
    if (l.latestReportDate)
        parts << u"Last report "_s + *l.latestReportDate;
    return parts.join(u" · "_s);
}

} // namespace

CqcRegistrationSection::CqcRegistrationSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"cqcRegistrationSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *heading = cqcLabel(u"CQC Registration"_s, u"heading"_s, this);
    heading->setObjectName(u"cqcHeading"_s);
    column->addWidget(heading);

    m_providerId = new QLineEdit(this);
    m_providerId->setPlaceholderText(u"1-101681210"_s);
    m_providerId->setMaxLength(100);
    column->addWidget(new FormField(m_providerId,
                                    {.label = u"CQC provider ID"_s,
                                     .name = u"cqcProviderId"_s,
                                     .help = u"From your CQC provider record. Leave blank if you have none."_s},
                                    this));

    m_area = new QStackedWidget(this);
    m_area->setObjectName(u"cqcRegistrationArea"_s);
    m_area->addWidget(new QWidget(m_area)); // nothing
    auto *pending = new QWidget(m_area);
    auto *pendingRow = new QHBoxLayout(pending);
    pendingRow->addStretch();
    auto *spinner = new BusySpinner(pending, 24);
    spinner->setObjectName(u"cqcPending"_s);
    pendingRow->addWidget(spinner);
    pendingRow->addStretch();
    m_area->addWidget(pending);
    auto *failed = new QWidget(m_area);
    auto *failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->addWidget(new ShellIconLabel(u"cloud_off"_s, &ShellColors::outlineStrong, 18, failed), 0, Qt::AlignTop);
    QLabel *failedText = cqcLabel(u"Could not load your CQC registration just now."_s, u"subdued"_s, failed);
    failedText->setObjectName(u"cqcFailed"_s);
    failedRow->addWidget(failedText, 1);
    m_area->addWidget(failed);

    auto *answered = new QWidget(m_area);
    auto *answeredColumn = new QVBoxLayout(answered);
    answeredColumn->setContentsMargins(0, 0, 0, 0);
    answeredColumn->setSpacing(6);
    m_details = new QWidget(answered);
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    m_detailsLayout->setSpacing(6);
    answeredColumn->addWidget(m_details);
    m_area->addWidget(answered);
    column->addWidget(m_area);

    // The id is the row's position in the list, assigned in showRegistration(). A location without
    // a name still gets a readable tile, and the two extra roles carry the tile's second line and
    // its rating, which is empty when there is none.
    m_locationModel = new RecordTableModel<CqcLocationRow>(
        [](const CqcLocationRow &r) { return r.id; },
        {{u"Location"_s,
          [](const CqcLocationRow &r) { return QVariant(r.location.name.value_or(u"Unnamed location"_s)); }}},
        this);
    m_locationModel->setRoleData(TileRoles::subtitle,
                                 [](const CqcLocationRow &r) { return QVariant(cqcLocationLine(r.location)); });
    m_locationModel->setRoleData(TileRoles::trailing, [](const CqcLocationRow &r) {
        return QVariant(r.location.overallRating.value_or(QString()));
    });
    // Starts out hidden as a child of the section, not of the answer page; showRegistration()
    // moves it there when an answer has locations.
    m_locations = teamscreens::makeTileList(u"cqcLocations"_s, this);
    m_locations->setModel(m_locationModel);
    m_locations->setItemDelegate(new TileRowDelegate(m_locations));
    // Without a scroll bar the list has to be as tall as its rows: AdjustToContents puts their
    // height into the size hint, and the Fixed vertical policy holds the list to it.
    m_locations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_locations->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_locations->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_locations->hide();
    m_area->setCurrentIndex(cqcNothing);
}

CqcRegistrationSection::~CqcRegistrationSection() = default;

void CqcRegistrationSection::showPending()
{
    m_area->setCurrentIndex(cqcPending);
}

void CqcRegistrationSection::showFailed()
{
    m_area->setCurrentIndex(cqcFailed);
}

void CqcRegistrationSection::setCompact(bool compact)
{
    m_compact = compact;
}

QString CqcRegistrationSection::asAtText(const QDateTime &fetchedAt)
{
    // Converted to UK time first. The QDateTime built from the bare date and time carries no zone
    // of its own, so the UK clock reading is what gets formatted, whatever zone the device is set
    // to.
    const UkWallClock wall = ukWallClockOf(fetchedAt);
    return u"As at "_s + DateText::format(QDateTime(wall.date(), wall.time()), DateText::DateTimeCommaPadded);
}

// Empties the answer page but keeps the location list, which is reused for the next answer. The
// list is hidden and handed back to the section before the loop runs.
void CqcRegistrationSection::clearDetails()
{
    m_locations->hide();
    m_locations->setParent(this);
    // takeAt() gives up the layout item, and deleting that does not delete its widget, so both are
    // freed here. deleteLater() waits for the event loop, so the old rows still exist for a moment
    // beside new ones with the same object names.
    while (QLayoutItem *item = m_detailsLayout->takeAt(0)) {
        // Deleting m_locations would leave the member dangling for the next answer.
        if (QWidget *w = item->widget(); w && w != m_locations)
            w->deleteLater();
        delete item;
    }
}

// Appends to the page, so the order of calls is the order on screen. The parts take the name as a
// prefix: "cqcStaleNotice" gives "cqcStaleNoticeIcon" and "cqcStaleNoticeText".
void CqcRegistrationSection::addNotice(const QString &text, const QString &icon, const QString &name)
{
    auto *row = new QWidget(m_details);
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *glyph = new ShellIconLabel(icon, &ShellColors::outlineStrong, 18, row);
    glyph->setObjectName(name + u"Icon"_s);
    line->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *label = cqcLabel(text, u"subdued"_s, row);
    label->setObjectName(name + u"Text"_s);
    line->addWidget(label, 1);
    m_detailsLayout->addWidget(row);
}

void CqcRegistrationSection::addRow(const QString &title, const QString &value, const QString &name)
{
    auto *row = new QWidget(m_details);
    row->setObjectName(name);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(cqcLabel(title, u"semibold"_s, row));
    QLabel *v = cqcLabel(value, QString(), row);
    v->setObjectName(name + u"Value"_s);
    lines->addWidget(v);
    m_detailsLayout->addWidget(row);
}

// Rebuilds the whole answer on each call, from top to bottom. Nothing of the previous answer is
// kept, so a value missing from the new one disappears.
void CqcRegistrationSection::showRegistration(const std::optional<CqcRegistration> &registration)
{
    clearDetails();
    // The old rows are already gone here, so no earlier provider's details remain behind the empty
    // page.
    if (!registration) {
        m_area->setCurrentIndex(cqcNothing);
        return;
    }
    const CqcRegistration &r = *registration;
    auto *scope = new RegulatorScopeNotice(r.regulatorScopeNotice, {}, m_details);
    m_detailsLayout->addWidget(scope);
    // Provider rows and locations are shown only for these two statuses; any other status gets a
    // single notice in their place.
    const bool detailed = r.status == CqcRegistrationStatus::available || r.status == CqcRegistrationStatus::stale;
    if (!detailed) {
        // A provider that is not set up gets the information icon; the remaining statuses are
        // shown as a failed connection.
        addNotice(r.message.value_or(u"No CQC registration details are available."_s),
                  r.status == CqcRegistrationStatus::notConfigured ? u"info_outline"_s : u"cloud_off"_s,
                  u"cqcStatusNotice"_s);
    } else {
        // A stale answer still shows its details, with this warning placed above them.
        if (r.status == CqcRegistrationStatus::stale)
            addNotice(r.message.value_or(u"The CQC's public register could not be reached, so this is the last answer "
                                         "we received and may no longer be accurate."_s),
                      u"warning"_s, u"cqcStaleNotice"_s);
        if (r.providerName)
            addRow(u"Provider"_s, *r.providerName, u"cqcProvider"_s);
        if (r.registrationStatus)
            addRow(u"Registration status"_s, *r.registrationStatus, u"cqcRegistrationStatus"_s);
        if (r.registrationDate)
            addRow(u"Registered since"_s, *r.registrationDate, u"cqcRegisteredSince"_s);
        if (!r.locations.isEmpty()) {
            QLabel *heading = cqcLabel(u"Locations"_s, u"bold"_s, m_details);
            heading->setObjectName(u"cqcLocationsHeading"_s);
            m_detailsLayout->addWidget(heading);
            // The count only decides whether the notice appears; the loop below adds each location
            // it was given.
            if (r.locations.size() >= locationsNoticeFrom)
                addNotice(u"Showing the first 10 locations. The full list is on the CQC's own site."_s,
                          u"info_outline"_s, u"cqcLocationsNotice"_s);
            QList<CqcLocationRow> rows;
            // The size is taken before the append, so the ids run "0", "1", "2" and stay distinct
            // even when two locations share a name.
            for (const CqcLocationSummary &l : r.locations)
                rows.append(CqcLocationRow{QString::number(rows.size()), l});
            m_locationModel->setRecords(rows);
            m_locations->setParent(m_details);
            m_detailsLayout->addWidget(m_locations);
            // clearDetails() hid the list, and changing a widget's parent hides it too, so it has
            // to be shown explicitly.
            m_locations->show();
        }
        if (r.fetchedAt) {
            QLabel *asAt = cqcLabel(asAtText(*r.fetchedAt), u"subdued"_s, m_details);
            asAt->setObjectName(u"cqcAsAt"_s);
            m_detailsLayout->addWidget(asAt);
        }
    }
    // The two closing notices are outside the branches above, so they also appear when there are
    // no details; an empty text leaves its notice out.
    if (!r.cqcSourceNotice.isEmpty())
        addNotice(r.cqcSourceNotice, u"public"_s, u"cqcSourceNotice"_s);
    if (!r.notCqcAccreditedNotice.isEmpty())
        addNotice(r.notCqcAccreditedNotice, u"gavel"_s, u"cqcNotAccreditedNotice"_s);
    // Switched last, once the rows are complete.
    m_area->setCurrentIndex(cqcAnswered);
}
