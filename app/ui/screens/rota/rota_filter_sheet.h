// "Filter Rota": the staff, client and site drop-downs of the rota planner. Each choice is written into the
// screen's filters at once; choosing a site drops a staff or client choice that the site no longer offers.
#pragma once

#include <QDialog>

namespace QCoro {
template<typename T>
class Task;
}
class QComboBox;
class QLabel;
class RotaScreen;

class RotaFilterSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaFilterSheet)

public:
    explicit RotaFilterSheet(RotaScreen *screen);

    /// Opens the sheet and returns once it has closed (however it closed); the sheet is deleted then.
    QCoro::Task<void> run();

    QComboBox *staffBox() const { return m_staff; }
    QComboBox *clientBox() const { return m_client; }
    /// Null when there is at most one site.
    QComboBox *siteBox() const { return m_site; }
    QLabel *siteNote() const { return m_note; }

private:
    void fill();

    RotaScreen *m_screen;
    QComboBox *m_staff;
    QComboBox *m_client;
    QComboBox *m_site = nullptr;
    QLabel *m_note = nullptr;
    bool m_filling = false;
};
