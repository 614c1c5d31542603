#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace QuorinTest {

// While it lives, records the text of every toast shown over the host (over any window without a
// host), oldest first: what was shown, whether it still shows or has faded and gone since. A
// toast that waits for a free place is recorded when it shows.
class ToastRecorder : public QObject
{
    Q_OBJECT
public:
    explicit ToastRecorder(const QWidget* host = nullptr);
    ~ToastRecorder() override;

    QStringList texts() const { return m_texts; }
    // The texts of those that stay until clicked.
    QStringList lastingTexts() const { return m_lasting; }
    // Forgets what was recorded and deletes the host's toasts still showing or waiting, so that
    // the next one takes the middle place at once.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOverHost(const QWidget* toast) const;

    QPointer<const QWidget> m_host;
    bool m_anyHost;
    QStringList m_texts;
    QStringList m_lasting;
};

} // namespace QuorinTest
