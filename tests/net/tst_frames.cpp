// Robot frames byte for byte: device commands of every model and the link messages.
#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "core/CommonHelper.h"
#include "net/Protocol.h"

using QuorinTest::takeFrame;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the expected frames can be
// written with spaces and split over several string literals.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Link messages take their type byte from the current project type.
QByteArray withProjectType(int type, const std::function<QByteArray()>& build)
{
    // The type lives in a singleton, so it must be set before the builder runs. That is why
    // callers pass a lambda: a frame built as a plain argument would already carry the type byte
    // of the old setting.
    CommonHelper::getInstance()->setProjectType(type);
    const QByteArray frame = build();
    // Goes back to the fixed 27 that initTestCase sets, not to whatever value was there before.
    // Later rows built without this helper rely on it.
    CommonHelper::getInstance()->setProjectType(27);
    return frame;
}

// Takes plain ints so that the tables can pass values as they are, then narrows them to the field
// widths. A speed of -100 becomes the byte 0x9C, and a param keeps its low 16 bits.
Motor::MotorPorperty_t motor(int enable, int flagBit6, int mode, int flagBit1, int isVariable, int param, int speed)
{
    Motor::MotorPorperty_t m;
    m.enable = quint8(enable);
    m.flagBit6 = quint8(flagBit6);
    m.mode = quint8(mode);
    m.flagBit1 = quint8(flagBit1);
    m.isVariable = quint8(isVariable);
    m.param = quint16(param);
    m.speed = qint8(speed);
    return m;
}

} // namespace

