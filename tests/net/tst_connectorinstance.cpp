// The connection facade with a fake connector behind it: its life cycle, reply dispatch, relayed
// signals, the file queue and its one transfer at a time.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "FakeConnector.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using Net::ConnectorInstance;
using QuorinTest::texts;

namespace {

// The facade is one object for the whole process, so what one test leaves in it, such as a
// connector, a queue or a handle, is still there for the next. That is why it is reset around each
// test.
ConnectorInstance* facade()
{
    return ConnectorInstance::getInstance();
}

// Puts the command word in bytes 5-6, high byte first: 0xA100 gives A1 at index 5 and 00 at index
// 6. The size checks let a test ask for a frame that stops before or inside the word. Bytes that
// are not set here stay zero.
QByteArray frameWithWord(quint16 word, int size = 12)
{
    QByteArray frame(size, '\0');
    frame[0] = char(0xAA);
    if (size > 1)
        frame[1] = char(0x55);
    if (size > 5)
        frame[5] = char(word >> 8);
    if (size > 6)
        frame[6] = char(word & 0xFF);
    return frame;
}

// A file-exists answer: byte 11 is 0 when the robot holds the file.
QByteArray existsAnswer(int byte11)
{
    QByteArray frame = frameWithWord(0xA007, 13);
    frame[11] = char(byte11);
    return frame;
}

// Receives the frames of the handlers it is registered for.
class Recorder : public QObject
{
    Q_OBJECT
public:
    void onFrame(QByteArray* frame) { frames << *frame; }
    // Replaces the facade's file-exists handle from inside its own call.
    void startQueueFromAnswer(QByteArray* frame)
    {
        // The frame is recorded first. download() then replaces the handle that is running at this
        // moment, so the facade must keep this call valid until it returns. The item has type 11,
        // which is looked up on the robot before it is sent.
        frames << *frame;
        QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/a.apk"), QStringLiteral("a.apk"), 11}};
        facade()->download(items);
    }
    QList<QByteArray> frames;
};

} // namespace

// The tests make a connector through the facade, then play the robot's side by emitting the fake's
// signals or calling receive(), and check what the facade passes on. Reports are compared as text:
// texts() joins a signal's arguments with a blank, so id 1 and its message become one string.
class TestConnectorInstance : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeConnectorFactory> m_factory;
    // Gives the connector made last. After a second Create() or a re-link from the foreground this
    // is the new one, with its own empty lists and counters.
    FakeConnector* fake() const { return m_factory->last(); }

    // Resets the facade: no connector, no kinds remembered, idle, default handles.
    void resetFacade()
    {
        // The order matters. cancel() comes first because an unlink alone would leave a queue
        // waiting for the next link. The first unlink drops the connector but remembers its kind,
        // and the second forgets that kind too.
        facade()->cancel();
        facade()->unlink();
        facade()->unlink();
        facade()->resetSendFileSuccessHandle();
        facade()->resetSendFileProgressHandle();
    }

