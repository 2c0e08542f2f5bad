// The sites destination (admins): the organisation's branches from the rota server as cards with their
// address, position and tags, a banner while any still has the placeholder written at sign-up, and
// the site form to add, rename and set up a site; deletes are refused by the server while anyone is
// still based there.
#pragma once

#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/staff_sites/site_card_delegate.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class QDialog;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
class SiteFormDialog;
class SiteModel;
class SitesSource;

class SitesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SitesScreen)

public:
    explicit SitesScreen(QWidget *parent = nullptr, SitesSource *source = nullptr);
    ~SitesScreen() override;

    static void registerForSites();

    QCoro::Task<void> reload();
    QCoro::Task<void> printSites();
    /// Opens the form for `site` (a new site with none); returns the dialog for tests.
    SiteFormDialog *openForm(const std::optional<SiteModel> &site);
    /// Asks (a modal question over the window), then deletes and reloads.
    void confirmDelete(const SiteModel &site);

    ScreenLoad *load() const { return m_load; }
    SiteTableModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QFrame *banner() const { return m_banner; }
    QLabel *bannerText() const { return m_bannerText; }
    QLabel *noSitesText() const { return m_noSites; }
    QPushButton *addButton() const { return m_add; }
    QAction *printAction() const { return m_print; }
    QAction *helpAction() const { return m_help; }

private:
    void showSites(const QList<SiteModel> &sites);
    QCoro::Task<void> runDelete(SiteModel site);
    void onCardClicked(const QModelIndex &index, const QPoint &pos);

    SitesSource &m_source;
    SiteTableModel *m_model;
    ScreenLoad *m_load;
    QListView *m_list;
    QFrame *m_banner;
    QLabel *m_bannerText;
    QLabel *m_noSites;
    QPushButton *m_add;
    QAction *m_help;
    QAction *m_print;
    bool m_printing = false;
};
