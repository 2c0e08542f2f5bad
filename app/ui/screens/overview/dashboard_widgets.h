// The dashboard's pieces: a count tile (a button with an icon, the number, a label and an optional second
// line) and a card (an icon, a bold title and a body of rows, a line of text, a progress circle or an error
// with "Retry"). Rows are painted by a delegate over one list; no widget per row.
#pragma once

#include "app/ui/layout/screen_registry.h"

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QString>

#include <functional>

class ErrorRetryView;
class QLabel;
class QListView;
template<typename T>
class RecordTableModel;

/// One row of a card: what it says and where a tap leads.
struct DashboardRow
{
    QString key; ///< unique within the card
    QString title;
    QString subtitle;
    DashboardNavigation target;
};

class DashboardStatTile final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardStatTile)

public:
    DashboardStatTile(const QString &icon, QWidget *parent = nullptr);

    void setValues(int number, const QString &label, const QString &secondary);
    QString numberText() const;
    QString labelText() const;
    /// Empty when the tile has no second line.
    QString secondaryText() const;

private:
    QLabel *m_number;
    QLabel *m_label;
    QLabel *m_secondary;
};

class DashboardCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardCard)

public:
    enum class State { rows, line, caveat, busy, error };

    DashboardCard(const QString &icon, const QString &title, QWidget *parent = nullptr);
    ~DashboardCard() override;

    /// The rows, or `emptyText` in their place when there are none.
    void setRows(const QList<DashboardRow> &rows, const QString &emptyText);
    /// An information line in place of rows (an absent source).
    void showLine(const QString &text);
    /// A cloud-off icon and `text` in place of rows.
    void showCaveat(const QString &text);
    void showBusy();
    void showError(const QString &message, std::function<void()> retry);

    State state() const { return m_state; }
    QString title() const;
    void setTitle(const QString &title);
    const QList<DashboardRow> &rows() const { return m_rows; }
    /// The text shown in place of rows (the empty text, the line or the caveat); empty otherwise.
    QString lineText() const;
    ErrorRetryView *errorView() const { return m_error; }
    QListView *list() const { return m_list; }

Q_SIGNALS:
    void rowChosen(const DashboardNavigation &target);

private:
    QList<QWidget *> pages() const;
    void showPage(State state, QWidget *page);

    State m_state = State::busy;
    bool m_choicePending = false;
    QList<DashboardRow> m_rows;
    std::function<void()> m_retry;
    QLabel *m_title;
    QWidget *m_body;
    QListView *m_list;
    RecordTableModel<DashboardRow> *m_model;
    QLabel *m_line;
    QWidget *m_caveat;
    QLabel *m_caveatText;
    QWidget *m_busy;
    ErrorRetryView *m_error;
};
