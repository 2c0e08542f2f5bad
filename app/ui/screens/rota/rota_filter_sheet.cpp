/*
 * Builds the filter dialog and keeps its drop-downs in step with the filters in the rota screen's
 * state, which is where a choice is stored. A change in a box is written to that state; a change
 * of site, and Clear, then call fill(), which rebuilds the lists from it. While fill() runs,
 * m_filling keeps the boxes' own signals from writing back. Apply only closes the dialog, since
 * the choices are already stored by then.
 */
#include "app/ui/screens/rota/rota_filter_sheet.h"

#include "app/services/core/rota/rota_filters.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/dialog_await.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

RotaFilterSheet::RotaFilterSheet(RotaScreen *screen) : QDialog(screen), m_screen(screen)
{
    setObjectName(u"rotaFilterSheet"_s);
    setWindowTitle(u"Filter Rota"_s);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = new QLabel(u"Filter Rota"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    column->addWidget(title);
    const auto box = [this, column](const QString &caption, const QString &name) {
        column->addWidget(new QLabel(caption, this));
        auto *combo = new QComboBox(this);
        combo->setObjectName(name);
        column->addWidget(combo);
        return combo;
    };
    m_staff = box(u"Staff"_s, u"rotaFilterStaff"_s);
    m_client = box(u"Client/Service"_s, u"rotaFilterClient"_s);
    // With fewer than two sites there is nothing to choose between, so m_site stays null and every
    // later use of it is behind a check.
    if (m_screen->state().sites.size() > 1) {
        m_site = box(u"Site"_s, u"rotaFilterSite"_s);
        if (m_screen->state().clientBranchIds.isEmpty()) {
            m_note = new QLabel(this);
            m_note->setObjectName(u"rotaFilterSiteNote"_s);
            m_note->setWordWrap(true);
            m_note->setProperty("role", u"subdued"_s);
            m_note->setText(m_screen->state().branchLoadFailed
                                ? u"Site information could not be loaded, so this filter will not narrow the list. "
                                  u"Close this sheet and use Retry on the banner above."_s
                                : u"Ostrail is not reporting which Site each client belongs to yet, so this filter "
                                  u"will not narrow the list."_s);
            column->addWidget(m_note);
        }
    }
    auto *buttons = new QHBoxLayout();
    auto *clear = new QPushButton(u"Clear"_s, this);
    clear->setObjectName(u"rotaFilterClear"_s);
    auto *apply = new QPushButton(u"Apply"_s, this);
    apply->setObjectName(u"rotaFilterApply"_s);
    apply->setProperty("variant", u"filled"_s);
    buttons->addWidget(clear);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    // Clear empties the stored filters at once and leaves the sheet open. Closing it afterwards by
    // any route does not bring the old choices back.
    connect(clear, &QPushButton::clicked, this, [this] {
        RotaScreenState &s = m_screen->mutableState();
        s.staffFilter.reset();
        s.clientFilter.reset();
        s.siteFilter.reset();
        fill();
    });
    // The "Any" item carries an empty string and a box without a current item gives an invalid
    // QVariant; both become "no filter".
    const auto chosen = [](QComboBox *combo) -> std::optional<QString> {
        const QVariant v = combo->currentData();
        return v.isValid() && !v.toString().isEmpty() ? std::optional(v.toString()) : std::nullopt;
    };
    // Clearing a box and adding its first item both move the current index. Without the m_filling
    // check those signals would reset the stored filter before fill() had read it back.
    connect(m_staff, &QComboBox::currentIndexChanged, this, [this, chosen] {
        if (!m_filling)
            m_screen->mutableState().staffFilter = chosen(m_staff);
    });
    connect(m_client, &QComboBox::currentIndexChanged, this, [this, chosen] {
        if (!m_filling)
            m_screen->mutableState().clientFilter = chosen(m_client);
    });
    if (m_site)
        connect(m_site, &QComboBox::currentIndexChanged, this, [this, chosen] {
            if (m_filling)
                return;
            RotaScreenState &s = m_screen->mutableState();
            s.siteFilter = chosen(m_site);
            if (s.siteFilter) {
                // Choices the site no longer offers are dropped.
                const auto clients =
                    RotaFilters::clientsForFilter(s.clients, s.siteFilter, [this](const ServiceUserModel &c) {
                        return m_screen->branchForClient(c);
                    });
                // A client filter left behind would go on narrowing the rota while its box showed
                // "Any". Going back to "Any" site skips this step, as the wider lists drop nobody.
                if (s.clientFilter && std::none_of(clients.cbegin(), clients.cend(), [&s](const ServiceUserModel &c) {
                        return c.id() == *s.clientFilter;
                    }))
                    s.clientFilter.reset();
                const auto staff = RotaFilters::staffForFilter(
                    s.staff, s.siteFilter, [this](const EmployeeModel &e) { return m_screen->branchForStaff(e); });
                if (s.staffFilter && std::none_of(staff.cbegin(), staff.cend(), [&s](const EmployeeModel &e) {
                        return e.id() == *s.staffFilter;
                    }))
                    s.staffFilter.reset();
            }
            // This also rebuilds the site box from inside its own signal; the nested signals
            // return early because m_filling is set.
            fill();
        });
    // Runs after the boxes exist and shows the filters already in force when the sheet opens.
    fill();
}

void RotaFilterSheet::fill()
{
    m_filling = true;
    const RotaScreenState &s = m_screen->state();
    const auto select = [](QComboBox *combo, const std::optional<QString> &value) {
        // No filter selects row 0, "Any". An id that is not in the list gives -1 from findData and
        // is shown as "Any" too, but the stored filter is left as it is.
        const int i = value ? combo->findData(*value) : 0;
        combo->setCurrentIndex(i < 0 ? 0 : i);
    };
    m_staff->clear();
    m_staff->addItem(u"Any"_s, QString());
    for (const EmployeeModel &e : RotaFilters::staffForFilter(
             s.staff, s.siteFilter, [this](const EmployeeModel &x) { return m_screen->branchForStaff(x); }))
        m_staff->addItem(e.name(), e.id());
    select(m_staff, s.staffFilter);
    m_client->clear();
    m_client->addItem(u"Any"_s, QString());
    for (const ServiceUserModel &c : RotaFilters::clientsForFilter(
             s.clients, s.siteFilter, [this](const ServiceUserModel &x) { return m_screen->branchForClient(x); }))
        m_client->addItem(c.name(), c.id());
    select(m_client, s.clientFilter);
    if (m_site) {
        m_site->clear();
        m_site->addItem(u"Any"_s, QString());
        for (const SiteModel &site : s.sites)
            m_site->addItem(site.name(), site.id());
        select(m_site, s.siteFilter);
    }
    m_filling = false;
}

QCoro::Task<void> RotaFilterSheet::run()
{
    co_await DialogAwait::openAndAwait(this);
}