private slots:
    void init()
    {
        m_factory = std::make_unique<FakeConnectorFactory>();
        resetFacade();
        QVERIFY(!facade()->getConnector());
    }
    void cleanup()
    {
        // The facade lets go of its connector while the factory still exists. s_alive is a static
        // count, so a connector left over from this test shows up here as a number above zero.
        resetFacade();
        m_factory.reset();
        QCOMPARE(FakeConnector::s_alive, 0);
    }

    // Steps: "create N", "up" (the connector reports the link up), "unlink", "background",
    // "foreground".
    void lifecycle_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("errors");
        // "type" is the kind in use and "lastType" the kind remembered for a re-link, with 0 for
        // none. "made" counts the connectors built during the steps, including those already gone.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("lastType");
        QTest::addColumn<int>("made");
        QTest::addColumn<bool>("hasConnector");
        const QString lost = QStringLiteral("1 连接已断开");
        const QString background = QStringLiteral("33 请求失败");
        QTest::newRow("create") << QStringList{"create 1"} << QStringList{} << 1 << 0 << 1 << true;
        QTest::newRow("create over a live link, silently")
            << QStringList{"create 1", "up", "create 2"} << QStringList{} << 2 << 0 << 2 << true;
        // No connector exists for kind 7. type() still reports 7 although nothing was made, so the
        // type alone does not tell whether there is a connector.
        QTest::newRow("create of no kind") << QStringList{"create 7"} << QStringList{} << 7 << 0 << 0 << false;
        // Unlinking moves the kind from type to lastType. The lost connection is reported when the
        // link was up, as in the next row, and not here.
        QTest::newRow("unlink, link down") << QStringList{"create 1", "unlink"} << QStringList{} << 0 << 1 << 1 << false;
        QTest::newRow("unlink, link up") << QStringList{"create 2", "up", "unlink"} << QStringList{lost} << 0 << 2 << 1
                                         << false;
        QTest::newRow("second unlink forgets the kind")
            << QStringList{"create 1", "unlink", "unlink"} << QStringList{} << 0 << 0 << 1 << false;
        QTest::newRow("background without link, foreground")
            << QStringList{"background", "foreground"} << QStringList{background} << 0 << 0 << 0 << false;
        // Going to the background reports error 33 with or without a link, but a link that was
        // down is not restored: the kind is remembered, yet no second connector is made.
        QTest::newRow("background with link down, foreground")
            << QStringList{"create 1", "background", "foreground"} << QStringList{background} << 0 << 1 << 1 << false;
        // The background drops the live link and remembers its kind; the foreground builds a
        // second connector of that kind. So type and lastType are both 1 and two were made.
        QTest::newRow("background with link up, foreground re-links")
            << QStringList{"create 1", "up", "background", "foreground"} << QStringList{background, lost} << 1 << 1 << 2
            << true;
        QTest::newRow("foreground while linked")
            << QStringList{"create 3", "up", "foreground"} << QStringList{} << 3 << 0 << 1 << true;
        // Going to the background already unlinks once, so the explicit unlink counts as the
        // second one. It forgets the kind, and the foreground finds nothing to restore.
        QTest::newRow("unlink in the background leaves nothing to restore")
            << QStringList{"create 1", "up", "background", "unlink", "foreground"} << QStringList{background, lost} << 0
            << 0 << 1 << false;
    }
    void lifecycle()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, errors);
        QFETCH(int, type);
        QFETCH(int, lastType);
        QFETCH(int, made);
        QFETCH(bool, hasConnector);
        QSignalSpy spy(facade(), &ConnectorInstance::connectErrorMessage);
        Net::Attribute_t attributes;
        attributes.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
        attributes.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("create ")))
                facade()->Create(Net::CONNECT_TYPE(step.mid(7).toInt()), attributes);
            else if (step == QLatin1String("up"))
                fake()->m_bConnected = true;
            else if (step == QLatin1String("unlink"))
                facade()->unlink();
            else if (step == QLatin1String("background"))
                facade()->enterBackground();
            else if (step == QLatin1String("foreground"))
                facade()->enterForeground();
        }
        QCOMPARE(texts(spy), errors);
        QCOMPARE(facade()->type(), type);
        QCOMPARE(facade()->m_lastConnectType, lastType);
        QCOMPARE(m_factory->made(), made);
        QCOMPARE(facade()->getConnector() != nullptr, hasConnector);
        // The count is taken straight after the steps, so a connector that was replaced or dropped
        // must be destroyed by then, not left for the event loop to delete later.
        QCOMPARE(FakeConnector::s_alive, hasConnector ? 1 : 0);
        if (hasConnector)
            QCOMPARE(fake()->kind, type);
    }

    void relinkKeepsTheAttributes()
    {
        Net::Attribute_t attributes;
        attributes.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
        attributes.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
        facade()->Create(Net::CONNECT_WIFI, attributes);
        // The foreground restores a link that was up when the background dropped it. Without this
        // line no second connector would be made.
        fake()->m_bConnected = true;
        facade()->enterBackground();
        facade()->enterForeground();
        QCOMPARE(m_factory->made(), 2);
        QCOMPARE(fake()->m_attribute, attributes);
        // Create() does not start linking by itself, so the one call counted on the new connector
        // comes from enterForeground().
        QCOMPARE(fake()->linkCount, 1);
    }

    void forwardingWithoutConnector()
    {
        facade()->Create(Net::CONNECT_TYPE(7), Net::Attribute_t());
        QByteArray frame = frameWithWord(0xA100);
        facade()->linkToRobot();
        facade()->sendPacket(&frame, Net::CHANNEL_COMMAND_DATAGRAM);
        QCOMPARE(facade()->coreboxVersion(), -1);
        QCOMPARE(facade()->getCoreboxVersion(), QString());
        QCOMPARE(m_factory->made(), 0);
    }

    void forwardingToTheConnector()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        fake()->m_nCoreboxVersion = 10105;
        fake()->m_strCoreboxVersion = QStringLiteral("1.1.1.5");
        QByteArray frame = frameWithWord(0x0A01, 28);
        facade()->sendPacket(&frame, Net::CHANNEL_FILE_SOCKET);
        facade()->linkToRobot();
        QCOMPARE(fake()->packets.size(), 1);
        QCOMPARE(fake()->packets.first().first, frame);
        QCOMPARE(fake()->packets.first().second, 2);
        QCOMPARE(frame.size(), 28); // the frame stays the caller's
        QCOMPARE(fake()->linkCount, 1);
        QCOMPARE(facade()->coreboxVersion(), 10105);
        QCOMPARE(facade()->getCoreboxVersion(), QStringLiteral("1.1.1.5"));
    }

    void signalsAreRelayed()
    {
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        QSignalSpy connected(facade(), &ConnectorInstance::connected);
        QSignalSpy version(facade(), &ConnectorInstance::versionCompatibleParse);
        QSignalSpy types(facade(), &ConnectorInstance::sendSensorType);
        QSignalSpy values(facade(), &ConnectorInstance::sendSensorValue);
        QSignalSpy collection(facade(), &ConnectorInstance::sendCollectionValue);
        QSignalSpy errors(facade(), &ConnectorInstance::connectErrorMessage);
        emit fake()->onConnected();
        emit fake()->onVersionCompatibleParse(true);
        emit fake()->onsendSensorType({"1", "0"});
        emit fake()->onsendSensorValue({"10"});
        emit fake()->onsendCollectionValue({"1", "2", "3"});
        emit fake()->onConnectErrorMessage(1, QStringLiteral("连接超时"));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(texts(version), QStringList{"true"});
        // The extra parentheses keep the commas of the braced list from being read as separators
        // between the arguments of the QCOMPARE macro. A list with one element needs none.
        QCOMPARE(types.first().first().toStringList(), (QStringList{"1", "0"}));
        QCOMPARE(values.first().first().toStringList(), QStringList{"10"});
        QCOMPARE(collection.first().first().toStringList(), (QStringList{"1", "2", "3"}));
        QCOMPARE(texts(errors), QStringList{"1 连接超时"});
    }

    void dispatchByCommandWord()
    {
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        Recorder device;
        Recorder other;
        facade()->addHandle(0xA100, &device, &Recorder::onFrame);
        facade()->addHandle(0xA10F, &other, &Recorder::onFrame);
        fake()->receive(frameWithWord(0xA100, 19));
        fake()->receive(frameWithWord(0xA0FE)); // no handler: dropped
        QCOMPARE(device.frames, QList<QByteArray>{frameWithWord(0xA100, 19)});
        QVERIFY(other.frames.isEmpty());

        // A second handler for a word replaces the first.
        Recorder replacement;
        facade()->addHandle(0xA100, &replacement, &Recorder::onFrame);
        fake()->receive(frameWithWord(0xA100));
        QCOMPARE(device.frames.size(), 1);
        QCOMPARE(replacement.frames.size(), 1);

        facade()->removeHandle(0xA100);
        // Removing a word that has no handler any more must do nothing.
        facade()->removeHandle(0xA100);
        fake()->receive(frameWithWord(0xA100));
        QCOMPARE(replacement.frames.size(), 1);
        QVERIFY(!facade()->hasHandle(0xA100));
        // The recorders live on this stack and the facade lives on, so their registrations are
        // taken back before the test ends.
        facade()->removeHandle(0xA10F);
    }

    void framesTooShortForTheWordAreDropped_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("dispatched");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("5 bytes") << 5 << false;
        QTest::newRow("6 bytes") << 6 << false;
        QTest::newRow("7 bytes") << 7 << true;
    }
    void framesTooShortForTheWordAreDropped()
    {
        QFETCH(int, size);
        QFETCH(bool, dispatched);
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        Recorder zero;
        Recorder word;
        // The two handlers catch the two ways a short frame could be misread. With 6 bytes, index
        // 5 holds A0 and the low byte is missing; taken as zero, it would make 0xA000 and reach
        // "word". A word taken as 0x0000 altogether would reach "zero".
        facade()->addHandle(0x0000, &zero, &Recorder::onFrame);
        facade()->addHandle(0xA000, &word, &Recorder::onFrame);
        fake()->receive(frameWithWord(0xA000, size));
        QVERIFY(zero.frames.isEmpty());
        QCOMPARE(word.frames.size(), dispatched ? 1 : 0);
        facade()->removeHandle(0x0000);
        facade()->removeHandle(0xA000);
    }

    void byteArrayPrint()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quorin.link.trace.debug=true"));
        MessageCapture capture;
        Net::Connector::ByteArrayPrint(QByteArray::fromHex("0AAA"));
        // The rule is taken back before the check, because a failing QVERIFY returns from the test
        // at once and would leave tracing on for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(capture.messages().contains(QStringLiteral("****************  str=0X0A 0XAA")));
    }

    // File transfers ---------------------------------------------------------------------------

    void singleFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("progress");
        QTest::newRow("compiled program") << 4 << false;
        QTest::newRow("firmware, with progress") << 3 << true;
        QTest::newRow("audio, with progress") << 17 << true;
    }
    void singleFile()
    {
        QFETCH(int, type);
        QFETCH(bool, progress);
        facade()->Create(Net::CONNECT_SERIAL, Net::Attribute_t());
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy packages(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        facade()->sendFile(QStringLiteral("/tmp/p.bin"), type, QStringLiteral("p"), progress);
        QVERIFY(!facade()->isIdle());
        QCOMPARE(fake()->sentFiles.size(), 1);
        QCOMPARE(fake()->sentFiles.first().type, type);
        QCOMPARE(fake()->sentFiles.first().progress, progress);
        // The progress flag is handed on to the connector. The facade itself relays these signals
        // whatever the flag says, as the row without progress shows.
        emit fake()->onsigSendFileDataPackageProgress(0, 1);
        emit fake()->onsigSendFileDataPackageProgress(1, 1);
        emit fake()->onSendFileSuccess();
        emit fake()->onSendFileSuccess(); // a late repeat while idle
        QCOMPARE(texts(packages), (QStringList{"0 1", "1 1"}));
        QCOMPARE(success.size(), 1);
        QVERIFY(facade()->isIdle());
    }

    void sendingWithoutConnectorFailsAtOnce()
    {
        QSignalSpy errors(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(QStringLiteral("/tmp/p.bin"), 4, QStringLiteral("p"), false);
        QCOMPARE(texts(errors), QStringList{"1 未连接机器人"});
        QVERIFY(facade()->isIdle());

        QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/a"), QStringLiteral("a"), 3}};
        facade()->download(items);
        QCOMPARE(errors.size(), 2);
        QVERIFY(facade()->isIdle());
        // download() takes the items out of the caller's list even when it fails at once. They
        // move to files(), where a later cancel() clears them.
        QVERIFY(items.isEmpty());
        QCOMPARE(facade()->files().size(), 1); // kept, as after any failure
    }

    void successHandleReplacesTheSignal()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        int handled = 0;
        facade()->setSendFileSuccessHandle([&handled] { ++handled; });
        facade()->sendFile(QStringLiteral("/a"), 3, QStringLiteral("a"), false);
        emit fake()->onSendFileSuccess();
        QCOMPARE(handled, 1);
        QCOMPARE(success.size(), 0);

        // This brings the signal back, and it also drops the lambda that refers to the local
        // counter, which must not be called after the test has returned.
        facade()->resetSendFileSuccessHandle();
        facade()->sendFile(QStringLiteral("/a"), 3, QStringLiteral("a"), false);
        emit fake()->onSendFileSuccess();
        QCOMPARE(handled, 1);
        QCOMPARE(success.size(), 1);
    }

    void progressHandle()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        QSignalSpy packages(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        QSignalSpy errors(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(QStringLiteral("/a"), 3, QStringLiteral("a"), true);
        emit fake()->onSendFileErrorMessage(1, QStringLiteral("发送文件失败"));
        // Progress still reaches the handle once the failure has made the facade idle.
        emit fake()->onsigSendFileDataPackageProgress(2, 5);
        QCOMPARE(texts(errors), QStringList{"1 发送文件失败"});
        QCOMPARE(texts(packages), QStringList{"2 5"});

        QList<qint64> seen;
        facade()->setSendFileProgressHandle([&seen](qint64 package, qint64 last) { seen << package << last; });
        emit fake()->onsigSendFileDataPackageProgress(3, 5);
        QCOMPARE(seen, (QList<qint64>{3, 5}));
        QCOMPARE(packages.size(), 1);
    }

    // A queue of a firmware image and a robot application file; the application file is looked
    // up first.
    void queue_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("successes");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("left");
        // A skipped file counts as done: the queue still ends with its one success and leaves
        // nothing behind.
        QTest::newRow("held: skipped") << "held" << QStringList{"fw.bin"} << 1 << QStringList{} << 0;
        QTest::newRow("not held: sent") << "not held" << QStringList{"fw.bin", "app.apk"} << 1 << QStringList{} << 0;
        // An 11-byte frame ends at index 10 and so carries no answer byte. The lookup then counts
        // as "not held", and the file is sent rather than skipped.
        QTest::newRow("answer too short: sent") << "short" << QStringList{"fw.bin", "app.apk"} << 1 << QStringList{} << 0;
        QTest::newRow("cancelled during the lookup") << "cancel" << QStringList{"fw.bin"} << 0 << QStringList{} << 0;
        // The loss is told as a connection error, so no file error is expected here. The file that
        // was not sent stays in files(), whereas the cancel in the row above empties the list.
        QTest::newRow("link lost during the lookup") << "link lost" << QStringList{"fw.bin"} << 0 << QStringList{} << 1;
    }
    void queue()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, sent);
        QFETCH(int, successes);
        QFETCH(QStringList, errors);
        QFETCH(int, left);
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        QSignalSpy count(facade(), &ConnectorInstance::sigSendFileCountProgress);
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failure(facade(), &ConnectorInstance::sendFileErrorMessage);
        QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/fw.bin"), QStringLiteral("fw.bin"), 3},
                                                     {QStringLiteral("/app.apk"), QStringLiteral("app.apk"), 11}};
        facade()->download(items);
        QVERIFY(items.isEmpty());
        QCOMPARE(texts(count), QStringList{"1 2"});
        // The firmware image, type 3, needs no lookup, so it is already with the link when
        // download() returns.
        QCOMPARE(fake()->sentFiles.size(), 1);

        emit fake()->onSendFileSuccess();
        // The count moves on to the second file when its lookup starts, before it is known whether
        // that file will be sent at all.
        QCOMPARE(texts(count), (QStringList{"1 2", "2 2"}));
        QCOMPARE(fake()->packets.size(), 1);
        const QByteArray query = fake()->packets.first().first;
        QCOMPARE(fake()->packets.first().second, int(Net::CHANNEL_FILE_SOCKET));
        QCOMPARE(quint8(query.at(6)), quint8(0x08));
        // One closing byte follows the name. The comparison takes that byte from the query itself,
        // so its value does not matter and just the name and its place are checked.
        QVERIFY(query.endsWith(QByteArray("app.apk") + query.right(1)));
        QVERIFY(facade()->fileExistsTimer()->isActive());
        QCOMPARE(facade()->fileExistsTimer()->interval(), 3000);

        if (answer == QLatin1String("held")) {
            fake()->receive(existsAnswer(0));
        } else if (answer == QLatin1String("not held")) {
            fake()->receive(existsAnswer(1));
            emit fake()->onSendFileSuccess();
        } else if (answer == QLatin1String("short")) {
            fake()->receive(frameWithWord(0xA007, 11));
            emit fake()->onSendFileSuccess();
        } else if (answer == QLatin1String("cancel")) {
            facade()->cancel();
            QVERIFY(fake()->m_bCanceled);
            fake()->receive(existsAnswer(1)); // late: changes nothing
        } else if (answer == QLatin1String("link lost")) {
            emit fake()->onConnectErrorMessage(1, QStringLiteral("连接已断开"));
            fake()->receive(existsAnswer(1)); // while idle: changes nothing
        }
        QStringList names;
        for (const FakeConnector::SentFile& file : qAsConst(fake()->sentFiles))
            names << file.name;
        QCOMPARE(names, sent);
        QCOMPARE(success.size(), successes);
        QCOMPARE(texts(failure), errors);
        QCOMPARE(facade()->files().size(), left);
        QVERIFY(facade()->isIdle());
        // Whichever way the lookup ended, its timer must have stopped. One left running could
        // report a timeout for a queue that is already over.
        QVERIFY(!facade()->fileExistsTimer()->isActive());
    }

    void lookupTimesOut()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        QSignalSpy failure(facade(), &ConnectorInstance::sendFileErrorMessage);
        QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/app.apk"), QStringLiteral("app.apk"), 11}};
        facade()->download(items);
        // The 10 seconds are an upper limit. The wait returns as soon as the error arrives, which
        // the lookup timer brings about after 3 seconds without an answer.
        QVERIFY(failure.wait(10000));
        QCOMPARE(texts(failure), QStringList{"1 发送文件超时"});
        QVERIFY(facade()->isIdle());
        QCOMPARE(facade()->files().size(), 1);
        QVERIFY(fake()->sentFiles.isEmpty());
    }

    // A queue whose link is dropped goes on with the next link: the next step begins once it is
    // up. The link that carries the queue saying again that it is up begins nothing.
    void queueResumesWhenTheLinkComesBack()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        fake()->m_bConnected = true;
        QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/a"), QStringLiteral("a"), 3},
                                                     {QStringLiteral("/b"), QStringLiteral("b"), 3}};
        facade()->download(items);
        emit fake()->onConnected(); // the same link again: "a" is still on its way
        QCOMPARE(fake()->sentFiles.size(), 1);
        QSignalSpy failure(facade(), &ConnectorInstance::sendFileErrorMessage);
        // Dropping the link on purpose does not fail a queue. It stays under way without a
        // connector and waits.
        facade()->unlink();
        QVERIFY(failure.isEmpty());
        QVERIFY(facade()->transferUnderWay());

        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        emit fake()->onConnected();
        QCOMPARE(fake()->sentFiles.size(), 1);
        // No success ever came for "a", yet the queue goes on with "b" and does not send "a"
        // again. fake() is the second connector by now, so its list holds just what was sent over
        // the new link.
        QCOMPARE(fake()->sentFiles.first().name, QStringLiteral("b"));
        emit fake()->onConnected(); // "b" is on its way
        QCOMPARE(fake()->sentFiles.size(), 1);
        // A loss reported by the link itself ends the queue, unlike unlink() above. The facade is
        // idle afterwards, so a later connected signal has nothing to resume.
        emit fake()->onConnectErrorMessage(1, QStringLiteral("连接已断开"));
        QVERIFY(!facade()->transferUnderWay());
        emit fake()->onConnected(); // idle now: nothing
        QCOMPARE(fake()->sentFiles.size(), 1);
        QVERIFY(failure.isEmpty());
    }

    // Steps of a transfer: "file" (sendFile), "queue" (download of two firmware images), "ok"
    // (the link's success), "failed", "link lost", "connected" (the link says again that it is
    // up), "cancel", "unlink" and "create" (the link up when it goes). The record holds each step,
    // "refused" when a transfer was refused, the state changes and the reports that followed; the
    // files are those the link was asked to send.
    void transferState_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QStringList>("sentFiles");
        const QString failed = QStringLiteral("1 发送文件失败");
        // The leading "link" marks what came through connectErrorMessage. File errors use id 1 as
        // well and could otherwise be told apart by their wording alone.
        const QString lost = QStringLiteral("link 1 连接已断开");
        // "over" comes before "success", so a listener that hears of the success finds the facade
        // already free for its next transfer.
        QTest::newRow("a file sent") << QStringList{"file", "ok"}
                                     << QStringList{"file", "under way", "ok", "over", "success"} << QStringList{"p"};
        QTest::newRow("a file that fails") << QStringList{"file", "failed"}
                                           << QStringList{"file", "under way", "failed", "over", failed} << QStringList{"p"};
        // Here the connection error is passed on first and the state changes after it. The file
        // gets no error of its own on top of that.
        QTest::newRow("the link lost under a file") << QStringList{"file", "link lost"}
                                                    << QStringList{"file", "under way", "link lost", lost, "over"} << QStringList{"p"};
        QTest::newRow("a file cancelled") << QStringList{"file", "cancel"}
                                          << QStringList{"file", "under way", "cancel", "over"} << QStringList{"p"};
        QTest::newRow("the link says again that it is up")
            << QStringList{"file", "connected", "ok"}
            << QStringList{"file", "under way", "connected", "ok", "over", "success"} << QStringList{"p"};
        QTest::newRow("a second file or queue refused, the first goes on")
            << QStringList{"file", "file", "queue", "ok", "file", "ok"}
            << QStringList{"file", "under way", "file", "refused", "queue", "refused", "ok", "over", "success",
                           "file", "under way", "ok", "over", "success"}
            << QStringList{"p", "p"};
        // The first "ok" ends "a" and starts "b" within the same step. No "over" falls between
        // them, so a file offered at that point is refused too, and success is told once, after
        // "b".
        QTest::newRow("a file refused while a queue runs")
            << QStringList{"queue", "file", "ok", "file", "ok"}
            << QStringList{"queue", "under way", "file", "refused", "ok", "file", "refused", "ok", "over", "success"}
            << QStringList{"a", "b"};
        // A single file has no next step to go on with, so dropping its link ends the transfer.
        // The connection error comes first, then the file's own.
        QTest::newRow("a file whose link the user drops fails")
            << QStringList{"file", "unlink"} << QStringList{"file", "under way", "unlink", "over", lost, failed}
            << QStringList{"p"};
        // Replacing a live link reports no lost connection, so the file error is the one report
        // that tells what happened to the transfer.
        QTest::newRow("a file whose link is replaced fails")
            << QStringList{"file", "create"} << QStringList{"file", "under way", "create", "over", failed}
            << QStringList{"p"};
        // There is no "over" in this record. The queue is still under way without a connector, so
        // the file is refused instead of failing for want of a link.
        QTest::newRow("a dropped queue waits for the next link")
            << QStringList{"queue", "unlink", "file"}
            << QStringList{"queue", "under way", "unlink", lost, "file", "refused"} << QStringList{"a"};
        // The queue's wait for a link ends with it: a link coming up (again) goes on with nothing.
        QTest::newRow("a single file after a cancelled, interrupted queue, the link up again")
            << QStringList{"queue", "unlink", "cancel", "create", "file", "connected", "connected", "ok"}
            << QStringList{"queue", "under way", "unlink", lost, "cancel", "over", "create", "file", "under way",
                           "connected", "connected", "ok", "over", "success"}
            << QStringList{"a", "p"};
    }
    void transferState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, record);
        QFETCH(QStringList, sentFiles);
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        fake()->m_bConnected = true;
        QStringList seen;
        QStringList sent;
        int filesBefore = 0;
        // Context object for the connections below. They end when it is destroyed, and it is
        // declared after the locals the lambdas refer to, so it goes first. Without it the facade
        // would keep calling into variables of a test that has returned.
        QObject listener;
        connect(facade(), &ConnectorInstance::transferStateChanged, &listener, [&](bool underWay) {
            // A transfer says so before the link is asked for anything.
            if (underWay && fake() && fake()->sentFiles.size() != filesBefore)
                seen << QStringLiteral("sent before it was said");
            seen << (underWay ? QStringLiteral("under way") : QStringLiteral("over"));
        });
        connect(facade(), &ConnectorInstance::sendFileSuccess, &listener, [&seen] { seen << QStringLiteral("success"); });
        connect(facade(), &ConnectorInstance::sendFileErrorMessage, &listener,
                [&seen](int id, const QString& text) { seen << QStringLiteral("%1 %2").arg(id).arg(text); });
        connect(facade(), &ConnectorInstance::connectErrorMessage, &listener,
                [&seen](int id, const QString& text) { seen << QStringLiteral("link %1 %2").arg(id).arg(text); });
        for (const QString& step : qAsConst(steps)) {
            seen << step;
            // "unlink" and "create" destroy the connector while the step runs. The QPointer then
            // turns null, and the collecting of sent files below is skipped instead of reading a
            // dead object.
            const QPointer<FakeConnector> link = fake();
            filesBefore = link ? link->sentFiles.size() : 0;
            bool taken = true;
            if (step == QLatin1String("file")) {
                taken = facade()->sendFile(QStringLiteral("/p.bin"), 4, QStringLiteral("p"), false);
            } else if (step == QLatin1String("queue")) {
                QList<ConnectorInstance::DownloadItem> items{{QStringLiteral("/a"), QStringLiteral("a"), 3},
                                                             {QStringLiteral("/b"), QStringLiteral("b"), 3}};
                taken = facade()->download(items);
                // A queue that is taken empties the caller's list; a refused one leaves it
                // untouched, so the caller still holds its items.
                QCOMPARE(items.isEmpty(), taken);
            } else if (step == QLatin1String("ok")) {
                emit fake()->onSendFileSuccess();
            } else if (step == QLatin1String("failed")) {
                emit fake()->onSendFileErrorMessage(1, QStringLiteral("发送文件失败"));
            } else if (step == QLatin1String("link lost")) {
                emit fake()->onConnectErrorMessage(1, QStringLiteral("连接已断开"));
            } else if (step == QLatin1String("connected")) {
                emit fake()->onConnected();
            } else if (step == QLatin1String("cancel")) {
                facade()->cancel();
            } else if (step == QLatin1String("unlink")) {
                facade()->unlink();
            } else if (step == QLatin1String("create")) {
                facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
            }
            if (!taken)
                seen << QStringLiteral("refused");
            if (link) {
                for (int i = filesBefore; i < link->sentFiles.size(); ++i)
                    sent << link->sentFiles.at(i).name;
            }
        }
        QCOMPARE(seen, record);
        // lastIndexOf gives -1 for a missing entry. The dropped queue has "under way" at 1 and no
        // "over", and 1 > -1 means still running. For a file sent it is 1 against 3, so the
        // transfer has ended.
        QCOMPARE(facade()->transferUnderWay(), record.lastIndexOf("under way") > record.lastIndexOf("over"));
        QCOMPARE(sent, sentFiles);
    }

    void emptyQueue()
    {
        facade()->Create(Net::CONNECT_USB, Net::Attribute_t());
        QSignalSpy count(facade(), &ConnectorInstance::sigSendFileCountProgress);
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        QList<ConnectorInstance::DownloadItem> items;
        // An empty list starts no transfer, so neither a count nor a success is told. A caller
        // waiting for sendFileSuccess would not hear from this call.
        facade()->download(items);
        QVERIFY(facade()->isIdle());
        QVERIFY(items.isEmpty());
        QCOMPARE(count.size() + success.size(), 0);
    }

    // The firmware dialog's way: its own handle answers the lookup and may start the queue from
    // inside the answer, which replaces the handle while it runs.
    void fileExistsHandleMayReplaceItself()
    {
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        Recorder dialog;
        facade()->setFileExistsHandle(&dialog, &Recorder::startQueueFromAnswer);
        // A lookup on its own, outside a queue, sends one query and runs the same timer. This
        // query is the first of the two packets counted further down.
        facade()->fileExists(11, QStringLiteral("/version.txt"), QStringLiteral("version.txt"));
        QVERIFY(facade()->fileExistsTimer()->isActive());
        fake()->receive(existsAnswer(1));
        QCOMPARE(dialog.frames.size(), 1);
        // The queue runs with the internal handle now, and asks about its own file.
        QCOMPARE(fake()->packets.size(), 2);
        // This answers the queue's own query, so the recorder's count stays at one. Byte 11 is 1,
        // the robot does not hold the file, and the queue sends it.
        fake()->receive(existsAnswer(1));
        QCOMPARE(dialog.frames.size(), 1);
        QCOMPARE(fake()->sentFiles.size(), 1);
        QCOMPARE(fake()->sentFiles.first().name, QStringLiteral("a.apk"));
    }

    void installCommand()
    {
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        facade()->sendStartInstallApkCommand();
        QCOMPARE(fake()->packets.size(), 1);
        // The packet must equal the protocol's own frame byte for byte. It goes out on the command
        // channel, while the file lookups use the file channel.
        QCOMPARE(fake()->packets.first().first, QuorinTest::takeFrame(Net::Protocol::startInstallApk()));
        QCOMPARE(fake()->packets.first().second, int(Net::CHANNEL_COMMAND_DATAGRAM));
    }
};

// The test class and Recorder use Q_OBJECT in a source file, so the moc output has to be included
// here, after both are defined.
QUORIN_TEST_MAIN(TestConnectorInstance)
#include "tst_connectorinstance.moc"
