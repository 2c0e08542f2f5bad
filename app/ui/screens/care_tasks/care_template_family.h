// What sets one family of care templates apart on the tasks and checklists screen: the recurring tasks
// with their occurrences, the shift checklists with their completions. A family names its record types,
// its texts and object names, and the source's calls for it; `CareTemplateScreen` does the rest alike.
#pragma once

#include "app/ui/screens/care_tasks/care_task_pieces.h"
#include "app/ui/screens/care_tasks/template_assignments.h"
#include "app/ui/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;
class TasksChecklistsSource;

/// `Template` has `id`, `name` and `items`; `Assignment` names its template in `templateIdOf`; `Dated` is
/// the record staff worked through (an occurrence, a completion).
template<typename TemplateT, typename AssignmentT, typename DatedT>
struct CareTemplateFamily
{
    using Template = TemplateT;
    using Assignment = AssignmentT;
    using Dated = DatedT;

    // --- the screen ---
    QString name;               ///< object-name stem of the screen's own widgets ("tasks")
    QString datedName;          ///< the same for the dated tab ("occurrences")
    QStringList tabs;           ///< the two tabs' titles
    QStringList printTips;      ///< the print button's tip on either tab
    QString templatesNotLoaded; ///< a print refused before the templates arrived

    // --- the templates tab ---
    QString warningTitle; ///< the card shown when the assignments could not be read
    QString warningText;
    QString column;   ///< the list's column ("Task")
    QString listName; ///< the templates list's object name
    ScreenLoad::Texts listTexts;
    QString cardIcon;
    QStringList cardTips; ///< the edit and delete buttons' tips
    QString newText;      ///< "New Task"
    QString newName;      ///< its object name
    QString nobodyText;   ///< the opened template's line while nothing applies it
    QString assignIntro;  ///< the assign dialog's texts
    QString assignPrefix;
    QString assignHint;
    QString deleteTitle;
    QString deleteText; ///< %1: the template's name
    QString Assignment::*templateIdOf = nullptr;
    QString (*cardSubtitle)(const Template &, qint64 assignments) = nullptr;
    /// The chip on an opened template (empty: none).
    QString (*chip)(const Template &) = nullptr;
    QDialog *(*dialog)(std::optional<Template>, TasksChecklistsSource &, QWidget *parent) = nullptr;
    QCoro::Task<QList<Template>> (TasksChecklistsSource::*templates)() = nullptr;
    QCoro::Task<QList<Assignment>> (TasksChecklistsSource::*assignments)() = nullptr;
    caretasks::CreateAssignment createAssignment = nullptr;
    caretasks::RemoveById deleteAssignment = nullptr;
    caretasks::RemoveById deleteTemplate = nullptr;

    // --- the dated tab ---
    QString bannerText; ///< the band shown when the list was cut at 500
    QString datedColumn;
    QString datedListName;
    ScreenLoad::Texts datedTexts;
    QString loadFailed;     ///< the failed page's words when the failure carries none for people
    int rangeDaysAhead = 0; ///< how far past today a range may end
    /// The list's key for a row, and the id a row opens by (none: it cannot be opened).
    QString (*datedKey)(const Dated &) = nullptr;
    std::optional<QString> (*datedId)(const Dated &) = nullptr;
    QString (*datedTitle)(const Dated &) = nullptr;
    QString (*datedSubtitle)(const Dated &) = nullptr;
    QString (*datedIcon)(const Dated &) = nullptr;
    QString (*datedTone)(const Dated &) = nullptr;
    /// The opened record's detail; `mayReopen` is the signed-in user's right to.
    caretasks::RecordDetail (*detail)(const Dated &, bool mayReopen) = nullptr;
    QString (*reopenContext)(const Dated &) = nullptr;
    QString historyType; ///< the record type the sign-off history reads
    QCoro::Task<void> (TasksChecklistsSource::*reopen)(QString id, QString reason) = nullptr;
};
