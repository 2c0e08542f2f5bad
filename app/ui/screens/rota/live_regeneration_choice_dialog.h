// The choice offered when Auto-Fill starts on a live rota that holds assignments: re-solve only the
// conflicted days straight to LIVE, or regenerate every day in a draft. Dismissing it gives no answer.
#pragma once

#include <QDialog>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

enum class LiveRegenChoice { conflictedOnly, all };

class LiveRegenerationChoiceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveRegenerationChoiceDialog)

public:
    /// Result codes: 0 no answer, then one per choice.
    static constexpr int conflictedOnlyCode = 2;
    static constexpr int allCode = 3;

    LiveRegenerationChoiceDialog(qsizetype conflictedDays, QWidget *parent = nullptr);

    /// Asks over `parent`'s window.
    static QCoro::Task<std::optional<LiveRegenChoice>> ask(QWidget *parent, qsizetype conflictedDays);
};
