// A small tinted notice saying what lies outside the chosen care regulator's scope. Shows nothing at all
// when there is no text to say.
#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class RegulatorScopeNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegulatorScopeNotice)

public:
    /// The box (object name "regulator-scope-notice") exists only when `text` holds more than white space;
    /// it carries the trimmed text and sits `margin` inside this widget.
    explicit RegulatorScopeNotice(const std::optional<QString> &text, const QMargins &margin = {},
                                  QWidget *parent = nullptr);
};
