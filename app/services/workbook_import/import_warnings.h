// The warnings of a workbook import, kept as what happened (row, kind, the field and the texts it names)
// and worded only when read: a large sheet can give hundreds of thousands of them, and most are never shown.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <iterator>
#include <memory>
#include <deque>

/// What one row warning says. `worded` holds a text worded already (summaries, the rarer warnings).
enum class ImportWarningKind : std::uint8_t {
    worded,
    skippedNoName,          ///< a = the sheet's name
    hoursBlank,             ///< Contract Hours blank
    hoursNotNumber,         ///< a = the typed text
    hoursNegative,          ///< a = the typed text
    hoursOverWeek,          ///< a = the typed text
    notImportedSeeAbove,    ///< a = the name
    numberDefault,          ///< a = the typed text; the field's default
    numberNegativeDefault,  ///< a = the typed text; the field's default
    locationRetired,        ///< a = the typed text
    contractStatusUnknown,  ///< a = the typed text
    dateUnreadable,         ///< a = the typed text
    groupsUnscheduled,      ///< a = the name, b = the Groups cell as typed
    holidaysNotDates,       ///< b = the Holiday Dates cell as typed
    payNotNumber,           ///< a = the typed text
    payNegative,            ///< a = the typed text
    workerLeaveTypeUnknown, ///< a = the typed text
    employmentTypeUnknown,  ///< a = the typed text
    usernameChanged,        ///< a = the typed user name, b = the one given
    ascWdsNotRecognised,    ///< a = the typed text
};

/// The field a warning names, with its label and, for a number with a default, that default.
enum class ImportWarningField : std::uint8_t {
    none,
    minHours,
    maxHours,
    annualLeaveEntitlement,
    dateOfBirth,
    startDate,
    contractExpiry,
    hourlyRate,
    overtimeThreshold,
    overtimeMultiplier,
    overtimeRate,
    /// The workforce data set columns follow, in their table's order (ascWdsColumns()).
    firstAscWds,
};

/// 32 bytes, as a large sheet gives hundreds of thousands: the few kinds that name two texts keep the
/// second in `a` as well (see ImportWarnings::add).
struct ImportWarning
{
    int row = 0;
    ImportWarningKind kind = ImportWarningKind::worded;
    ImportWarningField field = ImportWarningField::none;
    /// usernameChanged: the number the given user name adds to the typed one (`a`); groupsUnscheduled:
    /// where the Groups cell's text starts in `a`, after the name; 0 for the other kinds.
    std::uint16_t split = 0;
    QString a; ///< shares the cell's text where it names one text: no copy is made

    /// The sentence the user reads.
    QString text() const;
    static ImportWarning worded(QString text)
    {
        return {0, ImportWarningKind::worded, ImportWarningField::none, 0, std::move(text)};
    }
};

/// The sentence of a warning of `kind` on `row` naming the texts `a` and `b` (as ImportWarningKind says).
QString importWarningText(int row, ImportWarningKind kind, ImportWarningField field, const QString &a,
                          const QString &b);

/// The field's label in warnings ("Min Hours", "Date of Birth", "Ethnicity") and its default written as
/// the warnings write it ("20"); empty for a field without one.
QString importWarningLabel(ImportWarningField field);
QString importWarningDefault(ImportWarningField field);
/// The workforce data set column at `index` of ascWdsColumns().
ImportWarningField ascWdsWarningField(int index);

/// A list of warnings read as texts: each is worded as it is read. Copies share the list until one of them
/// is added to.
class ImportWarnings
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;

        const_iterator() = default;
        explicit const_iterator(std::deque<ImportWarning>::const_iterator at) : m_at(at) {}
        QString operator*() const { return m_at->text(); }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator &operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(m_at + n); }
        difference_type operator-(const const_iterator &other) const { return m_at - other.m_at; }
        QString operator[](difference_type n) const { return (m_at + n)->text(); }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }
        bool operator<(const const_iterator &other) const { return m_at < other.m_at; }

    private:
        std::deque<ImportWarning>::const_iterator m_at;
    };
    using value_type = QString;
    using iterator = const_iterator;

    ImportWarnings() = default;
    ImportWarnings(const QStringList &texts) { *this << texts; } // NOLINT: lists of texts read as warnings

    void add(ImportWarning warning) { items().push_back(std::move(warning)); }
    /// A warning naming `a` (and, for the kinds that name two texts, `b`).
    void add(int row, ImportWarningKind kind, ImportWarningField field, const QString &a, const QString &b = {})
    {
        if (b.isEmpty() && kind != ImportWarningKind::usernameChanged && kind != ImportWarningKind::groupsUnscheduled
            && kind != ImportWarningKind::holidaysNotDates)
            items().push_back({row, kind, field, 0, a});
        else
            addNamingTwo(row, kind, field, a, b);
    }
    ImportWarnings &operator<<(const QString &text)
    {
        items().push_back(ImportWarning::worded(text));
        return *this;
    }
    ImportWarnings &operator<<(const QStringList &texts);
    ImportWarnings &operator<<(const ImportWarnings &other);
    void append(const QString &text) { *this << text; }
    void clear() { m_items.reset(); }

    qsizetype size() const { return qsizetype(view().size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return view().empty(); }
    bool empty() const { return view().empty(); }
    QString at(qsizetype i) const { return view()[std::size_t(i)].text(); }
    QString operator[](qsizetype i) const { return at(i); }
    QString front() const { return at(0); }
    QString first() const { return at(0); }
    QString back() const { return at(size() - 1); }
    QString last() const { return back(); }
    const ImportWarning &item(qsizetype i) const { return view()[std::size_t(i)]; }

    const_iterator begin() const { return const_iterator(view().begin()); }
    const_iterator end() const { return const_iterator(view().end()); }

    /// Every warning worded, in order.
    QStringList texts() const;
    QString join(QStringView separator) const { return texts().join(separator); }
    QString join(QChar separator) const { return texts().join(separator); }

    friend bool operator==(const ImportWarnings &l, const ImportWarnings &r);
    friend bool operator==(const ImportWarnings &l, const QStringList &r);

private:
    void addNamingTwo(int row, ImportWarningKind kind, ImportWarningField field, const QString &a, const QString &b);
    const std::deque<ImportWarning> &view() const;
    /// The list to add to, its own copy once shared.
    std::deque<ImportWarning> &items();

    std::shared_ptr<std::deque<ImportWarning>> m_items;
};
