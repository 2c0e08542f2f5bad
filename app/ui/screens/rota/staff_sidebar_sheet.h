// The staff sheet of compact and medium windows: laid over the bottom of the rota's working area, it shows
// a grab bar and a strip of draggable staff cards when collapsed and, pulled up, the sidebar's four tabs.
// Dragging the handle area resizes it between its collapsed and expanded sizes; let go, it settles on the
// nearer of the two over 200 milliseconds.
#pragma once

#include "app/ui/screens/rota/staff_sidebar.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class RotaStaffList;

class StaffSidebarSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSidebarSheet)

public:
    /// Lies over `host` (its parent), along its bottom edge, and follows its size.
    explicit StaffSidebarSheet(QWidget *host, ShiftPatternWrites writes = ShiftPatternWrites::shared());
    ~StaffSidebarSheet() override;

    /// The strip's cards and the tabs' contents (the strip follows only a new revision).
    void setInputs(const StaffSidebarInputs &inputs, const QList<TrainingModel> &trainings, const QDate &today);
    /// The size as a fraction of the host's height, held between the collapsed and expanded sizes.
    double size() const { return m_size; }
    void setSize(double size);
    const StaffSheetFractions &fractions() const { return m_fractions; }
    /// The margin the grid keeps at its bottom: the collapsed height plus 16 pixels.
    int gridBottomMargin() const;

    StaffSidebar *sidebar() const { return m_sidebar; }
    RotaStaffList *strip() const { return m_strip; }
    QWidget *handleArea() const { return m_handle; }
    bool isSettling() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void settle();

    QPointer<QWidget> m_host;
    StaffSheetFractions m_fractions;
    double m_size = 0.12;
    QWidget *m_handle;
    RotaStaffList *m_strip;
    StaffSidebar *m_sidebar;
    QVariantAnimation *m_settle;
    std::optional<double> m_pressY;
    double m_pressSize = 0;
    std::optional<quint64> m_stripRevision;
};
