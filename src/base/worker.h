#pragma once

// Work off the interface thread and the hand-back of its outcome. The
// receiver of an outcome may be deleted while the hand-back is queued, so it
// is looked at only on the interface thread, which is the one deleting it.

#include "outcome.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QtDebug>

#include <exception>
#include <memory>
#include <utility>

namespace ruvo {

// Runs work, turning an exception into the outcome's error text.
template <class T, class Work> Outcome<T> attempt(Work& work) {
    Outcome<T> outcome;
    try {
        outcome.value = work();
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    return outcome;
}

// Called on any thread: queues f to run on the thread of `context`, where Qt
// drops it when `context` has gone by then. Every call handed across threads
// goes through here or the helpers below.
template <class F> void postTo(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// Called on any thread: queues f(*receiver) to the interface thread, where it
// runs only if `receiver` still exists, for a receiver that lives on another
// thread or may be deleted before the call runs.
template <class T, class F> void postWhileAlive(QPointer<T> receiver, F f) {
    postTo(QCoreApplication::instance(),
           [receiver = std::move(receiver), f = std::move(f)]() mutable {
               if (receiver) f(*receiver);
           });
}

// Called on any thread: queues reply(outcome) to the interface thread, where
// it runs only if `receiver` still exists; a failure nobody receives any more
// is logged under `tag`. The guard and the reply move on, so the calling
// thread drops no reference to what the interface owns.
template <class T>
void handBack(QPointer<QObject>& receiver, Outcome<T> outcome, Reply<T>& reply,
              const char* tag = "[trabajo]") {
    postTo(QCoreApplication::instance(), [receiver = std::move(receiver),
                                          outcome = std::move(outcome), reply = std::move(reply),
                                          tag]() mutable {
        if (receiver) return reply(std::move(outcome));
        if (!outcome.ok())
            qWarning().noquote() << tag << "error sin destinatario:" << outcome.error.c_str();
    });
}

// Runs work on Qt's worker pool and hands its outcome back to `context`.
template <class T, class Work> void runOnWorker(QObject* context, Work work, Reply<T> reply) {
    QThreadPool::globalInstance()->start([guard = QPointer<QObject>(context),
                                          work = std::move(work),
                                          reply = std::move(reply)]() mutable {
        handBack(guard, attempt<T>(work), reply);
    });
}

} // namespace ruvo
