// Small pieces the note editor, detail and history share: the program's glyph for a note kind's icon
// name, the round type badge, plain-text labels, the label-over-value rows of a note and the Back button
// of a page opened over the log.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace handover_ui {

/// The program's glyph for an icon name of the common set (`HandoverNoteDisplay::typeIcon`).
QString glyphFor(const QString &iconName);
/// A label showing `text` as plain text, word-wrapped, with the theme role `role` (none when empty).
QLabel *plainLabel(const QString &text, const QString &role = {}, QWidget *parent = nullptr);
/// A small bold grey label above its value, both plain text.
QWidget *labelledRow(const QString &label, const QString &value, QWidget *parent = nullptr);
/// A scroll area over a column; `column` receives the column's layout.
QWidget *scrollingColumn(QVBoxLayout **column, const QString &objectName, QWidget *parent = nullptr);

} // namespace handover_ui

/// A circle in a note palette colour carrying a glyph in the theme's ink on strong colours.
class NoteTypeBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTypeBadge)

public:
    NoteTypeBadge(QString glyph, int paletteIndex, int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_glyph;
    int m_palette;
};
