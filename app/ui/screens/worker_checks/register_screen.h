// A worker-check register screen (sponsorship, extended liability): Print and Refresh on the bar, a
// notice, section chips over the sections' pages, one load of the register (a newer load wins; a failure
// shows the failed page and refuses the print), writes that run one at a time (the screen busy
// meanwhile; a success's words in the message bar, then the reload), and the print of what is held.
//
// The derived screen fills `noticeText()`, adds its pages with `addSection`, calls `start()` last in its
// constructor, and gives the register's read (`gather`), what shows it (`showRegister`) and the print's rows.
#pragma once

#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/worker_checks/register_screen_frame.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QAction;
class QButtonGroup;
class QLabel;
class QListView;
class RecordListPaneBase;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}

/// What sets one register apart: its names and its texts.
struct RegisterTexts
{
    QString objectName; ///< the screen's
    QString title;      ///< the screen's title
    QString printText;  ///< the print action's text
    QString barName;    ///< "print-<name>", "refresh-<name>"
    QString noticeName; ///< the notice card's object name
    QString chipPrefix; ///< the section chips' object-name prefix
    QList<std::pair<QString, QString>> chips;
    QString logName;        ///< the log's name for the screen ("SponsorshipScreen")
    QString loadFailed;     ///< the log's words for a failed load ("could not load the register")
    QString writeFailed;    ///< the log's words for a failed write ("an action failed")
    QString notLoadedPrint; ///< the print pressed while loading (empty: the press does nothing)
    QString failedPrint;    ///< the print pressed after a failed load
    QString printTitle;
    QString printStem; ///< the printed file's name before the date
    QString printEmpty;
    QString printFailed; ///< the log's words for a failed print
    QString printPrefix; ///< the message bar's words before a failed print's reason
};

class RegisterScreen : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)

public:
    ~RegisterScreen() override;

    /// The register, as `gather` reads it; a newer load wins.
    QCoro::Task<void> load();
    QCoro::Task<void> printRegister();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isPrinting() const { return m_printing; }
    ScreenLoad *screenLoad() const { return m_load; }
    QAction *printAction() const { return m_bar.print; }
    QAction *shellPrintAction() const { return m_bar.shellPrint; }
    QAction *refreshAction() const { return m_bar.reload; }
    QPushButton *addButton() const { return m_add; }

protected:
    RegisterScreen(RegisterTexts texts, QWidget *parent);

    /// The notice's column, for its texts.
    QVBoxLayout *noticeText() const { return m_noticeText; }
    /// Adds the next section's page.
    void addSection(QWidget *page);
    /// The load around the content, the first section chosen, the first load; the derived constructor's last
    /// call. `busyViews` are repainted when the screen becomes busy or free (their cards read it).
    void start(QList<QListView *> busyViews);
    /// Makes section `index` current (its chip checked), then `sectionShown`.
    void showSection(int index);
    int currentSection() const;
    /// A section's page (or a block of one, under `parent`): a widget with a column without margins.
    static QVBoxLayout *sectionPage(QWidget *&page, QWidget *parent = nullptr);
    /// The heading row of the first section: `heading`, then the add button (`filled` in the primary colour).
    QPushButton *addHeading(QVBoxLayout *layout, QLabel *heading, const QString &text, const QString &name,
                            bool filled);
    /// The non-empty texts of the labels under `root`, top to bottom.
    static QStringList labelTexts(const QWidget *root);
    /// The non-empty texts of those of `labels` that are `shown`.
    static QStringList shownTexts(std::initializer_list<const QLabel *> labels,
                                  const std::function<bool(const QLabel *)> &shown);

    /// The open record's card beside its list: `title` and `buttons` in the header; below, a spinner named
    /// `progressName` while `loading`, else what the caller adds to `lines` before `showDetailCard`.
    RegisterDetailCard detailCard(const QString &name, int spacing, int minimumWidth, QLabel *title,
                                  std::initializer_list<QPushButton *> buttons, bool loading,
                                  const QString &progressName);
    static void showDetailCard(RecordListPaneBase *pane, const RegisterDetailCard &card);

    /// Reads the register and holds it, only while `ticket` is current; a failure throws (and fails the load).
    virtual QCoro::Task<void> gather(ScreenLoad::Ticket ticket) = 0;
    /// Shows what the last load held.
    virtual void showRegister() = 0;
    virtual void sectionShown(int index) { (void)index; }
    /// What follows a write that succeeded: the load.
    virtual QCoro::Task<void> reloadAfterWrite();
    /// The printed rows (those held now) and subtitle.
    virtual void fillPrint(PdfReportRequest &request) = 0;
    virtual ScreenAction::Printer printer() = 0;
    virtual void busyChanged(bool busy) { (void)busy; }

    /// How one write runs: refused while another runs, the screen busy meanwhile; on success `successText`
    /// in the message bar and `reloadAfterWrite`; on a failure its words there and nothing reloaded.
    ScreenAction::Report writeReport(QString successText);
    /// The register's words for a failure that carries none for people.
    static rotaapi::FailureWords words();
    /// "<logName>: <what>".
    QString logText(const QString &what) const;

    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshActions();
    void setBusy(bool busy);

    RegisterTexts m_texts;
    bool m_loading = true;
    bool m_busy = false;
    bool m_printing = false;
    std::optional<QString> m_loadFailure;
    RegisterBar m_bar;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_noticeText = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_sections = nullptr;
    ScreenLoad *m_load = nullptr;
    QPushButton *m_add = nullptr;
    QList<QListView *> m_busyViews;
};
