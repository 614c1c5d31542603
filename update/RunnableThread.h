#pragma once

#include <QThread>

class QRunnable;

namespace Utils {
namespace Internal {

// A thread of its own for one runnable: runs it, then deletes it when it is auto-deleting.
class RunnableThread : public QThread
{
    Q_OBJECT
public:
    explicit RunnableThread(QRunnable* runnable, QObject* parent = nullptr);

protected:
    void run() override;

private:
    QRunnable* m_pRunnable;
};

} // namespace Internal
} // namespace Utils
