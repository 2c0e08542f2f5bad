/*
 * Filters rows by an optional predicate and by the typed words, and sorts them by the model's sort
 * role. Typing restarts a timer whose timeout calls setSearchText; Return and clearing the field
 * call it directly. The new words or predicate are stored first and the rows invalidated after,
 * since filterAcceptsRow reads the stored members.
 */
#include "app/ui/widgets/record_filter_proxy.h"

#include "app/ui/widgets/record_table_model.h"

#include <QLineEdit>
#include <QTimer>

RecordFilterProxy::RecordFilterProxy(QObject *parent) : QSortFilterProxyModel(parent), m_pause(new QTimer(this))
{
    setSortRole(RecordTableRoles::sortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
    // -1 makes the search cover every column.
    setFilterKeyColumn(-1);
    setDynamicSortFilter(true);
    m_pause->setSingleShot(true);
    m_pause->setInterval(searchPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] {
        if (m_field)
            setSearchText(m_field->text());
    });
}

RecordFilterProxy::~RecordFilterProxy() = default;

void RecordFilterProxy::setSearchText(const QString &text)
{
    // Drops a pending pause, so it cannot fire again after this text is applied.
    m_pause->stop();
    if (text == m_text)
        return;
    m_text = text;
    // "  Ann   Lee " becomes the words "Ann" and "Lee".
    m_words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    invalidateRowsFilter();
}

void RecordFilterProxy::followSearchField(QLineEdit *field)
{
    m_field = field;
    // Each edit restarts the running pause. textEdited reports only the user's edits, not setText.
    connect(field, &QLineEdit::textEdited, m_pause, qOverload<>(&QTimer::start));
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (m_field)
            setSearchText(m_field->text());
    });
    // A cleared field (its clear button, or a screen resetting it) shows every row at once.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            setSearchText({});
    });
    connect(field, &QObject::destroyed, this, [this] { m_field = nullptr; });
}

void RecordFilterProxy::setRowPredicate(std::function<bool(int)> accepts)
{
    m_accepts = std::move(accepts);
    invalidateRowsFilter();
}

void RecordFilterProxy::refilter()
{
    invalidateRowsFilter();
}

bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_accepts && !m_accepts(sourceRow))
        return false;
    if (m_words.isEmpty())
        return true;
    const QAbstractItemModel *model = sourceModel();
    const int columns = model->columnCount(sourceParent);
    const int key = filterKeyColumn();
    QString text;
    for (int column = 0; column < columns; ++column) {
        if (key >= 0 && column != key)
            continue;
        text += model->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        // The line break keeps a word from matching across cells: "12" beside "34" does not match
        // "23".
        text += QLatin1Char('\n');
    }
    for (const QString &word : m_words)
        if (!text.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}
