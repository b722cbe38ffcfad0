#pragma once

// Whether the recogniser can run on this machine: ONNX Runtime is opened
// once, on a thread of its own, as the program starts, so the window never
// waits for it and the captions panel can say at once when the captions
// are unavailable. Interface thread only; the thread ends with the object.

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace ruvo {

class CaptionsRuntime : public QObject {
    Q_OBJECT
  public:
    explicit CaptionsRuntime(QObject* parent = nullptr);
    ~CaptionsRuntime() override;

    bool checked() const { return m_checked; }
    // The loader's failure; empty while checking and when the runtime opened.
    QString failure() const { return m_failure; }

  signals:
    void checkedChanged();

  private:
    std::unique_ptr<QThread> m_thread;
    bool m_checked = false;
    QString m_failure;
};

} // namespace ruvo
