/* The libxlsxwriter file of the workbook corpus: a staff sheet as the bulk template's writer makes one
 * (shared strings, numbers, dates and times in their formats, booleans, a formula and an array formula with
 * saved values, a merged range, a rich string) and a second sheet in another order.
 * Built and run by make_corpus.py: cc -o make_xlsxwriter make_xlsxwriter.c -lxlsxwriter && ./make_xlsxwriter OUT */
#include <xlsxwriter.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    lxw_workbook *book = workbook_new(argv[1]);
    lxw_worksheet *staff = workbook_add_worksheet(book, "Staff");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "\"£\"#,##0.00");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);

    const char *headers[] = {"Full Name", "Contract Hours", "Hourly Rate (£)", "Start Date", "Shift Start",
                             "Driver", "Weekly Pay", "Notes"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(staff, 0, (lxw_col_t)c, headers[c], bold);
    const char *names[] = {"Ann Smith", "Bola Adeyemi", "Chen Wei", "Dóra Nagy"};
    for (int r = 1; r <= 4; ++r) {
        worksheet_write_string(staff, (lxw_row_t)r, 0, names[r - 1], NULL);
        worksheet_write_number(staff, (lxw_row_t)r, 1, 10.5 * r, NULL);
        worksheet_write_number(staff, (lxw_row_t)r, 2, 11.44 + r, money);
        lxw_datetime when = {2024 + r, r, 2 * r, 0, 0, 0};
        worksheet_write_datetime(staff, (lxw_row_t)r, 3, &when, date);
        lxw_datetime at = {0, 0, 0, 6 + r, 15 * (r - 1), 0};
        worksheet_write_datetime(staff, (lxw_row_t)r, 4, &at, time);
        worksheet_write_boolean(staff, (lxw_row_t)r, 5, r % 2, NULL);
        char formula[32];
        lxw_snprintf(formula, sizeof formula, "=B%d*C%d", r + 1, r + 1);
        worksheet_write_formula_num(staff, (lxw_row_t)r, 6, formula, NULL, (10.5 * r) * (11.44 + r));
    }
    worksheet_write_array_formula_num(staff, 6, 6, 6, 6, "{=SUM(G2:G5)}", NULL, 1234.5);
    worksheet_merge_range(staff, 6, 0, 7, 2, "Totals for the month", bold);
    lxw_rich_string_tuple one = {bold, "Rich"};
    lxw_rich_string_tuple two = {NULL, " text"};
    lxw_rich_string_tuple *runs[] = {&one, &two, NULL};
    worksheet_write_rich_string(staff, 1, 7, runs, NULL);
    worksheet_write_string(staff, 2, 7, "", NULL);

    lxw_worksheet *clients = workbook_add_worksheet(book, "Clients");
    worksheet_write_string(clients, 0, 0, "Name", NULL);
    worksheet_write_string(clients, 0, 1, "Postcode", NULL);
    worksheet_write_string(clients, 1, 0, "Edith Clarke", NULL);
    worksheet_write_string(clients, 1, 1, "AB1 2CD", NULL);
    worksheet_write_number(clients, 3, 1, 1e21, NULL);
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
