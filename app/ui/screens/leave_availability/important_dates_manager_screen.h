// One client's important dates on a page of their own (pushed over the important dates destination on
// narrow windows): the dates by start day as cards, "Add Date" for a day or a range with an optional
// requirement and nominated staff, "Assign Staff" to change who is nominated, delete after a question,
// and the printed list. Also the print routine both important-date managers share.
#pragma once

#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"
#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class QAction;
class ImportantDatesSource;
class QListView;
class QPushButton;
class ScreenLoad;
struct HelpTopic;

namespace importantdates {
/// "" without a start; "dd/MM/yyyy" for a day; "dd/MM - dd/MM/yyyy" for a range.
QString dateRangeLabel(const std::optional<QDate> &start, const std::optional<QDate> &end);
/// "Important_Dates_<name, runs of other than A-Z a-z 0-9 as one "_">_<yyyyMMdd>.pdf".
QString reportFileName(const QString &clientName, const QDate &today);
/// "<name> · <n> date" (one) or " dates".
QString reportSubtitle(const QString &clientName, qsizetype count);
/// The help topic both managers show, with {client} for the organisation's word.
HelpTopic helpTopic();
/// Reads the organisation, then hands one client's dates to the print preview. Failures reach the caller.
QCoro::Task<void> printImportantDatesReport(ServiceUserModel client, QList<ImportantDateModel> dates,
                                            ImportantDatesSource &source);
/// A page's title bar: the title, then a tool button per action.
QWidget *makeBar(const QString &title, const QString &objectName, const QList<QAction *> &actions, QWidget *parent);
/// Resolves the client and the staff list, then reads the client's dates.
QCoro::Task<QList<ImportantDateModel>> loadClientDates(ServiceUserModel client, ImportantDatesSource &source);
} // namespace importantdates

class ImportantDatesManagerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportantDatesManagerScreen)

public:
    /// Starts loading at once; `onClose` runs when the close button is pressed. A null source is the shared one.
    ImportantDatesManagerScreen(ServiceUserModel client, std::function<void()> onClose, QWidget *parent = nullptr,
                                ImportantDatesSource *source = nullptr);
    ~ImportantDatesManagerScreen() override;

    QCoro::Task<void> load();
    /// The range dialog; on "Add", creates the date (type "Manual") and reloads.
    QCoro::Task<void> addImportantDate();
    QCoro::Task<void> assignStaff(ImportantDateModel date);
    QCoro::Task<void> deleteImportantDate(ImportantDateModel date);
    QCoro::Task<void> printReport();

    const ServiceUserModel &client() const { return m_client; }
    /// As the server returned them.
    const QList<ImportantDateModel> &dates() const { return m_dates; }
    ScreenLoad *screenLoad() const { return m_load; }
    QListView *list() const { return m_list; }
    RecordTableModel<ImportantDateModel> *model() const { return m_model; }
    QPushButton *addButton() const { return m_add; }
    BusyAction *printAction() const { return m_print; }

private:
    /// A change's report: the message prefix of its failure, its success text, then the reload.
    ScreenAction::Report changeReport(QString messagePrefix, QString successText);

    ServiceUserModel m_client;
    ImportantDatesSource &m_source;
    QList<ImportantDateModel> m_dates;
    RecordTableModel<ImportantDateModel> *m_model;
    QListView *m_list;
    ScreenLoad *m_load;
    QPushButton *m_add;
    BusyAction *m_print;
};
