/*
 * Collects up to kLength digits from on-screen keys or the keyboard and announces the full PIN
 * once the last one is in. Both inputs end in takeDigit and deleteDigit, which hold the checks for
 * a disabled, full or empty pad, so the two ways in behave alike. m_digits is the single state:
 * the row of dots reads it through a pointer, and each change is followed by refresh to repaint
 * them. The digits stay after completion, so the owner has to call clear before another full entry
 * can be typed.
 */
#include "app/ui/widgets/pin_entry_pad.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int pinPadKeySize = 64;
constexpr int pinPadDotSize = 14;

/// Paints the row of dots: filled in the highlight colour for each digit entered, outlined otherwise.
class PinPadDots final : public QWidget
{
public:
    // `digits` is borrowed, not copied: it points at the pad's own string, so the dots show the
    // current count without being told it, but need an update() to repaint.
    PinPadDots(const QString *digits, QWidget *parent) : QWidget(parent), m_digits(digits)
    {
        setObjectName(QStringLiteral("app-lock-pin-dots"));
        setFixedHeight(pinPadDotSize + 8);
        // Six dots at 14 + 16 pixels each give a minimum width of 180.
        setMinimumWidth(PinEntryPad::kLength * (pinPadDotSize + 16));
        setAccessibleName(QStringLiteral("PIN digits entered"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = palette().color(QPalette::Highlight);
        const int gap = 16;
        // Six dots and the five gaps between them: 6 * 14 + 5 * 16 = 164 pixels. In a widget 180
        // wide the first dot therefore starts at x = 8.
        const int total = PinEntryPad::kLength * pinPadDotSize + (PinEntryPad::kLength - 1) * gap;
        int x = (width() - total) / 2;
        const int y = (height() - pinPadDotSize) / 2;
        for (int i = 0; i < PinEntryPad::kLength; ++i) {
            // The 2-pixel pen is centred on the ellipse's edge, so a 12-pixel ellipse inset by 1
            // fills exactly the 14-pixel square with its outline.
            const QRectF dot(x + 1, y + 1, pinPadDotSize - 2, pinPadDotSize - 2);
            painter.setPen(QPen(colour, 2));
            painter.setBrush(i < m_digits->size() ? QBrush(colour) : QBrush(Qt::NoBrush));
            painter.drawEllipse(dot);
            x += pinPadDotSize + gap;
        }
    }

private:
    const QString *m_digits;
};

QPushButton *pinPadKey(const QString &text, QWidget *parent)
{
    auto *key = new QPushButton(text, parent);
    key->setFixedSize(pinPadKeySize, pinPadKeySize);
    key->setFocusPolicy(Qt::NoFocus);                   // the pad itself holds the keyboard focus
    key->setProperty("role", QStringLiteral("pinKey")); // round, by the application style sheet
    return key;
}

} // namespace

PinEntryPad::PinEntryPad(QWidget *parent) : QWidget(parent)
{
    // The keys refuse focus, so the pad must accept it, by Tab or click, for typed digits to reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    m_dots = new PinPadDots(&m_digits, this);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("app-lock-pin-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setMinimumHeight(40); // fixed line, so the keypad does not jump when a message appears
    m_error->setProperty("role", QStringLiteral("error"));
    layout->addWidget(m_error);

    auto *grid = new QGridLayout();
    grid->setSpacing(12);
    // In keypad order, so the index gives the cell: "6" at index 5 goes to row 1, column 2. The
    // zero, at index 9, is placed by hand in the middle of the last row.
    const QString labels = QStringLiteral("1234567890");
    for (int i = 0; i < 10; ++i) {
        const QChar digit = labels.at(i);
        QPushButton *key = pinPadKey(QString(digit), this);
        key->setObjectName(QStringLiteral("app-lock-key-") + digit);
        connect(key, &QPushButton::clicked, this, [this, digit] { takeDigit(digit); });
        if (i < 9)
            grid->addWidget(key, i / 3, i % 3);
        else
            grid->addWidget(key, 3, 1);
        m_keys.append(key);
    }
    QPushButton *del = pinPadKey(QString(), this);
    del->setObjectName(QStringLiteral("app-lock-key-delete"));
    del->setIconSize(QSize(24, 24));
    // The icon is drawn in the theme's text colour, so it has to be made again whenever the theme
    // changes. The button is the connection's context, which ends the connection when the button
    // is destroyed.
    const auto paintDelete = [del] {
        del->setIcon(ShellIcons::icon(QStringLiteral("backspace"), ShellTheme::current().text, 24));
    };
    paintDelete();
    connect(&ThemeService::instance(), &ThemeService::changed, del, paintDelete);
    del->setAccessibleName(QStringLiteral("Delete"));
    del->setToolTip(QStringLiteral("Delete"));
    connect(del, &QPushButton::clicked, this, [this] { deleteDigit(); });
    grid->addWidget(del, 3, 2);
    m_keys.append(del);
    layout->addLayout(grid);
    refresh();
}

// Digits already entered are kept while the pad is disabled.
void PinEntryPad::setPadEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

// No value empties the label; its minimum height still holds the space.
void PinEntryPad::setErrorText(const std::optional<QString> &text)
{
    m_error->setText(text.value_or(QString()));
}

QString PinEntryPad::errorText() const
{
    return m_error->text();
}

// Works while the pad is disabled too, and leaves the error text as it is.
void PinEntryPad::clear()
{
    m_digits.clear();
    refresh();
}

// A seventh digit is dropped. Deleting the sixth and typing another makes the pad full again, so
// completed can be emitted more than once between two calls of clear.
void PinEntryPad::takeDigit(QChar digit)
{
    if (!m_enabled || m_digits.size() >= kLength)
        return;
    m_digits.append(digit);
    refresh();
    if (m_digits.size() == kLength)
        Q_EMIT completed(m_digits);
}

void PinEntryPad::deleteDigit()
{
    if (!m_enabled || m_digits.isEmpty())
        return;
    m_digits.chop(1);
    refresh();
}

void PinEntryPad::keyPressEvent(QKeyEvent *event)
{
    // Key presses and auto-repeats arrive here; releases never do.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteDigit();
        event->accept();
        return;
    }
    // Goes by the text the key produces rather than its key code, and takes only the ASCII digits
    // 0 to 9.
    const QString text = event->text();
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        takeDigit(text.at(0)); // swallowed even when disabled or full
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event); // passes on
}

// Takes the keyboard focus each time the pad is shown, so a PIN can be typed without clicking
// first.
void PinEntryPad::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

// Must follow every change of m_digits or m_enabled, as neither the dots nor the keys notice one
// by themselves.
void PinEntryPad::refresh()
{
    for (QPushButton *key : std::as_const(m_keys))
        key->setEnabled(m_enabled);
    m_dots->update();
}
