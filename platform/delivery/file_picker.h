// The system's open dialog for one file.
#pragma once

#include "app/base/service_holder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// One picked file: its bytes and its name without the folder.
struct PickedFile
{
    QByteArray bytes;
    QString name;
};

/// Lets the user choose one file of the given extensions (without dots); none on cancel. The default
/// implementation (no window) gives none.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions) = 0;

    static ServiceHolder<FilePicker> &holder();
    static FilePicker &instance() { return holder().instance(); }
};
