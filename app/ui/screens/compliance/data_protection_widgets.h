// The small pieces the data protection, retention and regulatory update pages share: cards in a tone,
// chips, plain-text labels and the scrolling column they sit in.
#pragma once

#include <QString>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace dpui {

/// A label showing `text` as plain text (data never becomes markup), word-wrapped, in `role`.
QLabel *text(const QString &text, const QString &role = {}, QWidget *parent = nullptr);
/// A card frame; `tone` is "", "primary" or "error" (the container colours).
QFrame *card(const QString &tone = {}, QWidget *parent = nullptr);
/// A compact chip; `tone` is "", "primary" or "error".
QLabel *chip(const QString &text, const QString &tone = {}, QWidget *parent = nullptr);
/// A section heading.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
/// A scroll area around a fresh page whose column is returned through `column`.
QScrollArea *scrollingColumn(QVBoxLayout **column, const QString &objectName);

/// The letters and digits of `name`, every run of other characters one "-".
QString fileNamePart(const QString &name);

} // namespace dpui
