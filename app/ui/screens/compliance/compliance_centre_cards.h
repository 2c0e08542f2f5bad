// The cards of the compliance centre. Each is a widget built once and updated from the centre's state
// (`update`), reusing its labels; a card whose source is missing hides itself. Texts from data are plain
// text. Accents colour the card's edge and icon.
#pragma once

#include "app/ui/screens/compliance/compliance_centre_state.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

enum class CardAccent { blueGrey, grey, red, orange, green, none };

/// "blueGrey", "grey", "red", "orange", "green", "none".
QString cardAccentName(CardAccent accent);

/// One line of a card: its text, its label role and the gap above it.
struct CardLine
{
    QString text;
    QString role = QStringLiteral("centreSmall");
    int gapAbove = 0;
    QString objectName = {};
    int indent = 0;
};

/// A column of plain-text labels, reused from one update to the next.
class CardLines final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardLines)

public:
    explicit CardLines(QWidget *parent = nullptr);
    void setLines(const QList<CardLine> &lines);
    /// The texts shown, in order.
    QStringList texts() const;

private:
    QVBoxLayout *m_layout;
    QList<QLabel *> m_labels;
    int m_shown = 0;
};

/// A collapsed row that opens on a click: a bold title, an optional small subtitle and a body of lines.
class ExpandableRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpandableRow)

public:
    explicit ExpandableRow(QWidget *parent = nullptr);
    void set(const QString &title, const QString &subtitle, const QList<CardLine> &body);
    void setExpanded(bool expanded);
    bool isExpanded() const;
    QString title() const { return m_titleText; }
    CardLines *body() const { return m_body; }
    QToolButton *toggle() const { return m_toggle; }

private:
    QToolButton *m_toggle;
    QLabel *m_subtitle;
    CardLines *m_body;
    QString m_titleText;
};

/// The frame of every card: an icon in the accent's colour, a bold title, then the content.
class CentreCard : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentreCard)

public:
    CentreCard(const QString &icon, const QString &title, QWidget *parent = nullptr);

    void setAccent(CardAccent accent);
    CardAccent accent() const { return m_accent; }
    void setHeader(const QString &icon, const QString &title);
    QString title() const;
    QVBoxLayout *content() const { return m_content; }
    /// Every text the card shows now, in order (hidden parts left out).
    QStringList shownTexts() const;

private:
    void placeIcon();

    QString m_icon;
    CardAccent m_accent = CardAccent::blueGrey;
    QWidget *m_iconSlot;
    QLabel *m_title;
    QVBoxLayout *m_content;
};

class CompletenessCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit CompletenessCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);

private:
    CardLines *m_lines;
};

class ExtendedLiabilityCard final : public CentreCard
{
    Q_OBJECT
public:
    ExtendedLiabilityCard(std::function<void()> openExtendedLiability, QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    QPushButton *openButton() const { return m_open; }

private:
    CardLines *m_lines;
    QVBoxLayout *m_arrangements;
    QList<QFrame *> m_arrangementCards;
    QPushButton *m_open;
    CardLines *m_notice;
};

class Schedule3Card final : public CentreCard
{
    Q_OBJECT
public:
    explicit Schedule3Card(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    /// "failed", "notApplicable" or "full".
    QString form() const { return m_form; }

private:
    CardLines *m_lines;
    QString m_form;
};

class RegimePacksCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit RegimePacksCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    QList<ExpandableRow *> rows() const { return m_rows; }

private:
    CardLines *m_intro;
    QVBoxLayout *m_rowsLayout;
    QList<ExpandableRow *> m_rows;
};

class CoverageStandardsCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit CoverageStandardsCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);

private:
    CardLines *m_lines;
};

class NightDefinitionsCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit NightDefinitionsCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    ExpandableRow *otherInstruments() const { return m_other; }
    CardLines *relevantLines() const { return m_lines; }

private:
    CardLines *m_lines;
    ExpandableRow *m_other;
};

class TravelTimeCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit TravelTimeCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    QFrame *callout() const { return m_callout; }

private:
    CardLines *m_lines;
    QFrame *m_callout;
    CardLines *m_calloutLines;
    CardLines *m_basis;
};

class RetentionCard final : public CentreCard
{
    Q_OBJECT
public:
    explicit RetentionCard(QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);

private:
    CardLines *m_lines;
};
