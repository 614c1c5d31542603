// The record of the toasts shown, which the tests read in place of the toasts still on screen: a
// toast fades and goes after two seconds, sooner than a busy machine finishes the work behind it.
#include "TestSupport.h"

#include "OffscreenWindowWarnings.h"
#include "ToastRecorder.h"
#include "widgets/MessageDialog.h"

#include <QPointer>

namespace {

QPointer<MessageDialog> showToast(const QString& text, QWidget* parent)
{
    MessageDialog::information(text, parent);
    const QList<MessageDialog*> toasts = parent->findChildren<MessageDialog*>(QString(), Qt::FindDirectChildrenOnly);
    for (MessageDialog* toast : toasts) {
        if (toast->text() == text)
            return toast;
    }
    return nullptr;
}

} // namespace

class TestToastRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropOffscreenWindowWarnings(); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A toast that has faded and gone is still in the record, in the order shown; toasts over
    // another window are not, unless the record is of every window.
    void keepsWhatWasShownOverItsHost()
    {
        QWidget host;
        QWidget child(&host);
        QWidget other;
        QuorinTest::ToastRecorder recorder(&host);
        QuorinTest::ToastRecorder everyWindow;
        const QPointer<MessageDialog> first = showToast(QStringLiteral("first"), &host);
        QVERIFY(first);
        showToast(QStringLiteral("elsewhere"), &other);
        showToast(QStringLiteral("over a child"), &child);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 15 * MessageDialog::FadeMs);
        QCOMPARE(recorder.texts(), (QStringList{"first", "over a child"}));
        QCOMPARE(everyWindow.texts(), (QStringList{"first", "elsewhere", "over a child"}));

        recorder.clear();
        QVERIFY(recorder.texts().isEmpty());
        QCOMPARE(everyWindow.texts().size(), 3);
    }

    // A toast waiting for a free place is recorded once it shows.
    void recordsAWaitingToastWhenItShows()
    {
        QWidget host;
        QuorinTest::ToastRecorder recorder(&host);
        QList<QPointer<MessageDialog>> shown;
        QPointer<MessageDialog> waiting;
        for (int i = 0; i < 20 && !waiting; ++i) {
            const QPointer<MessageDialog> toast = showToast(QStringLiteral("toast %1").arg(i), &host);
            QVERIFY(toast);
            if (toast->isWaiting())
                waiting = toast;
            else
                shown << toast;
        }
        QVERIFY(waiting);
        QCOMPARE(recorder.texts().size(), shown.size());
        QVERIFY(!recorder.texts().contains(waiting->text()));

        shown.first()->close();
        QTRY_VERIFY(waiting && waiting->isVisible());
        QCOMPARE(recorder.texts().size(), shown.size() + 1);
        QCOMPARE(recorder.texts().last(), waiting->text());
    }

    // Clearing forgets the record and takes the host's toasts off the screen, waiting ones too,
    // so that the next toast takes the middle place at once.
    void clearTakesTheToastsAway()
    {
        QWidget host;
        QWidget other;
        QuorinTest::ToastRecorder recorder(&host);
        const QPointer<MessageDialog> mine = showToast(QStringLiteral("mine"), &host);
        const QPointer<MessageDialog> theirs = showToast(QStringLiteral("theirs"), &other);
        recorder.clear();
        QVERIFY(!mine);
        QVERIFY(theirs);
        QVERIFY(recorder.texts().isEmpty());
        delete theirs.data();

        const QPointer<MessageDialog> next = showToast(QStringLiteral("next"), &host);
        QVERIFY(next && next->isVisible());
        QCOMPARE(recorder.texts(), QStringList{"next"});
    }
};

QUORIN_TEST_MAIN(TestToastRecorder)
#include "tst_toastrecorder.moc"
