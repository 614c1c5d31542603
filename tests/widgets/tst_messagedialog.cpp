#include "TestSupport.h"
#include "WindowOpacityFilter.h"

#include "widgets/MessageDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>

namespace {

QRect childRect(const QWidget* toast, const char* name)
{
    const auto* label = toast->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->geometry() : QRect();
}

void pressAt(QWidget* widget, const QPoint& pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropWindowOpacityWarnings(); }

    void boxIsCentredOnParent_data()
    {
        QTest::addColumn<QSize>("parentSize");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRect>("text");
        QTest::newRow("1200x800") << QSize(1200, 800) << QRect(420, 360, 360, 80) << QRect(440, 360, 320, 80);
        QTest::newRow("odd 1201x801 truncates") << QSize(1201, 801) << QRect(420, 360, 360, 80) << QRect(440, 360, 320, 80);
        QTest::newRow("800x600") << QSize(800, 600) << QRect(220, 260, 360, 80) << QRect(240, 260, 320, 80);
    }
    void boxIsCentredOnParent()
    {
        QFETCH(QSize, parentSize);
        QFETCH(QRect, box);
        QFETCH(QRect, text);
        QWidget parent;
        parent.resize(parentSize);
        auto* toast = new MessageDialog(3, &parent);
        toast->setMymessage(QPixmap(), QStringLiteral("hello"));
        QCOMPARE(childRect(toast, "MessageDialog-box"), box);
        QCOMPARE(childRect(toast, "MessageDialog-text"), text);
        QVERIFY(toast->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(toast->windowFlags() & Qt::FramelessWindowHint);
    }

    void informationAndWarningLookAlike_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::newRow("information") << false;
        QTest::newRow("warning") << true;
    }
    void informationAndWarningLookAlike()
    {
        QFETCH(bool, warning);
        QWidget parent;
        parent.resize(1200, 800);
        const QString message = QStringLiteral("一段很长的提示文字，一段很长的提示文字，一段很长的提示文字，一段很长的提示文字");
        if (warning)
            MessageDialog::warning(message, &parent);
        else
            MessageDialog::information(message, &parent);
        auto* toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), message);
        const auto* icon = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-icon"));
        QVERIFY(icon && !icon->isVisible());
        const auto* text = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-text"));
        QVERIFY(text->wordWrap());
        QCOMPARE(text->alignment(), Qt::AlignCenter);
    }

    void fadesOutAndDeletesItself()
    {
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::information(QStringLiteral("first"), &parent);
        QPointer<MessageDialog> first = parent.findChild<MessageDialog*>();
        QVERIFY(first);

        auto* fade = first->findChild<QPropertyAnimation*>();
        QVERIFY(fade);
        QCOMPARE(fade->propertyName(), QByteArray("windowOpacity"));
        QCOMPARE(fade->duration(), MessageDialog::FadeMs);
        QCOMPARE(fade->keyValueAt(0.0).toDouble(), 1.0);
        QCOMPARE(fade->keyValueAt(0.5).toDouble(), 0.7);
        QCOMPARE(fade->keyValueAt(1.0).toDouble(), 0.0);

        // A second toast started half a second into the first one's fade neither waits for nor
        // removes the first; each ends on its own fade, the first first. The fade is moved on by
        // hand and the deletions are waited for as events: a loaded machine may run both fades
        // out in one step.
        fade->setCurrentTime(500);
        QVERIFY(first);
        MessageDialog::information(QStringLiteral("second"), &parent);
        QPointer<MessageDialog> second;
        for (MessageDialog* toast : parent.findChildren<MessageDialog*>()) {
            if (toast->text() == QLatin1String("second"))
                second = toast;
        }
        QVERIFY(second);
        QVERIFY(first->isVisible() && second->isVisible());
        QStringList gone;
        bool secondLeftAfterFirst = false;
        connect(first, &QObject::destroyed, this, [&] {
            gone.append(QStringLiteral("first"));
            secondLeftAfterFirst = !second.isNull();
        });
        connect(second, &QObject::destroyed, this, [&] { gone.append(QStringLiteral("second")); });

        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 2, 60000);
        QCOMPARE(gone, (QStringList{"first", "second"}));
        QVERIFY(secondLeftAfterFirst);
    }

    // Where no compositing manager runs, the window is cut to the box (its rounded corners and
    // surroundings would show black), and a press outside the box still closes the toast.
    void withoutCompositingOnlyTheBoxShows()
    {
        QWidget parent;
        parent.resize(1200, 800);
        auto* toast = new MessageDialog(3, &parent);
        toast->setMymessage(QPixmap(), QStringLiteral("masked"));
        QPointer<MessageDialog> alive(toast);
        toast->shapeForDesktop(false);
        const QRect box = childRect(toast, "MessageDialog-box");
        const QRegion mask = toast->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(box.contains(mask.boundingRect()));
        QVERIFY(mask.contains(box.center()));
        QVERIFY(!mask.contains(box.topLeft())); // a rounded corner
        QVERIFY(!mask.contains(QPoint(10, 10)));

        toast->shapeForDesktop(true);
        QVERIFY(toast->mask().isEmpty());
        toast->shapeForDesktop(false);

        toast->show();
        parent.show();
        pressAt(&parent, box.center()); // on the box: stays
        deleteDeferred();
        QVERIFY(alive);
        pressAt(&parent, QPoint(10, 10)); // the press reaches the parent, outside the box
        deleteDeferred();
        QVERIFY(alive.isNull());
    }

    void pressOutsideTheBoxClosesAtOnce()
    {
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::warning(QStringLiteral("press"), &parent);
        QPointer<MessageDialog> toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);

        pressAt(toast, QPoint(600, 400)); // inside the box
        deleteDeferred();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());

        pressAt(toast, QPoint(10, 10));
        deleteDeferred();
        QVERIFY(toast.isNull());
    }

    void withoutParentCentresOnTheScreen()
    {
        auto* toast = new MessageDialog(3, nullptr);
        toast->setMymessage(QPixmap(), QStringLiteral("alone"));
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QCOMPARE(childRect(toast, "MessageDialog-box").center(),
                 QRect(screen.width() / 2 - 180, screen.height() / 2 - 40, 360, 80).center());
        delete toast;
    }
};

QUORIN_TEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
