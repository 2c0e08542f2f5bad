// The reader against openpyxl over the corpus in tests/data/workbooks/: workbooks written by openpyxl (both
// modes), LibreOffice, libxlsxwriter and by hand, each beside the cells openpyxl reads from it
// (make_corpus.py there made both). Every cell's kind and value must agree, and no cell may be extra.
#include "platform/workbook/workbook_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace TAVRIN_UNIT {

// Finds the corpus by its marker file make_corpus.py, not by the folder's mere existence. If no
// candidate has it, the result is a default QDir, which means the current directory, so callers
// must check for the marker again before they use the folder.
QDir corpusDir()
{
    // The folder beside this source, else (the build folder at the top of the tree) two levels up.
    const QStringList candidates{
        QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/workbooks")),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/data/workbooks"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/data/workbooks"),
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/make_corpus.py")))
            return QDir(c);
    return QDir();
}

// A file that cannot be opened gives the same empty bytes as an empty file; callers notice it
// later, when the JSON has no content or the reader refuses the workbook.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These words must match the kind names in the corpus JSON exactly, since differences() compares
// them as strings. The switch has no default, so a compiler can warn when a new kind is left out.
QString kindName(WorkbookCellKind kind)
{
    switch (kind) {
    case WorkbookCellKind::Text:
        return QStringLiteral("text");
    case WorkbookCellKind::Number:
        return QStringLiteral("number");
    case WorkbookCellKind::DateTime:
        return QStringLiteral("datetime");
    case WorkbookCellKind::TimeOfDay:
        return QStringLiteral("time");
    case WorkbookCellKind::Boolean:
        return QStringLiteral("bool");
    }
    return {};
}

// Turns a zero-based column into its letters. The letters have no zero digit, hence the shift by
// one in each round: column 27 starts with c = 28, gives 27 % 26 = 1, "B", then c = 27 / 26 = 1
// gives "A", so the name is "AB".
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

/// Compares one workbook with what openpyxl read; returns the differences, one a line.
QStringList differences(const Workbook &book, const QJsonObject &expected)
{
    QStringList out;
    const QJsonArray sheets = expected.value(QLatin1String("sheets")).toArray();
    // Stops here because the loop below uses one index for both lists and would run past the end
    // of the shorter one.
    if (qsizetype(book.sheets.size()) != sheets.size()) {
        out << QStringLiteral("%1 sheets read, openpyxl %2").arg(book.sheets.size()).arg(sheets.size());
        return out;
    }
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const WorkbookSheet &sheet = book.sheets[std::size_t(s)];
        const QJsonObject want = sheets[s].toObject();
        if (sheet.name != want.value(QLatin1String("name")).toString())
            out << QStringLiteral("sheet %1 is '%2', openpyxl '%3'")
                       .arg(QString::number(s), sheet.name, want.value(QLatin1String("name")).toString());
        std::size_t matched = 0;
        for (const QJsonValue &v : want.value(QLatin1String("cells")).toArray()) {
            // Each expected cell is an array of row number, zero-based column, kind and value. The
            // row number is the one shown in the sheet, so it is compared with row.number and not
            // used as an index.
            const QJsonArray c = v.toArray();
            const int rowNumber = c[0].toInt(), column = c[1].toInt();
            const QString kind = c[2].toString();
            const QString where = QStringLiteral("'%1'!%2%3").arg(sheet.name, columnName(column)).arg(rowNumber);
            const WorkbookCell *cell = nullptr;
            for (const WorkbookRow &row : sheet.rows)
                if (row.number == rowNumber)
                    cell = row.cell(column);
            // The two readers differ on purpose here: openpyxl returns the error as a value, while
            // this reader must leave the cell out and list a problem that starts with the cell's
            // place and contains the error's name. Both halves are needed to pass.
            if (kind == QLatin1String("error")) {
                // Read as a problem the import reports, naming the error.
                const QString prefix = QStringLiteral("Sheet '%1', row %2, column %3")
                                           .arg(sheet.name, QString::number(rowNumber), columnName(column));
                const bool named =
                    std::any_of(book.cellProblems.begin(), book.cellProblems.end(),
                                [&](const QString &p) { return p.startsWith(prefix) && p.contains(c[3].toString()); });
                if (cell || !named)
                    out << where
                               + QStringLiteral(": openpyxl reads the error %1; the reader %2")
                                     .arg(c[3].toString(), cell ? cell->text : QStringLiteral("names no problem"));
                // Error cells are not added to the matched count, because the reader yields no
                // cell for them and the total below would not balance.
                continue;
            }
            if (!cell) {
                out << where + QStringLiteral(": missing (openpyxl: %1 %2)").arg(kind, c[3].toVariant().toString());
                continue;
            }
            // Counted before kind and value are compared, so a cell that is present but wrong is
            // reported once and does not also upset the total.
            ++matched;
            if (kindName(cell->kind) != kind) {
                out << where
                           + QStringLiteral(": %1 '%2', openpyxl %3 %4")
                                 .arg(kindName(cell->kind), cell->text, kind, c[3].toVariant().toString());
                continue;
            }
            bool same = true;
            // Numbers may differ by less than 1e-9 in absolute terms, which allows for rounding in
            // the last digits; the other kinds must agree exactly as text.
            if (kind == QLatin1String("number"))
                same = cell->number == c[3].toDouble() || std::fabs(cell->number - c[3].toDouble()) < 1e-9;
            else if (kind == QLatin1String("bool"))
                same = cell->text == (c[3].toBool() ? QLatin1String("true") : QLatin1String("false"));
            else
                same = cell->text == c[3].toString();
            if (!same)
                out << where + QStringLiteral(": '%1', openpyxl '%2'").arg(cell->text, c[3].toVariant().toString());
        }
        // The loop above finds only missing or wrong cells. Comparing the totals finds extra ones:
        // with 10 cells expected and matched but 11 read, the eleventh shows up here. A missing
        // cell lowers both counts and is not reported twice.
        std::size_t cells = 0;
        for (const WorkbookRow &row : sheet.rows)
            cells += row.cells.size();
        if (cells != matched)
            out << QStringLiteral("'%1': %2 cells read, openpyxl reads %3").arg(sheet.name).arg(cells).arg(matched);
    }
    return out;
}

} // namespace TAVRIN_UNIT

