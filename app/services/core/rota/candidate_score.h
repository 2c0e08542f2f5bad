// One candidate's labelled score points, as candidate scoring builds them.
#pragma once

#include <QList>
#include <QString>

/// One factor of a candidate's score.
struct ScoreComponent
{
    QString label;  ///< e.g. "Team Leader for this slot"
    int points = 0; ///< signed
    /// False only for the over-contract deduction, so that it alone never makes a candidate unacceptable.
    bool countsTowardFloor = true;

    bool operator==(const ScoreComponent &) const = default;
};

/// A candidate's score: its components in the order the scorer added them.
struct CandidateScore
{
    QList<ScoreComponent> components;

    /// Sum of every component's points.
    int total() const;
    /// Sum of the points of the components that count toward the scheduler's minimum acceptable score.
    int floorTotal() const;
    /// "No scoring factors applied" when empty; otherwise each component as label, a space and its signed
    /// points ("+5000", "-1000"), joined with " · ".
    QString summary() const;
};
