#include "captions_runtime.h"

#include "onnx_runtime.h"
#include "worker.h"

#include <QThread>

#include <exception>

namespace ruvo {

CaptionsRuntime::CaptionsRuntime(QObject* parent) : QObject(parent) {
    m_thread.reset(QThread::create([this] {
        QString failure;
        try {
            captions::whisper::ensureOnnxRuntime();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // The object waits for this thread before it goes, and a call queued
        // to it is dropped with it.
        postTo(this, [this, failure] {
            m_checked = true;
            m_failure = failure;
            emit checkedChanged();
        });
    }));
    m_thread->setObjectName(QStringLiteral("onnx-probe"));
    m_thread->start(QThread::LowPriority);
}

CaptionsRuntime::~CaptionsRuntime() {
    m_thread->wait();
}

} // namespace ruvo
