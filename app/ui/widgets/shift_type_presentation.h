// How the non-standard shift types look wherever the rota shows one: label, glyph, colour and a one-line
// description, the small chip that shows a type, and the legend items of the types in use.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

struct ShiftTypePresentation
{
    QString key;
    QString label;
    QString icon; ///< a ShellIcons glyph name
    QRgb color;
    QString description;
};

/// The six presentations, in legend order.
const QList<ShiftTypePresentation> &shiftTypePresentations();

/// The presentation of a type (trimmed, lower-cased); none for blank text, "standard" and unknown keys.
std::optional<ShiftTypePresentation> shiftTypePresentationFor(const QString &shiftType);

/// Whether a grid header or a slot shows a chip for the type: it has a presentation or is not a known type.
bool shiftTypeChipWanted(const QString &shiftType);

/// What a chip of the type looks like; `visible` is false for blank text and "standard".
struct ShiftTypeChipLook
{
    bool visible = false;
    QString icon;
    QColor color;
    QString text;    ///< shown by the full chip only
    QString tooltip; ///< label " — " description, or the unknown-type note
};
/// `mutedColor` stands for an unknown type (the theme's muted text colour).
ShiftTypeChipLook shiftTypeChipLook(const QString &shiftType, const QColor &mutedColor);

/// The chip's size for its look (zero when not visible).
QSize shiftTypeChipSize(const ShiftTypeChipLook &look, bool compact, const QFont &font);
/// Draws the chip with its top-left corner at `topLeft` (for delegates that paint rather than hold widgets).
void paintShiftTypeChip(QPainter *painter, const QPoint &topLeft, const ShiftTypeChipLook &look, bool compact,
                        const QFont &font);

/// The types of `patternTypes` (as stored) and `overrideTypes`, in table order, exact text compared.
QList<ShiftTypePresentation> shiftTypeLegendItems(const QStringList &patternTypes, const QStringList &overrideTypes);

/// The chip as a widget, for lists and dialogs. Its object name is "shiftTypeChip-" + the type text.
class ShiftTypeChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftTypeChip)

public:
    ShiftTypeChip(const QString &shiftType, bool compact, QWidget *parent = nullptr);

    const ShiftTypeChipLook &look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_type;
    bool m_compact;
    ShiftTypeChipLook m_look;
};
