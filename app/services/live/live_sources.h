// Turns a service's stream into the LiveValue a screen consumes: a document-store StoreValueStream or a
// rota-server PollStream. The LiveValue is a child of `owner` and ends the subscription when it goes.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"
#include "app/services/live/live_value.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/poll_stream.h"

#include <exception>
#include <functional>
#include <memory>

/// Follows `stream` (which becomes a child of the returned value). A null stream is not allowed.
template<typename T>
LiveValue<T> *liveFromStore(StoreValueStream<T> *stream, QObject *owner)
{
    auto *live = new LiveValue<T>(owner);
    stream->setParent(live);
    QObject::connect(stream, &StoreStream::changed, live, [live, stream] { live->set(stream->value()); });
    QObject::connect(stream, &StoreStream::failed, live, [live](const QString &error) { live->fail(error); });
    if (stream->hasValue())
        live->set(stream->value());
    return live;
}

/// Starts a document-store stream with `start` (its parent `owner`) and follows it as `liveFromStore` does.
/// A start that throws (no signed-in organisation, a store that is not set up) is logged as `logText` with
/// the failure and answers null; nothing is thrown.
template<typename T>
LiveValue<T> *liveFromStoreStart(const std::function<StoreValueStream<T> *(QObject *owner)> &start, QObject *owner,
                                 const QString &logText)
{
    StoreValueStream<T> *stream = nullptr;
    try {
        stream = start(owner);
    } catch (...) {
        LoggerService::error(logText, std::current_exception());
        return nullptr;
    }
    return liveFromStore(stream, owner);
}

/// Listens to `stream` while the returned value lives. A failed poll reports `failed` with the error's
/// text; the poll keeps its own schedule, so a screen that wants the next value subscribes again.
template<typename T>
LiveValue<T> *liveFromPoll(PollStream<T> &stream, QObject *owner)
{
    auto *live = new LiveValue<T>(owner);
    auto subscription = std::make_shared<typename PollStream<T>::Subscription>(stream.listen(
        live, [live](const T &value) { live->set(value); },
        [live](std::exception_ptr error) { live->fail(LoggerService::describe(error)); }));
    live->keep(std::move(subscription));
    return live;
}
