#pragma once

// Runs work on Qt's worker pool and delivers its outcome on the interface
// thread, or drops it when `context` is gone by then. An exception from the
// work becomes the outcome's error text.

#include "outcome.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace ruvo {

template <class T, class Work> void runOnWorker(QObject* context, Work work, Reply<T> reply) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work),
                                          reply = std::move(reply)]() mutable {
        auto outcome = std::make_shared<Outcome<T>>();
        try {
            outcome->value = work();
        } catch (const std::exception& failure) {
            outcome->error = failure.what();
        }
        // The receiver may be deleted while the call is queued, so it is
        // looked at only on the interface thread, which is the one deleting it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, outcome, reply] {
                if (guard) reply(std::move(*outcome));
            },
            Qt::QueuedConnection);
    });
}

} // namespace ruvo