// The expected bytes follow one layout: AA 55, a big-endian length, a type byte, a command, a
// sub-command, four zero bytes, the payload from index 11 and a checksum as the last byte. The
// length counts what follows it, so it is the frame size minus 4, and a frame without payload has
// 12 bytes. The checksum is the low byte of the sum of all bytes before it. The _data slots call
// the builders, and the slots of the same name compare the results.
class TestFrames : public QObject
{
    Q_OBJECT
private:
    // Must live as long as the test object, since the data slots read the file in it while they
    // build their rows. The directory is removed with the object.
    QTemporaryDir m_dir;
    QString m_abc; // a file holding the three bytes "abc"

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot before any data slot, so the file and the project type are in
        // place when the first rows call the builders. A failed check here ends the run before any
        // frame is built.
        QVERIFY(m_dir.isValid());
        m_abc = m_dir.filePath(QStringLiteral("abc.bin"));
        QVERIFY(QuorinTest::writeFile(m_abc, "abc"));
        // With type 27 the link messages carry the type byte 0, which is what rows built outside
        // withProjectType expect.
        CommonHelper::getInstance()->setProjectType(27);
    }

    // Frames printed in the protocol's own documentation.
    void referenceFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        using namespace Net::Protocol;
        // Length 0x10 is 16, and with the 4 bytes up to the end of the length field the frame has
        // 20. The sum is 0xFF for AA 55, then 10 + 01 + 0A + 05 + 01 more, giving 0x120, of which
        // 0x20 is kept.
        QTest::newRow("CloseDevice(1, 0)") << takeFrame(CloseDevice(1, 0))
            << hex("AA 55 00 10 01 0A 05 00 00 00 00 00 00 00 01 00 00 00 00 20");
        // The project type changes the sub-command as well as the type byte: 08 00 07 here, 00 00
        // 02 for type 27 and 2B 00 52 for type 43, all with the same payload.
        QTest::newRow("appInfo, type 8") << withProjectType(8, [] { return takeFrame(appInfo({}, {})); })
            << hex("AA 55 00 15 08 00 07 00 00 00 00 03 01 00 01 03 00 00 00 01 02 02 00 00 30");
        QTest::newRow("keeplivefeedback, type byte 0") << takeFrame(keeplivefeedback({}, {}))
            << hex("AA 55 00 15 00 00 04 00 00 00 00 02 01 00 01 03 00 00 00 01 02 02 00 00 24");
        // Project type 73 is sent as 8, the mapping that the goConnectType rows check on their
        // own.
        QTest::newRow("getApkVerCode, type byte 8") << withProjectType(73, [] { return takeFrame(getApkVerCode()); })
            << hex("AA 55 00 08 08 00 0A 00 00 00 00 19");
        QTest::newRow("startInstallApk") << takeFrame(startInstallApk()) << hex("AA 55 00 08 00 00 0B 00 00 00 00 12");
        QTest::newRow("sendFileFinished") << takeFrame(sendFileFinished()) << hex("AA 55 00 08 00 01 04 00 00 00 00 0C");
        // Shared by the next two rows: an empty name must give the very same frame as the name
        // "ProgramA", so that text is the builder's fallback.
        const QByteArray request = hex("AA 55 00 1A 00 01 01 00 00 00 00 03 04 03 00 00 00 C2 41 24 35"
                                       " 50 72 6F 67 72 61 6D 41 9A");
        QTest::newRow("startSendFileRequest") << takeFrame(startSendFileRequest(3, 4, m_abc, "ProgramA")) << request;
        QTest::newRow("startSendFileRequest, no name") << takeFrame(startSendFileRequest(3, 4, m_abc, QString())) << request;
        // The 99 does not show up as 0x63 anywhere in the payload; the two bytes ahead of the
        // file's data are 0B 04. The eight bytes after them match those of the request above, as
        // both describe the same file.
        QTest::newRow("fileExists") << takeFrame(fileExists(99, m_abc, "ProgramA"))
            << hex("AA 55 00 1A 00 01 08 00 00 00 00 0B 04 03 00 00 00 C2 41 24 35 50 72 6F 67 72 61 6D 41 A9");
        const QByteArray abc("abc");
        // The builder takes a pointer, so the array is a named local rather than a temporary. Its
        // bytes go in raw, with no length of their own: the frame length 0x0B is 7 + 3 + 1.
        QTest::newRow("sendFileData") << takeFrame(sendFileData(&abc)) << hex("AA 55 00 0B 00 01 03 00 00 00 00 61 62 63 34");
        QTest::newRow("sendFaceTrackRequest(5)") << takeFrame(sendFaceTrackRequest(5))
            << hex("AA 55 00 0A 00 09 04 00 00 00 00 01 05 1C");
        // 0x16 is 22, and 22 pairs of a number and a value follow, numbered 01 to 16 in hex. True
        // gives the value 01 and false gives 02, so the checksum of the false frame is 22 higher:
        // 0x7B against 0x65.
        QTest::newRow("steeringControl(true)") << takeFrame(steeringControl(true))
            << hex("AA 55 00 35 00 A3 65 00 00 00 00 16 01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01 09 01 0A 01"
                   " 0B 01 0C 01 0D 01 0E 01 0F 01 10 01 11 01 12 01 13 01 14 01 15 01 16 01 65");
    }
    void referenceFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex text, so a failure shows the differing bytes in the same form as
        // the tables.
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // Each builder family at least once, checksums included.
    void moreFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        using namespace Net::Protocol;
        // Ints go out as four bytes, high byte first, which the id 0x01020304 makes visible. A
        // negative speed is sent in two's complement, so -100 is FF FF FF 9C.
        QTest::newRow("OpenMotor, negative speed") << takeFrame(OpenMotor(0x01020304, 1, 0, -100))
            << hex("AA 55 00 18 01 0A 01 00 00 00 00 01 02 03 04 00 00 00 01 00 00 00 00 FF FF FF 9C C7");
        QTest::newRow("OpenSpeaker(int, int, int)") << takeFrame(OpenSpeaker(9, 1, 2))
            << hex("AA 55 00 14 01 0A 02 00 00 00 00 00 00 00 09 00 00 00 01 00 00 00 02 2C");
        // The name fills a fixed field of 19 bytes, followed by one byte for the flag. The last of
        // the 20 bytes after the id is therefore the flag false, not padding.
        QTest::newRow("speaker name padded") << takeFrame(OpenSpeaker(7, std::string("abc"), false))
            << hex("AA 55 00 20 01 0A 12 00 00 00 00 00 00 00 07 61 62 63 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   " 00 00 00 00 69");
        // The name stops at 'S' (0x53), the 19th byte, and the flag 01 comes right after it. A
        // name that fills the field has no zero behind it to end it.
        QTest::newRow("speaker name of 25 bytes cut to 19")
            << takeFrame(OpenSpeaker(7, std::string("ABCDEFGHIJKLMNOPQRSTUVWXY"), true))
            << hex("AA 55 00 20 01 0A 12 00 00 00 00 00 00 00 07 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50"
                   " 51 52 53 01 C2");
        // Four zero bytes stand between the id and the text, so text starts at index 19. They are
        // sent even when there is no text.
        QTest::newRow("empty display text") << takeFrame(DisplayString(2, std::string()))
            << hex("AA 55 00 10 01 0A 04 00 00 00 00 00 00 00 02 00 00 00 00 20");
        // The length counts UTF-8 bytes, not characters: two characters take six bytes, so it is
        // 0x10 + 6 = 0x16.
        QTest::newRow("display text in UTF-8") << takeFrame(DisplayString(2, QStringLiteral("你好").toStdString()))
            << hex("AA 55 00 16 01 0A 04 00 00 00 00 00 00 00 02 00 00 00 00 E4 BD A0 E5 A5 BD AE");
        // The third argument goes out before the second: (5, 0, 3) is sent as 5, 3, 0. The t9
        // builder of the same name keeps 5, 0, 3, so the two cannot share an encoding.
        QTest::newRow("colour first") << takeFrame(RecognitionColor(5, 0, 3))
            << hex("AA 55 00 14 01 0A 09 00 00 00 00 00 00 00 05 00 00 00 03 00 00 00 00 2F");
        // Only the id is a four-byte int here. The other four arguments take one byte each, and
        // four zero bytes close the payload.
        QTest::newRow("BalanceCar bytes and zero tail") << takeFrame(BalanceCar(6, 1, 2, 3, 4))
            << hex("AA 55 00 14 01 0A 19 00 00 00 00 00 00 00 06 01 02 03 04 00 00 00 00 47");
        // Ports B and D named, as the online primitives fill them.
        const std::vector<Motor::MotorPorperty_t> twoPorts{
            motor(0, 0, 0, 0, 0, 0, 0), motor(1, 0, 0, 0, 0, 0, -100), motor(0, 0, 0, 0, 0, 0, 0),
            motor(1, 0, 0, 0, 0, 0, 55)};
        // The payload is grouped by field, not by motor: four packed flag bytes, four 16-bit
        // params, then four speed bytes. Ports B and D are entries 1 and 3, hence 00 80 00 80 at
        // the front and 00 9C 00 37 at the end.
        QTest::newRow("small motors, ports B and D") << takeFrame(OpenAllSmallMotor(8, twoPorts))
            << hex("AA 55 00 1C 01 0A 21 00 00 00 00 00 00 00 08 00 80 00 80 00 00 00 00 00 00 00 00 00 9C 00 37 22");
        // Every packed bit, and a vector short of four entries.
        const std::vector<Motor::MotorPorperty_t> allBits{motor(1, 1, 3, 1, 1, 0x1234, 7), motor(2, 2, 1, 0, 0, 0, 0)};
        // The first entry sets every flag and packs to CF. The second gives 84: enable 2 counts as
        // on (80), bit 6 needs exactly 1 and stays clear, and mode 1 adds 04. The two entries the
        // vector lacks are sent as zeros, so the payload keeps its size.
        QTest::newRow("big motors, packed bits, two entries") << takeFrame(OpenAllBigMotor(8, allBits))
            << hex("AA 55 00 1C 01 0A 23 00 00 00 00 00 00 00 08 CF 84 00 00 12 34 00 00 00 00 00 00 07 00 00 00 F1");
        QTest::newRow("NeckLight, no session") << takeFrame(NeckLight(1, 2, 3))
            << hex("AA 55 00 0B 01 A3 32 00 00 00 00 01 02 03 E6");
        QTest::newRow("t9 colour in parameter order") << takeFrame(t9::RecognitionColor(5, 0, 3))
            << hex("AA 55 00 14 0A 0D 09 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 03 3B");
        // The float is the exception to the byte order: 1.0f is 0x3F800000 and goes out low byte
        // first as 00 00 80 3F, while the ints around it stay high byte first.
        QTest::newRow("t9 smart light, little-endian float") << takeFrame(t9::SmartLight(1, 2, 1, 1.0f, 255, 0, 16))
            << hex("AA 55 00 24 0A 0D 13 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 01 00 00 80 3F 00 00 00 FF"
                   " 00 00 00 00 00 00 00 10 1F");
        // Here the name takes only its own bytes, so the length varies with it: 7 + 4 for the id +
        // 5 for the name + 1 = 0x11.
        QTest::newRow("t9 speaker name, no padding") << takeFrame(t9::OpenSpeaker(3, std::string("dongw")))
            << hex("AA 55 00 11 0A 0D 14 00 00 00 00 00 00 00 03 64 6F 6E 67 77 5D");
        QTest::newRow("t9 magnetic sensor, zero tail") << takeFrame(t9::MagneticSensor(1, 2))
            << hex("AA 55 00 14 0A 0D 12 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 3F");
        QTest::newRow("t9 electromagnet flag as Int32") << takeFrame(t9::MagneticPlug(4, 1, true))
            << hex("AA 55 00 14 0A 0D 18 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00 01 48");
        // The second argument is a single byte and the third a four-byte int, so the payload is 4
        // + 1 + 4 bytes and the frame has 21.
        QTest::newRow("P5_Move") << takeFrame(P5_Move(2, 1, 100))
            << hex("AA 55 00 11 10 05 01 00 00 00 00 00 00 00 02 01 00 00 00 64 8D");
        QTest::newRow("P5_Microphone, zero tail") << takeFrame(P5_Microphone(2, 7))
            << hex("AA 55 00 11 10 05 17 00 00 00 00 00 00 00 02 07 00 00 00 00 45");
        QTest::newRow("P5_Led2") << takeFrame(P5_Led2(2, 3, 4)) << hex("AA 55 00 0E 10 05 0C 00 00 00 00 00 00 00 02 03 04 37");
        QTest::newRow("P5_Display") << takeFrame(P5_Display(2, std::string("hi")))
            << hex("AA 55 00 12 10 05 1A 00 00 00 00 00 00 00 02 00 00 00 00 68 69 13");
        QTest::newRow("appInfo, type 27") << takeFrame(appInfo({}, {}))
            << hex("AA 55 00 15 00 00 02 00 00 00 00 03 01 00 01 03 00 00 00 01 02 02 00 00 23");
        QTest::newRow("appInfo, type 43") << withProjectType(43, [] { return takeFrame(appInfo({}, {})); })
            << hex("AA 55 00 15 2B 00 52 00 00 00 00 03 01 00 01 03 00 00 00 01 02 02 00 00 9E");
        // The two texts are joined by a comma (2C) with no lengths of their own.
        QTest::newRow("boardcast") << takeFrame(boardcast("bot", "pw"))
            << hex("AA 55 00 0E 00 00 01 00 00 00 00 62 6F 74 2C 70 77 66");
        // The text has its own 16-bit length in front, high byte first: 00 02 for "{}". The type
        // byte is 1 although the project type is 27, so this message does not follow the current
        // type.
        QTest::newRow("sendApkVerCode, type byte 1") << takeFrame(sendApkVerCode("{}"))
            << hex("AA 55 00 0C 01 A0 0A 00 00 00 00 00 02 7B 7D B0");
        QTest::newRow("getAllSteeringValue") << takeFrame(getAllSteeringValue()) << hex("AA 55 00 08 00 A3 61 00 00 00 00 0B");
        QTest::newRow("steeringControl(false)") << takeFrame(steeringControl(false))
            << hex("AA 55 00 35 00 A3 65 00 00 00 00 16 01 02 02 02 03 02 04 02 05 02 06 02 07 02 08 02 09 02 0A 02"
                   " 0B 02 0C 02 0D 02 0E 02 0F 02 10 02 11 02 12 02 13 02 14 02 15 02 16 02 7B");
        QTest::newRow("file request, UTF-8 name") << takeFrame(startSendFileRequest(3, 4, m_abc, QStringLiteral("程序")))
            << hex("AA 55 00 18 00 01 01 00 00 00 00 03 04 03 00 00 00 C2 41 24 35 E7 A8 8B E5 BA 8F C7");
        // A file that does not exist still yields a full frame. The eight bytes that depend on the
        // file are zero, and the name follows as usual.
        QTest::newRow("file request, missing file") << takeFrame(startSendFileRequest(11, 11, m_dir.filePath("none"), "A"))
            << hex("AA 55 00 13 00 01 01 00 00 00 00 0B 0B 00 00 00 00 00 00 00 00 41 6B");
    }
    void moreFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // Sub-command and frame length of every device builder, from the builder tables.
    void deviceBuilders_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("subCommand");
        // The size of the whole frame, 4 more than the value in its length field.
        QTest::addColumn<int>("length");
        using namespace Net::Protocol;
        // Four entries, one for each motor the payload has room for. Their values do not matter
        // here, as these rows check only codes and sizes.
        const std::vector<Motor::MotorPorperty_t> four(4);
        // Keeps each builder on one line. The expected size follows from the payload: four ints in
        // OpenMotor give 11 + 16 + 1 = 28, and a session id alone gives 11 + 4 + 1 = 16.
        const auto row = [](const char* name, Net::CByteBuffer* frame, int type, int command, int sub, int length) {
            QTest::newRow(name) << takeFrame(frame) << type << command << sub << length;
        };
        row("OpenMotor", OpenMotor(1, 2, 3, 4), 1, 0x0A, 0x01, 28);
        row("OpenSpeaker(i,i,i)", OpenSpeaker(1, 2, 3), 1, 0x0A, 0x02, 24);
        // The size stays 36 even for a name of one byte, because of the fixed name field.
        row("OpenSpeaker(i,s,b)", OpenSpeaker(1, std::string("x"), true), 1, 0x0A, 0x12, 36);
        row("OpenLed", OpenLed(1, 2), 1, 0x0A, 0x03, 20);
        row("DisplayString", DisplayString(1, std::string("abcd")), 1, 0x0A, 0x04, 24);
        // Pictures and texts share sub-command 0x04. The sizes agree here only because "abcd" is
        // as long as the int that a picture sends.
        row("DisplayPicture", DisplayPicture(1, 2), 1, 0x0A, 0x04, 24);
        row("CloseDevice", CloseDevice(1, 2), 1, 0x0A, 0x05, 20);
        // The four short close builders take only the session id, yet their frames are as long as
        // CloseDevice's, so they too send a second int.
        row("CloseMotor", CloseMotor(1), 1, 0x0A, 0x05, 20);
        row("CloseSpeaker", CloseSpeaker(1), 1, 0x0A, 0x05, 20);
        row("CloseLed", CloseLed(1), 1, 0x0A, 0x05, 20);
        row("CloseDisplay", CloseDisplay(1), 1, 0x0A, 0x05, 20);
        row("UltrasoundForObstacle", UltrasoundForObstacle(1, 2), 1, 0x0A, 0x06, 20);
        row("UltrasoundForLen", UltrasoundForLen(1, 2), 1, 0x0A, 0x07, 20);
        row("TouchSomething", TouchSomething(1, 2), 1, 0x0A, 0x08, 20);
        row("RecognitionColor", RecognitionColor(1, 2, 3), 1, 0x0A, 0x09, 24);
        row("DetectGray", DetectGray(1, 2), 1, 0x0A, 0x0A, 20);
        row("TakePhoto", TakePhoto(1, 2), 1, 0x0A, 0x0B, 20);
        row("ResetClock", ResetClock(1), 1, 0x0A, 0x0C, 16);
        row("SysTime", SysTime(1), 1, 0x0A, 0x0D, 16);
        row("CompassAdjust", CompassAdjust(1), 1, 0x0A, 0x0E, 16);
        row("CompassValue", CompassValue(1), 1, 0x0A, 0x0F, 16);
        row("GyroValue", GyroValue(1, 2), 1, 0x0A, 0x10, 20);
        row("MicrophoneRecode", MicrophoneRecode(1, 2, 3), 1, 0x0A, 0x11, 24);
        row("ClosedLoopMotor", ClosedLoopMotor(1, 2, 3, 4), 1, 0x0A, 0x17, 28);
        row("ClosedLoopMotorMode", ClosedLoopMotorMode(1, 2, 3, 4, 5, 6), 1, 0x0A, 0x18, 36);
        row("BalanceCar", BalanceCar(1, 2, 3, 4, 5), 1, 0x0A, 0x19, 24);
        row("OpenAllSmallMotor", OpenAllSmallMotor(1, four), 1, 0x0A, 0x21, 32);
        row("OpenAllBigMotor", OpenAllBigMotor(1, four), 1, 0x0A, 0x23, 32);
        row("NeckLight", NeckLight(1, 2, 3), 1, 0xA3, 0x32, 15);

        // The t9 builders differ from the ones above by type 10 and command 0x0D. Sub-commands
        // 0x12, 0x17 and 0x18 mean other calls here than they do under command 0x0A, so a
        // sub-command can be read only together with its command.
        row("t9 OpenMotor", t9::OpenMotor(1, 2, 3, 4), 10, 0x0D, 0x01, 28);
        row("t9 OpenSpeaker(i,i,i)", t9::OpenSpeaker(1, 2, 3), 10, 0x0D, 0x02, 24);
        row("t9 OpenLed", t9::OpenLed(1, 2), 10, 0x0D, 0x03, 20);
        row("t9 DisplayString", t9::DisplayString(1, std::string("abcd")), 10, 0x0D, 0x04, 24);
        row("t9 DisplayPicture", t9::DisplayPicture(1, 2), 10, 0x0D, 0x04, 24);
        row("t9 CloseDevice", t9::CloseDevice(1, 2), 10, 0x0D, 0x05, 20);
        row("t9 CloseMotor", t9::CloseMotor(1), 10, 0x0D, 0x05, 20);
        row("t9 CloseSpeaker", t9::CloseSpeaker(1), 10, 0x0D, 0x05, 20);
        row("t9 CloseLed", t9::CloseLed(1), 10, 0x0D, 0x05, 20);
        row("t9 CloseDisplay", t9::CloseDisplay(1), 10, 0x0D, 0x05, 20);
        row("t9 UltrasoundForObstacle", t9::UltrasoundForObstacle(1, 2), 10, 0x0D, 0x06, 20);
        row("t9 UltrasoundForLen", t9::UltrasoundForLen(1, 2), 10, 0x0D, 0x07, 20);
        row("t9 TouchSomething", t9::TouchSomething(1, 2), 10, 0x0D, 0x08, 20);
        row("t9 RecognitionColor", t9::RecognitionColor(1, 2, 3), 10, 0x0D, 0x09, 24);
        row("t9 DetectGray", t9::DetectGray(1, 2), 10, 0x0D, 0x0A, 20);
        row("t9 TakePhoto", t9::TakePhoto(1, 2), 10, 0x0D, 0x0B, 20);
        row("t9 ResetClock", t9::ResetClock(1), 10, 0x0D, 0x0C, 16);
        row("t9 SysTime", t9::SysTime(1), 10, 0x0D, 0x0D, 16);
        row("t9 CompassAdjust", t9::CompassAdjust(1), 10, 0x0D, 0x0E, 16);
        row("t9 CompassValue", t9::CompassValue(1), 10, 0x0D, 0x0F, 16);
        row("t9 GyroValue", t9::GyroValue(1, 2), 10, 0x0D, 0x10, 20);
        row("t9 MicrophoneRecode", t9::MicrophoneRecode(1, 2, 3), 10, 0x0D, 0x11, 24);
        row("t9 MagneticSensor", t9::MagneticSensor(1, 2), 10, 0x0D, 0x12, 24);
        row("t9 SmartLight", t9::SmartLight(1, 2, 3, 4.5f, 5, 6, 7), 10, 0x0D, 0x13, 40);
        row("t9 OpenSpeaker(i,s)", t9::OpenSpeaker(1, std::string("12345")), 10, 0x0D, 0x14, 21);
        row("t9 Flame", t9::Flame(1, 2), 10, 0x0D, 0x15, 20);
        row("t9 Temperature", t9::Temperature(1, 2), 10, 0x0D, 0x16, 20);
        row("t9 SmartMotor", t9::SmartMotor(1, 2, 3, 4), 10, 0x0D, 0x17, 28);
        row("t9 MagneticPlug", t9::MagneticPlug(1, 2, false), 10, 0x0D, 0x18, 24);
        row("t9 Infrared", t9::Infrared(1), 10, 0x0D, 0x19, 16);
        row("t9 Volume", t9::Volume(1), 10, 0x0D, 0x1A, 16);
        row("t9 Lighteness", t9::Lighteness(1), 10, 0x0D, 0x1B, 16);

        // Many P5 arguments take one byte, which the sizes show: P5_Led1 has 11 + 4 + 1 + 1 = 17
        // bytes, while P5_Motor with an int has 20.
        row("P5_Move", P5_Move(1, 2, 3), 16, 0x05, 0x01, 21);
        row("P5_Rotate", P5_Rotate(1, 2, 3), 16, 0x05, 0x02, 21);
        row("P5_Wise", P5_Wise(1, 2, 3, 4), 16, 0x05, 0x03, 25);
        row("P5_Stop", P5_Stop(1), 16, 0x05, 0x04, 16);
        row("P5_Motor", P5_Motor(1, 2), 16, 0x05, 0x05, 20);
        row("P5_StopMotor", P5_StopMotor(1), 16, 0x05, 0x06, 16);
        row("P5_Neck1", P5_Neck1(1, 2), 16, 0x05, 0x07, 20);
        row("P5_Neck2", P5_Neck2(1, 2), 16, 0x05, 0x08, 20);
        row("P5_StopVoice", P5_StopVoice(1), 16, 0x05, 0x0A, 16);
        row("P5_Led1", P5_Led1(1, 2), 16, 0x05, 0x0B, 17);
        row("P5_Led2", P5_Led2(1, 2, 3), 16, 0x05, 0x0C, 18);
        row("P5_Led3", P5_Led3(1, 2, 3), 16, 0x05, 0x0D, 18);
        row("P5_Led4", P5_Led4(1, 2, 3), 16, 0x05, 0x0E, 18);
        row("P5_FindBar", P5_FindBar(1, 2), 16, 0x05, 0x0F, 17);
        row("P5_FindDistance", P5_FindDistance(1, 2), 16, 0x05, 0x10, 17);
        row("P5_FindObject", P5_FindObject(1, 2), 16, 0x05, 0x11, 17);
        row("P5_GetGray", P5_GetGray(1, 2), 16, 0x05, 0x13, 17);
        row("P5_GetCompassAngle", P5_GetCompassAngle(1), 16, 0x05, 0x14, 16);
        row("P5_GetGyro", P5_GetGyro(1, 2), 16, 0x05, 0x15, 17);
        row("P5_GetHang", P5_GetHang(1, 2), 16, 0x05, 0x16, 17);
        row("P5_Microphone", P5_Microphone(1, 2), 16, 0x05, 0x17, 21);
        row("P5_ResetTime", P5_ResetTime(1), 16, 0x05, 0x18, 16);
        row("P5_GetSystemTime", P5_GetSystemTime(1), 16, 0x05, 0x19, 16);
        row("P5_Display", P5_Display(1, std::string("abcd")), 16, 0x05, 0x1A, 24);
        row("P5_GetTouch", P5_GetTouch(1), 16, 0x05, 0x1B, 16);
        row("P5_Camera", P5_Camera(1), 16, 0x05, 0x1C, 16);
        row("P5_CompassZero", P5_CompassZero(1), 16, 0x05, 0x1D, 16);
        row("P5_Voice1", P5_Voice1(1, 2), 16, 0x05, 0x1E, 17);
        row("P5_Voice2", P5_Voice2(1, 2), 16, 0x05, 0x1F, 17);
        row("P5_Voice3", P5_Voice3(1, 2), 16, 0x05, 0x20, 17);
    }
    void deviceBuilders()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, type);
        QFETCH(int, command);
        QFETCH(int, subCommand);
        QFETCH(int, length);
        // Must come first: QCOMPARE leaves the slot on a mismatch, so the index length - 1 further
        // down is known to be inside the frame.
        QCOMPARE(frame.size(), length);
        // The cast to quint8 matters because char may be signed; a command such as 0xA3 would
        // otherwise compare as a negative number.
        QCOMPARE(quint8(frame.at(4)), quint8(type));
        QCOMPARE(quint8(frame.at(5)), quint8(command));
        QCOMPARE(quint8(frame.at(6)), quint8(subCommand));
        QCOMPARE((quint8(frame.at(2)) << 8) | quint8(frame.at(3)), length - 4);
        // The end index is inclusive, so length - 2 is the last byte before the checksum itself.
        QCOMPARE(Net::Protocol::checkSum(frame, 0, length - 2), quint8(frame.at(length - 1)));
        // Every builder but the neck light starts its payload with the session id 1.
        if (command != 0xA3)
            QCOMPARE(frame.mid(11, 4), hex("00 00 00 01"));
    }

    // A text beyond the 16-bit length field is cut to fit, never wrapping the length.
    void overlongTextsAreCut_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // Index of the first text byte: 11 + 4 for the id, plus the four zero bytes in the display
        // frames. The t9 speaker frame has none, so its text starts at 15.
        QTest::addColumn<int>("textStart");
        // U+4F60 takes three bytes in UTF-8. The 90000 bytes exceed the 65535 that the length
        // field can hold, and a cut at an arbitrary byte could split a character.
        const std::string text = QString(30000, QChar(0x4F60)).toStdString(); // 90000 bytes
        QTest::newRow("DisplayString") << takeFrame(Net::Protocol::DisplayString(1, text)) << 19;
        QTest::newRow("t9 DisplayString") << takeFrame(Net::Protocol::t9::DisplayString(1, text)) << 19;
        QTest::newRow("P5_Display") << takeFrame(Net::Protocol::P5_Display(1, text)) << 19;
        QTest::newRow("t9 OpenSpeaker") << takeFrame(Net::Protocol::t9::OpenSpeaker(1, text)) << 15;
    }
    void overlongTextsAreCut()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, textStart);
        QVERIFY(frame.size() <= 0xFFFF + 4);
        // Guards against cutting too much. Dropping a split character wastes at most two bytes: a
        // display text has room for 65519 bytes, holds 65517 in whole characters, and gives a
        // frame of 65537.
        QVERIFY(frame.size() > 0xFFFF + 4 - 3);
        QCOMPARE((quint8(frame.at(2)) << 8) | quint8(frame.at(3)), frame.size() - 4);
        QCOMPARE(Net::Protocol::checkSum(frame, 0, frame.size() - 2), quint8(frame.at(frame.size() - 1)));
        // Whole characters only.
        const QByteArray text = frame.mid(textStart, frame.size() - 1 - textStart);
        QCOMPARE(text.size() % 3, 0);
        // A broken character would decode to a replacement character, so this also catches a cut
        // that happens to leave a multiple of three bytes.
        QCOMPARE(QString::fromUtf8(text), QString(text.size() / 3, QChar(0x4F60)));
    }

    void motorPacking_data()
    {
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("flagBit6");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flagBit1");
        QTest::addColumn<int>("isVariable");
        // Bits from the top: enable is 0x80, flagBit6 0x40, mode 0x0C, flagBit1 0x02 and
        // isVariable 0x01.
        QTest::addColumn<int>("packed");
        QTest::newRow("unnamed port") << 0 << 0 << 0 << 0 << 0 << 0x00;
        QTest::newRow("named port") << 1 << 0 << 0 << 0 << 0 << 0x80;
        QTest::newRow("any non-zero enable") << 5 << 0 << 0 << 0 << 0 << 0x80;
        QTest::newRow("bit 6 only for 1") << 0 << 1 << 0 << 0 << 0 << 0x40;
        QTest::newRow("bit 6 not for 2") << 0 << 2 << 0 << 0 << 0 << 0x00;
        // Mode 7 keeps its low two bits, 3, which shifted left by two are 0x0C. Without the mask
        // the third bit would land in 0x10.
        QTest::newRow("mode masked to two bits") << 0 << 0 << 7 << 0 << 0 << 0x0C;
        QTest::newRow("program variable") << 1 << 0 << 0 << 0 << 1 << 0x81;
        QTest::newRow("all") << 1 << 1 << 3 << 1 << 1 << 0xCF;
    }
    void motorPacking()
    {
        QFETCH(int, enable);
        QFETCH(int, flagBit6);
        QFETCH(int, mode);
        QFETCH(int, flagBit1);
        QFETCH(int, isVariable);
        QFETCH(int, packed);
        QCOMPARE(int(Motor::motorPorpertyPack(motor(enable, flagBit6, mode, flagBit1, isVariable, 0, 0))), packed);
        // modeFlag returns the mode bits already shifted into place. No other field reaches bits 2
        // and 3, so masking the packed byte with 0x0C isolates the same value.
        QCOMPARE(int(Motor::modeFlag(static_cast<signed char>(mode))), packed & 0x0C);
    }

    void goConnectType_data()
    {
        QTest::addColumn<int>("projectType");
        // The type is passed in directly, so these rows do not touch the shared project type. They
        // sit on both sides of the special values, such as 72 and 74 around 73, to catch a range
        // where a single value is meant.
        QTest::addColumn<int>("typeByte");
        // Family 1 (outside 12..77 too): 8, 73, 75 -> 8; 10 -> 10; the rest 0.
        QTest::newRow("7") << 7 << 0;
        QTest::newRow("8") << 8 << 8;
        QTest::newRow("9") << 9 << 0;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("11") << 11 << 0;
        QTest::newRow("13") << 13 << 0;
        QTest::newRow("27") << 27 << 0;
        QTest::newRow("72") << 72 << 0;
        QTest::newRow("73") << 73 << 8;
        QTest::newRow("74") << 74 << 0;
        QTest::newRow("75") << 75 << 8;
        QTest::newRow("78") << 78 << 0;
        // Families 2 and 3: 0.
        QTest::newRow("12") << 12 << 0;
        QTest::newRow("21") << 21 << 0;
        QTest::newRow("76") << 76 << 0;
        QTest::newRow("77") << 77 << 0;
        QTest::newRow("32") << 32 << 0;
        QTest::newRow("35") << 35 << 0;
        QTest::newRow("41") << 41 << 0;
        // Family 4: the type itself.
        QTest::newRow("42") << 42 << 42;
        QTest::newRow("43") << 43 << 43;
        QTest::newRow("51") << 51 << 51;
        // Family 5: 52 for 52..54, else 0.
        QTest::newRow("52") << 52 << 52;
        // 54 is sent as 52, not as itself, unlike the types of family 4 just below it; 55 already
        // falls back to 0.
        QTest::newRow("54") << 54 << 52;
        QTest::newRow("55") << 55 << 0;
        QTest::newRow("61") << 61 << 0;
    }
    void goConnectType()
    {
        QFETCH(int, projectType);
        QFETCH(int, typeByte);
        QCOMPARE(Net::Protocol::getGoConnectType(projectType), typeByte);
    }

    void splitData_data()
    {
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<QList<int>>("packages");
        // A frame has 12 bytes around its data, so 16384 leaves 16372 for each package. Two full
        // ones carry 32744 bytes and the last takes the remaining 7256.
        QTest::newRow("Wi-Fi, 40000 bytes") << 16384 << 40000 << QList<int>{16372, 16372, 7256};
        QTest::newRow("exactly one package") << 1024 << 1012 << QList<int>{1012};
        QTest::newRow("one byte over") << 1024 << 1013 << QList<int>{1012, 1};
        QTest::newRow("empty") << 128 << 0 << QList<int>{};
        // 128 - 12 leaves 116 bytes per package; 21 of them carry 2436 bytes and the last one 64.
        QTest::newRow("serial, 2500 bytes") << 128 << 2500 << (QList<int>() << QVector<int>(21, 116).toList() << 64);
        // The 12 bytes around the data use up the whole frame, so there is no room for even one
        // byte. The result is an empty list, although there is data to send.
        QTest::newRow("frame size without room") << 12 << 10 << QList<int>{};
    }
    void splitData()
    {
        QFETCH(int, frameSize);
        QFETCH(int, dataSize);
        QFETCH(QList<int>, packages);
        QByteArray data(dataSize, '\0');
        // A pattern that repeats only after 256 bytes. The full packages are not multiples of 256
        // long, so parts in the wrong order would not join to the same data.
        for (int i = 0; i < dataSize; ++i)
            data[i] = char(i * 7);
        const QList<QByteArray> parts = Net::Protocol::splitData(frameSize, data);
        QList<int> sizes;
        QByteArray joined;
        for (const QByteArray& part : parts) {
            sizes << part.size();
            joined += part;
        }
        QCOMPARE(sizes, packages);
        // Skipped when no package is expected, because the row without room has ten bytes of data
        // that no package carries.
        if (!packages.isEmpty())
            QCOMPARE(joined, data);
    }

    void checkSumRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("sum");
        QTest::newRow("from after to") << 5 << 4 << 0;
        // Both ends are inclusive, so 0 to 0 still sums one byte.
        QTest::newRow("first byte") << 0 << 0 << 0xAA;
        // AA + 55 + 08 + 01 + 04 is 0x10C, and only the low byte 0x0C is returned.
        QTest::newRow("header") << 0 << 10 << 0x0C;
        QTest::newRow("to past the end stops at the end") << 0 << 500 << 0x0C;
        // A negative start gives 0 and is not moved up to the first byte, which would have given
        // 0x0C. An end that is too large is treated differently: it is limited to the last byte.
        QTest::newRow("negative from") << -1 << 10 << 0;
    }
    void checkSumRange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, sum);
        const QByteArray header = hex("AA 55 00 08 00 01 04 00 00 00 00");
        QCOMPARE(int(Net::Protocol::checkSum(header, from, to)), sum);
    }

    // Not even with every debug line on.
    void discoveryNeverLogsThePassword()
    {
        // The capture and the rule must both be in place before the frame is built, as the builder
        // is what writes the log lines.
        MessageCapture capture;
        LoggingRules rules(QStringLiteral("quorin.*.debug=true"));
        const QByteArray frame = takeFrame(Net::Protocol::boardcast(QStringLiteral("hotspot"), QStringLiteral("s3cret-key")));
        // The two texts have 7 and 10 bytes; the other 13 are the 11 in front of the payload, the
        // comma and the checksum. The size shows that the password is in the frame even though it
        // must not be in the log.
        QCOMPARE(frame.size(), 7 + 10 + 13);
        QCOMPARE((quint8(frame.at(2)) << 8) | quint8(frame.at(3)), 7 + 10 + 9);
        // Shows that the message was really logged and captured. Without it the next check would
        // also pass with logging off.
        QVERIFY(capture.contains(QStringLiteral("hotspot")));
        // Looks for the start of the password only, so a shortened form in the log fails as well.
        QVERIFY(!capture.contains(QStringLiteral("s3cret")));
    }
};

// The .moc include has to follow because a class with Q_OBJECT is defined in this source file;
// without it the class would lack its meta-object code.
QUORIN_TEST_MAIN(TestFrames)
#include "tst_frames.moc"