TEST(WorkbookCorpus, EveryCellReadsAsOpenpyxlReadsIt)
{
    using namespace TAVRIN_UNIT;
    const QDir dir = corpusDir();
    // Without this check an empty or wrong folder would give no files, and the loop over them
    // would pass without testing anything.
    ASSERT_TRUE(dir.exists(QStringLiteral("make_corpus.py"))) << "the corpus folder tests/data/workbooks/ is missing";
    const QStringList files = dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    // Every producer the corpus stands for is there.
    for (const char *producer : {"openpyxl_normal", "openpyxl_write_only", "libreoffice_csv", "libreoffice_ods",
                                 "libreoffice_1904", "xlsxwriter", "hand_"})
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString &f) {
            return f.startsWith(QLatin1String(producer));
        })) << producer;
    const auto reader = makeWorkbookReader();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        // Dropping the five characters of ".xlsx" gives the name of the JSON file beside the
        // workbook. A missing or malformed JSON file ends up as an empty object, which the next
        // line stops on.
        const QJsonObject expected =
            QJsonDocument::fromJson(fileBytes(dir.filePath(name.chopped(5) + QStringLiteral(".json")))).object();
        ASSERT_FALSE(expected.isEmpty()) << "no expected cells beside it";
        Workbook book;
        try {
            book = reader->read(fileBytes(dir.filePath(name)), {});
        } catch (const WorkbookReadError &e) {
            // A refused workbook fails the test, but the loop goes on, so one run shows the state
            // of the whole corpus.
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        const QStringList diff = differences(book, expected);
        EXPECT_TRUE(diff.isEmpty()) << diff.join(u'\n').toStdString();
    }
}

TEST(WorkbookCorpus, KeptSheetsOnlyAndTheSameCellsWhenChosen)
{
    using namespace TAVRIN_UNIT;
    const QDir dir = corpusDir();
    ASSERT_TRUE(dir.exists(QStringLiteral("make_corpus.py")));
    WorkbookReadOptions options;
    options.keepSheet = [](const QString &name, int) { return name == QLatin1String("Clients"); };
    const Workbook book =
        makeWorkbookReader()->read(fileBytes(dir.filePath(QStringLiteral("xlsxwriter.xlsx"))), options);
    // The filter decides what is loaded, not what is listed: the sheet left out keeps its name and
    // position, so indexes stay the same as in the file.
    ASSERT_EQ(book.sheetNames(), QStringList({QStringLiteral("Staff"), QStringLiteral("Clients")}));
    EXPECT_FALSE(book.sheets[0].loaded);
    EXPECT_TRUE(book.sheets[0].rows.empty());
    ASSERT_TRUE(book.sheets[1].loaded);
    ASSERT_EQ(book.sheets[1].rows.size(), 3u);
    EXPECT_EQ(book.sheets[1].rows[1].text(0), QStringLiteral("Edith Clarke"));
    // A number this large keeps the exponent form in its text instead of being written out in
    // digits.
    EXPECT_EQ(book.sheets[1].rows[2].cells[0].text, QStringLiteral("1e+21"));
}
