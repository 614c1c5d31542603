// The robot blocks of the T5, T0 and T9 models run online: the frames each block sends (order,
// session ids, values, pauses), sensor values read from the simulated robot, replies that do not
// come or are too short, and every block of the palette run with any kind of slot content.
#include "BlockTestSupport.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "RobotSimulator.h"
#include "RunFixture.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "net/Motor.h"
#include "net/Protocol.h"
#include "blocks/BlockIO.h"
#include "runtime/Executor.h"
#include "runtime/Interpreter.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using QuorinTest::FrameCapture;
using QuorinTest::RunFixture;
using QuorinTest::ScriptRecorder;

namespace P = Net::Protocol;

namespace {

// The reply time-out of the test executor (RunFixture) and of the program.
constexpr int s_fastReplyTimeoutMs = 300;
// Set only by the silent-robot test, whose time limits are built around it; the other tests keep
// the short time-out or move it out of reach.
constexpr int s_replyTimeoutMs = 2000;

// A frame expected from a block, made by its builder for the session id it should carry.
using Build = std::function<Net::CByteBuffer*(int session)>;
using Builds = QList<Build>;

// Binds the frame's arguments now and leaves the session id open, because the id is known only
// once the block has run. The arguments are captured by value, since the Build is called long
// after the data function that made it has returned.
template <class Builder, class... Args> Build frame(Builder build, Args... args)
{
    return [=](int session) { return build(session, args...); };
}

// Only the pointer to the name is captured, and the std::string is made when the frame is built,
// so the name has to be a string literal or something else that lives as long as the Build.
Build t5Sound(const char* name)
{
    return [=](int session) { return P::OpenSpeaker(session, std::string(name), false); };
}

// The T9 frame takes a pair of numbers for a sound, unlike the T5 and T0 frames, which take a
// name.
Build t9Sound(int category, int sound)
{
    return [=](int session) { return P::t9::OpenSpeaker(session, category, sound); };
}

// The four-motor frame naming these ports (0 = "A") with these speeds.
Build fourMotors(Net::CByteBuffer* (*build)(int, const std::vector<Motor::MotorPorperty_t>&), std::map<int, int> speeds)
{
    // The vector has one entry per port, and ports missing from the map keep the default entry.
    // For {{1, 100}, {3, -20}}, "B" and "D" are enabled with speeds 100 and -20, while "A" and "C"
    // stay as created.
    return [=](int session) {
        std::vector<Motor::MotorPorperty_t> motors(4);
        for (const auto& [port, speed] : speeds) {
            // The port is used as an index without a check, so the map may only hold the keys 0 to
            // 3.
            motors[size_t(port)].enable = 1;
            // The speed must fit a signed byte. The rows pass speeds already limited to between
            // -100 and 100, as the block is expected to limit them, so nothing is cut off here.
            motors[size_t(port)].speed = qint8(speed);
        }
        return build(session, motors);
    };
}

// A script in the nested form of project files: [selector, [[group 0 arguments], …]].
Block* scriptFromJson(const QString& json)
{
    // The caller receives a plain pointer and has to own it: the tests wrap it in a unique_ptr,
    // and fillSlots passes it on to a block's slot.
    QJsonArray stack = QuorinTest::parseArray(json);
    return BlockIO::arrayToStack(stack, 2, false);
}

// Comparing spaced hex text instead of raw bytes makes a failed comparison show which byte
// differs.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Gives the four bytes of a number with the highest first, the order that replies use for ids and
// values; -300 becomes ff ff fe d4.
QByteArray be32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Joins bytes 5 and 6 into the command word, so 0a 21 gives 0x0A21. The casts to quint8 keep a
// byte of 0x80 or more from being sign-extended and spoiling the upper half. The frame must have
// at least seven bytes.
quint16 wordOf(const QByteArray& frame)
{
    return quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
}

// Notes the executor's pause after each batch of frames (read once the batch is sent and the
// block's pause set) and, when asked, cuts pauses short: those longer than a second (a photo, a
// recording), or every pause but the wait for a reply.
class PauseProbe : public QObject
{
public:
    // LongPauses keeps the 50 ms pauses and the short reply time-out as they are. CommandPauses
    // keeps only pauses as long as the reply time-out, so a simulated robot still has time to
    // answer.
    enum Cut { LongPauses, CommandPauses };

    // The executor must already own its timer, because the pointer found here is used without a
    // check. The probe is the context of both the connection and the delayed look, so neither runs
    // once the probe is gone.
    PauseProbe(FrameCapture& capture, Executor* executor, Cut cut)
    {
        QTimer* timer = executor->findChild<QTimer*>();
        // The frames of a batch are sent one after the other at once: one look after them.
        connect(&capture, &FrameCapture::frameSent, this, [this, timer, executor, cut] {
            // The first frame of a batch schedules the look and the following ones return here, so
            // three frames in a row lead to one reading.
            if (m_looking)
                return;
            m_looking = true;
            // A zero-length single shot runs when control is back in the event loop, after the
            // block has sent its frames and set its pause. Reading the timer directly in the
            // signal could still see the state before that.
            QTimer::singleShot(0, this, [this, timer, executor, cut] {
                m_looking = false;
                // Without a running pause there is nothing to read or cut, and last keeps its
                // earlier value.
                if (!timer->isActive())
                    return;
                // The interval is stored before it is cut, so a test can expect 60000 for a
                // recording without waiting a minute.
                last = timer->interval();
                // Under LongPauses, 50 and 300 stay while 2000 and 4000 are cut. Under
                // CommandPauses, 50 and 4000 are cut while a pause equal to the reply time-out
                // stays.
                const bool shorten = cut == LongPauses ? last > 1000 : last != executor->timing().replyTimeoutMs;
                if (shorten)
                    executor->resumeWait(1);
            });
        });
    }

    // The pause after the last frames; -1 before any.
    int last = -1;

private:
    // True from the first frame of a batch until the delayed look has run.
    bool m_looking = false;
};

// Answers every compass query (T5 and T0 sub-command 0x0F) with the value.
void answerCompassQueries(FrameCapture& capture, qint32 value)
{
    // The capture is the context object, so the answering ends together with it.
    QObject::connect(&capture, &FrameCapture::frameSent, &capture, [value](const QByteArray& sent) {
        if (wordOf(sent) != 0x0A0F)
            return;
        // The reply has to carry the id of its query, because that id is how a waiting block
        // recognises its answer.
        const quint32 session = FrameCapture::sessionOf(sent);
        // Answering from the event loop, not inside the signal, lets the code that sent the query
        // finish and begin its wait before the reply arrives. The id and value are copied because
        // the frame reference does not outlast the signal.
        QTimer::singleShot(0, [session, value] { FrameCapture::inject(FrameCapture::deviceReply(0xA100, session, value)); });
    });
}

// A simulated robot on the Wi-Fi link's loopback UDP port, with the capture forwarding to it.
struct SimulatedRobot
{
    // A constructor can't fail a Qt test, so a failed start is only logged and kept in started,
    // which each test checks before it runs a script.
    explicit SimulatedRobot(RobotSimulator::Options options)
        : robot(options)
    {
        QString error;
        started = robot.start(&error);
        if (!started)
            qWarning() << "robot simulator:" << error;
        // The port is asked for after start(), so the frames go to the port of the robot that was
        // just started.
        capture.forwardTo(robot.udpPort());
    }

    // Declared before the capture and so destroyed after it, which means the capture is gone
    // before the robot it forwards to.
    RobotSimulator robot;
    FrameCapture capture;
    bool started = false;
};

// The values are keyed by command word, such as 0x0A0A for the T5 grayscale query. A silence of 0
// leaves the robot answering.
RobotSimulator::Options robotOptions(const QMap<int, int>& values, int silence = 0)
{
    RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
    options.heartbeatMs = 0;
    options.deviceValues = values;
    options.silence = silence;
    return options;
}

// Slot contents for the run of every palette block.
enum class Fill { Defaults, LastItems, HugeNumbers, Texts, EmptyTexts, SensorReporters, NotANumber, ThreeGroups, NoGroups };

// A sensor reporter of the block's own model, which the simulated robot answers.
QString sensorOfModel(const QString& selector)
{
    // The reporter has to match the model of the block around it; a selector with neither the T0
    // nor the T9 prefix gets the T5 compass. The text is one block without the outer list of a
    // script, so fillSlots can add that list.
    if (selector.startsWith(QLatin1String("t0_")))
        return QStringLiteral(R"(["t0_grayscale:",[["1"]]])");
    if (selector.startsWith(QLatin1String("t9_")))
        return QStringLiteral(R"(["t9_volume:",[[]]])");
    return QStringLiteral(R"(["t5_compass:",[[]]])");
}

// Puts the fill into every argument slot of the block.
void fillSlots(Block* block, Fill kind)
{
    // Two groups are added to the one a block starts with; the slots keep their default contents.
    if (kind == Fill::ThreeGroups) {
        block->addArgGroup();
        block->addArgGroup();
        return;
    }
    if (kind == Fill::NoGroups) {
        // Removing from the end until the list is empty relies on removeArgGroup taking the group
        // out of m_argGroups; otherwise this loop would not end.
        while (!block->m_argGroups.isEmpty())
            block->removeArgGroup(block->m_argGroups.last());
        return;
    }
    if (kind == Fill::Defaults)
        return;
    for (int group = 0; group < block->m_argGroups.size(); ++group) {
        const int count = block->m_argGroups.at(group)->m_args.size();
        for (int arg = 0; arg < count; ++arg) {
            BlockArg* slot = block->blockArg(arg, group);
            if (!slot)
                continue;
            switch (kind) {
            case Fill::LastItems: {
                // A slot whose menu name is not in the table gets an empty list and so -7.5, a
                // negative fraction that also tests number slots.
                const QStringList items = scratch::BlockMenus::m_menusData.value(slot->m_menuName);
                block->setArg(arg, group, items.isEmpty() ? QVariant(-7.5) : QVariant(items.last()));
                break;
            }
            case Fill::HugeNumbers:
                // Far below the 32-bit integer range, so conversions of speeds, seconds and ports
                // meet a value they can't hold.
                block->setArg(arg, group, QVariant(-1e15));
                break;
            case Fill::Texts:
                // No number can be read from this text, and it holds characters outside ASCII,
                // which take more than one byte each in UTF-8.
                block->setArg(arg, group, QVariant(QStringLiteral("abc 你好")));
                break;
            case Fill::EmptyTexts:
                block->setArg(arg, group, QVariant(QString()));
                break;
            case Fill::SensorReporters:
                // The added brackets turn the single reporter into a script of one block, the form
                // that scriptFromJson reads. No pointer is kept here, so the new block belongs to
                // the slot from now on.
                block->setArg(arg, group, scriptFromJson(QLatin1Char('[') + sensorOfModel(block->m_op) + QLatin1Char(']')));
                break;
            case Fill::NotANumber:
                // JSON has no way to write nan, so a division of 0 by 0 is put into the slot and
                // gives it when the block is run.
                block->setArg(arg, group, QuorinTest::expressionFromJson(R"(["/", 0, 0])"));
                break;
            default:
                break;
            }
        }
    }
}

bool isRobotSelector(const QString& selector)
{
    return selector.startsWith(QLatin1String("t0_")) || selector.startsWith(QLatin1String("t5_"))
           || selector.startsWith(QLatin1String("t9_"));
}

// Collects the selectors in table order and keeps a selector that has two rows twice;
// registration() turns the list into a set before it compares.
QStringList robotRowSelectors()
{
    QStringList selectors;
    // qAsConst keeps the range loop from detaching, and so copying, the shared list.
    for (const QStringList& row : qAsConst(Specs::commands)) {
        // The length is tested first because a row may be too short to have a selector column, and
        // at() must not be called past the end.
        if (row.size() > Specs::opcode_index && isRobotSelector(row.at(Specs::opcode_index)))
            selectors.append(row.at(Specs::opcode_index));
    }
    return selectors;
}

} // namespace

// Qt Test stores column values by meta type, so types used in addColumn and QFETCH must be
// declared. The macro specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Builds)
Q_DECLARE_METATYPE(Fill)

class TestRobotPrims : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;

    // The order of the columns must match the order in which addFrameRows streams its values, and
    // compareFrames fetches them by these names.
    static void addFrameColumns()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<Builds>("frames");
        QTest::addColumn<int>("pauseMs");
    }

    // A tuple holds the row name, the script, the expected frames and the pause. The scripts are
    // plain literals that turn into QString as UTF-8, which the Chinese menu items depend on.
    static void addFrameRows(std::initializer_list<std::tuple<const char*, QString, Builds, int>> rows)
    {
        for (const auto& row : rows)
            QTest::newRow(std::get<0>(row)) << std::get<1>(row) << std::get<2>(row) << std::get<3>(row);
    }

    // Runs the script against a capture whose robot answers compass queries with 77, and
    // compares the frames sent (their session ids consecutive from the first) and the pause
    // after the last ones.
    static void compareFrames()
    {
        QFETCH(QString, script);
        QFETCH(Builds, frames);
        QFETCH(int, pauseMs);
        FrameCapture capture;
        RunFixture fixture;
        // Without these answers, a compass reporter inside a command would run into the time-out
        // and the command would not carry 77.
        answerCompassQueries(capture, 77);
        // Long pauses are cut after they are read, so the rows for photos and recordings finish
        // quickly. Sensor rows without an answer still run through the short reply time-out.
        PauseProbe pause(capture, fixture.executor(), PauseProbe::LongPauses);
        std::unique_ptr<Block> top(scriptFromJson(script));
        QVERIFY(top);
        QVERIFY(fixture.runToEnd(top.get()));

        const QList<QByteArray> sent = capture.sent();
        // Equal counts are needed before the loop, which uses the same index for both lists.
        QCOMPARE(sent.size(), frames.size());
        // A block that sends nothing has no first id to count from; the row's pause of -1 is not
        // compared in that case.
        if (sent.isEmpty())
            return;
        // The starting id is taken from the run, not assumed. If the first frame carries n, the
        // next must carry n + 1, so the sensor row expects the compass query with n and the motor
        // frame with n + 1.
        const quint32 first = FrameCapture::sessionOf(sent.at(0));
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray expected = QuorinTest::takeFrame(frames.at(i)(int(first + quint32(i))));
            QCOMPARE(hex(sent.at(i)), hex(expected));
        }
        // Only the pause after the last batch counts: recordings of 5 s and then 2 s leave 3000,
        // the pause of the second one.
        QCOMPARE(pause.last, pauseMs);
    }

private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    // Every robot block of the palette has its primitive but the T0 all-motors block; four
    // entries answer only blocks read from project files.
    void registration()
    {
        Scratch scratch;
        const Interpreter::Interpreter::PrimitiveTable& table = scratch.m_pInterp->m_primTable;
        QSet<QString> entries;
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            // The table also holds primitives for other blocks, so the count below covers robot
            // selectors only.
            if (isRobotSelector(it.key()))
                entries.insert(it.key());
        }
        // The numbers are for T5, T0 and T9 in that order, 58 in total, and a primitive added or
        // removed for one of the models has to change its number.
        QCOMPARE(entries.size(), 21 + 9 + 28);
        const QStringList rowSelectors = robotRowSelectors();
        const QSet<QString> rows(rowSelectors.begin(), rowSelectors.end());
        // The two differences together pin both lists: 58 entries less the 4 without a row leave
        // 54 shared selectors, and the one row without a primitive makes 55 distinct rows.
        QCOMPARE(rows - entries, QSet<QString>{QStringLiteral("t0_startAllSmallMotor:")});
        QCOMPARE(entries - rows, (QSet<QString>{QStringLiteral("t5_startTowMotor:"), QStringLiteral("t0_startTowSmallMotor:"),
                                                QStringLiteral("t9_startMotor:"), QStringLiteral("t9_color:")}));
    }

    void t5Frames_data()
    {
        addFrameColumns();
        const auto small = P::OpenAllSmallMotor;
        // Port letters count from 0 and the turning directions are 0 and 1, so "C" with the second
        // direction gives 2, 1. Recording time is held between 1 and 60 s, and the pause is one
        // second longer but at most 60 s: 0 s records 1 s and pauses 2000 ms, while 75 s records
        // 60 s and pauses 60000 ms, not 61000. Sensor rows expect the reply time-out as their
        // pause, because the block waits for an answer there.
        addFrameRows({
            {"motor: a frame per group in group order, speed not limited",
             R"([["t5_startMotor:",[["小电机","A","正转",30],["大电机","C","反转",250],["小电机","D","正转",-40]]]])",
             {frame(P::OpenMotor, 0, 0, 30), frame(P::OpenMotor, 2, 1, 250), frame(P::OpenMotor, 3, 0, -40)}, 50},
            {"motor: a sensor in the speed slot is asked before the motor's id is drawn",
             R"([["t5_startMotor:",[["小电机","B","正转",["t5_compass:",[[]]]]]]])",
             {frame(P::CompassValue), frame(P::OpenMotor, 1, 0, 77)}, 50},
            {"small motors: speeds limited, ports mapped", R"([["t5_startSmallMotor:",[["B",150],["D",-20]]]])",
             {fourMotors(small, {{1, 100}, {3, -20}})}, 50},
            {"small motors: the later group naming a port wins", R"([["t5_startSmallMotor:",[["A",10],["A",40]]]])",
             {fourMotors(small, {{0, 40}})}, 50},
            {"big motors: a port that is no item names none", R"([["t5_startBigMotor:",[["C",-300],["X",5]]]])",
             {fourMotors(P::OpenAllBigMotor, {{2, -100}})}, 50},
            {"two-motor block read from a file sends nothing", R"([["t5_startTowMotor:",[[]]]])", {}, -1},
            {"close device", R"([["t5_closeDevice:",[["LED"],["显示"]]]])",
             {frame(P::CloseDevice, 2), frame(P::CloseDevice, 3)}, 50},
            {"speaker: piano sound", R"([["t5_speaker:",[["钢琴","3"]]]])", {t5Sound("gangqin_p2")}, 50},
            {"speaker: animal sound", R"([["t5_speaker:",[["动物","羊"]]]])", {t5Sound("dongwu_p3")}, 50},
            {"speaker: category that is no item sends no name", R"([["t5_speaker:",[["噪音","你好"]]]])", {t5Sound("")}, 50},
            {"led", R"([["t5_led:",[["蓝"]]]])", {frame(P::OpenLed, 2)}, 50},
            {"led: a reporter in the menu slot sends -1 and is not asked",
             R"([["t5_led:",[[["t5_compass:",[[]]]]]]])", {frame(P::OpenLed, -1)}, 50},
            {"display text", R"([["t5_display-string:",[["hello 你好"],[3.5]]]])",
             {frame(P::DisplayString, std::string("hello 你好")), frame(P::DisplayString, std::string("3.5"))}, 50},
            {"display text of a sensor", R"([["t5_display-string:",[[["t5_compass:",[[]]]]]]])",
             {frame(P::CompassValue), frame(P::DisplayString, std::string("77"))}, 50},
            {"display picture", R"([["t5_display-picture:",[["7"]]]])", {frame(P::DisplayPicture, 7)}, 50},
            {"record 0 s: 1 s, pause 2 s", R"([["t5_micphone:",[["2",0]]]])", {frame(P::MicrophoneRecode, 2, 1)}, 2000},
            {"record 75 s: 60 s, pause 60 s", R"([["t5_micphone:",[["0",75]]]])", {frame(P::MicrophoneRecode, 0, 60)}, 60000},
            {"record twice: the last recording's pause", R"([["t5_micphone:",[["1",5],["2",2]]]])",
             {frame(P::MicrophoneRecode, 1, 5), frame(P::MicrophoneRecode, 2, 2)}, 3000},
            {"photo: pause 4 s", R"([["t5_takephoto:",[["3"]]]])", {frame(P::TakePhoto, 3)}, 4000},
            {"compass calibration", R"([["t5_adject-compass:",[[]]]])", {frame(P::CompassAdjust)}, 50},
            {"clock reset", R"([["t5_resetTime:",[[]]]])", {frame(P::ResetClock)}, 50},
            {"obstacle on port 3", R"([["t5_supersonic-obstacle:",[["3"]]]])", {frame(P::UltrasoundForObstacle, 3)}, s_fastReplyTimeoutMs},
            {"distance, automatic port", R"([["t5_supersonic-distance:",[["自动"]]]])", {frame(P::UltrasoundForLen, 0)}, s_fastReplyTimeoutMs},
            {"touch on port 7", R"([["t5_touch:",[["7"]]]])", {frame(P::TouchSomething, 7)}, s_fastReplyTimeoutMs},
            {"colour blue: colour first", R"([["t5_color:",[["蓝"]]]])", {frame(P::RecognitionColor, 0, 3)}, s_fastReplyTimeoutMs},
            {"grayscale on port 1", R"([["t5_grayscale:",[["1"]]]])", {frame(P::DetectGray, 1)}, s_fastReplyTimeoutMs},
            {"gyro tilt right", R"([["t5_gyro:",[["右倾"]]]])", {frame(P::GyroValue, 3)}, s_fastReplyTimeoutMs},
            {"system time", R"([["t5_systemTime:",[[]]]])", {frame(P::SysTime)}, s_fastReplyTimeoutMs},
        });
    }

    void t5Frames() { compareFrames(); }

    void t0Frames_data()
    {
        addFrameColumns();
        // The T0 blocks share the frame builders of the T5 ones. Single-motor frames carry the
        // speed as given, so -250 stays -250. A distance port that is no menu item is sent as -1,
        // while the automatic port is 0.
        addFrameRows({
            {"motor: a frame per port in group order", R"([["t0_startSmallMotor:",[["A","正转",30],["B","反转",-250]]]])",
             {frame(P::OpenMotor, 0, 0, 30), frame(P::OpenMotor, 1, 1, -250)}, 50},
            {"all-motors block sends nothing online", R"([["t0_startAllSmallMotor:",[["A",30]]]])", {}, -1},
            {"two-motor block read from a file sends nothing", R"([["t0_startTowSmallMotor:",[[]]]])", {}, -1},
            {"close motor", R"([["t0_closeMotor:",[[]]]])", {frame(P::CloseMotor)}, 50},
            {"speaker: animal sound", R"([["t0_speaker:",[["动物","羊"]]]])", {t5Sound("dongwu_p3")}, 50},
            {"speaker: vehicle sound", R"([["t0_speaker:",[["交通","轮船"]]]])", {t5Sound("jiaotong_p5")}, 50},
            {"speaker: sound that is no item sends no name", R"([["t0_speaker:",[["钢琴","9"]]]])", {t5Sound("")}, 50},
            {"obstacle on port 4", R"([["t0_supersonic-obstacle:",[["4"]]]])", {frame(P::UltrasoundForObstacle, 4)}, s_fastReplyTimeoutMs},
            {"distance, port that is no item", R"([["t0_supersonic-distance:",[["7"]]]])", {frame(P::UltrasoundForLen, -1)}, s_fastReplyTimeoutMs},
            {"touch, automatic port", R"([["t0_touch:",[["自动"]]]])", {frame(P::TouchSomething, 0)}, s_fastReplyTimeoutMs},
            {"colour blue", R"([["t0_color:",[["蓝"]]]])", {frame(P::RecognitionColor, 0, 3)}, s_fastReplyTimeoutMs},
            {"grayscale on port 2", R"([["t0_grayscale:",[["2"]]]])", {frame(P::DetectGray, 2)}, s_fastReplyTimeoutMs},
        });
    }

    void t0Frames() { compareFrames(); }

    void t9Frames_data()
    {
        namespace T9 = Net::Protocol::t9;
        addFrameColumns();
        // The numbering differs from block to block: smart motor "2" is sent as 2 and an unknown
        // number as 0, whereas port "A" is 0 and "E" is 4. Piano sound "1" is sent as 1, but the
        // first greeting as 0. Speeds and light values pass through unchanged, even 300 and -1.
        addFrameRows({
            {"smart motor: numbered from 1", R"([["t9_smartMotor:",[["2","反转",90]]]])", {frame(T9::SmartMotor, 2, 1, 90)}, 50},
            {"smart motor: a number that is no item sends 0", R"([["t9_smartMotor:",[["9","正转",-30]]]])",
             {frame(T9::SmartMotor, 0, 0, -30)}, 50},
            {"small motors: a frame per port, direction 0, speed not limited",
             R"([["t9_startSmallMotor:",[["A",30],["E",300]]]])", {frame(T9::OpenMotor, 0, 0, 30), frame(T9::OpenMotor, 4, 0, 300)}, 50},
            {"big motors: as the small ones", R"([["t9_startBigMotor:",[["A",30],["E",300]]]])",
             {frame(T9::OpenMotor, 0, 0, 30), frame(T9::OpenMotor, 4, 0, 300)}, 50},
            {"close device", R"([["t9_closeDevice:",[["扬声器"]]]])", {frame(T9::CloseDevice, 1)}, 50},
            {"speaker: piano sounds count from 1", R"([["t9_speaker:",[["钢琴","1"]]]])", {t9Sound(4, 1)}, 50},
            {"speaker: greeting sounds count from 0", R"([["t9_speaker:",[["打招呼","你好"]]]])", {t9Sound(0, 0)}, 50},
            {"speaker: recording", R"([["t9_speaker:",[["录音","9"]]]])", {t9Sound(5, 9)}, 50},
            {"led", R"([["t9_led:",[["绿"]]]])", {frame(T9::OpenLed, 1)}, 50},
            {"display text", R"([["t9_display-string:",[["机器人"]]]])", {frame(T9::DisplayString, std::string("机器人"))}, 50},
            {"display picture", R"([["t9_display-picture:",[["9"]]]])", {frame(T9::DisplayPicture, 9)}, 50},
            {"record 3 s: pause 4 s", R"([["t9_micphone:",[["1",3]]]])", {frame(T9::MicrophoneRecode, 1, 3)}, 4000},
            {"photo: pause 4 s", R"([["t9_takephoto:",[["0"]]]])", {frame(T9::TakePhoto, 0)}, 4000},
            {"smart light", R"([["t9_smart_light:",[["全部","呼吸",0.5,255,0,0]]]])",
             {frame(T9::SmartLight, 0, 2, 0.5f, 255, 0, 0)}, 50},
            {"smart light: values not limited", R"([["t9_smart_light:",[["7","频闪",-2,300,-1,1000]]]])",
             {frame(T9::SmartLight, 7, 3, -2.0f, 300, -1, 1000)}, 50},
            {"electromagnet off", R"([["t9_magnetic_plug:",[["3","关"]]]])", {frame(T9::MagneticPlug, 3, false)}, 50},
            {"electromagnet on", R"([["t9_magnetic_plug:",[["自动","开"]]]])", {frame(T9::MagneticPlug, 0, true)}, 50},
            {"electromagnet: a switch that is no item is off", R"([["t9_magnetic_plug:",[["1","半"]]]])",
             {frame(T9::MagneticPlug, 1, false)}, 50},
            {"compass calibration", R"([["t9_adject-compass:",[[]]]])", {frame(T9::CompassAdjust)}, 50},
            {"clock reset", R"([["t9_resetTime:",[[]]]])", {frame(T9::ResetClock)}, 50},
            {"magnetic sensor", R"([["t9_magnetic_sensor:",[["6"]]]])", {frame(T9::MagneticSensor, 6)}, s_fastReplyTimeoutMs},
            {"flame", R"([["t9_flame:",[["2"]]]])", {frame(T9::Flame, 2)}, s_fastReplyTimeoutMs},
            {"light sensor: no port whatever the block shows", R"([["t9_lighteness:",[["5"]]]])", {frame(T9::Lighteness)}, s_fastReplyTimeoutMs},
            {"temperature", R"([["t9_temperature:",[["4"]]]])", {frame(T9::Temperature, 4)}, s_fastReplyTimeoutMs},
            {"volume", R"([["t9_volume:",[[]]]])", {frame(T9::Volume)}, s_fastReplyTimeoutMs},
            {"compass", R"([["t9_compass:",[[]]]])", {frame(T9::CompassValue)}, s_fastReplyTimeoutMs},
            {"gyro pitch up", R"([["t9_gyro:",[["上仰"]]]])", {frame(T9::GyroValue, 1)}, s_fastReplyTimeoutMs},
            {"obstacle", R"([["t9_supersonic-obstacle:",[["1"]]]])", {frame(T9::UltrasoundForObstacle, 1)}, s_fastReplyTimeoutMs},
            {"distance", R"([["t9_supersonic-distance:",[["2"]]]])", {frame(T9::UltrasoundForLen, 2)}, s_fastReplyTimeoutMs},
            {"touch", R"([["t9_touch:",[["3"]]]])", {frame(T9::TouchSomething, 3)}, s_fastReplyTimeoutMs},
            {"grayscale", R"([["t9_grayscale:",[["自动"]]]])", {frame(T9::DetectGray, 0)}, s_fastReplyTimeoutMs},
            {"system time", R"([["t9_systemTime:",[[]]]])", {frame(T9::SysTime)}, s_fastReplyTimeoutMs},
        });
    }

    void t9Frames() { compareFrames(); }

    // The two T9 selectors without a palette block read their arguments as the table says.
    void t9SelectorsWithoutBlock()
    {
        FrameCapture capture;
        RunFixture fixture;
        const int colour = Specs::blockColor(Specs::controlCategory);
        // With no palette row to build from, the block is made by hand from a spec whose slots
        // follow the order the primitive reads. The speed is given as the text "-45" and must
        // arrive as a number.
        std::unique_ptr<Block> motor(new Block(QuorinTest::jsonSpec(QString(), QStringLiteral("%m.motor-type %l.motor-port-5 %m.motor-driection %n")),
                                               QStringLiteral(" "), colour, QStringLiteral("t9_startMotor:"),
                                               {QStringLiteral("大电机"), QStringLiteral("D"), QStringLiteral("反转"), QStringLiteral("-45")}));
        std::unique_ptr<Block> sensor(new Block(QuorinTest::jsonSpec(QString(), QStringLiteral("%m.sensor-color")),
                                                QStringLiteral("b"), colour, QStringLiteral("t9_color:"), {QStringLiteral("白")}));
        // Both runs use one capture, so its list holds the motor frame first and the colour frame
        // second.
        QVERIFY(fixture.runToEnd(motor.get()));
        QVERIFY(fixture.runToEnd(sensor.get()));
        const QList<QByteArray> sent = capture.sent();
        QCOMPARE(sent.size(), 2);
        // The id is read from the frame itself, so this checks the arguments and not the
        // numbering. "D" gives 3, the second direction gives 1, and the motor kind in the first
        // slot leaves no trace in the expected frame.
        QCOMPARE(hex(sent.at(0)), hex(QuorinTest::takeFrame(P::t9::OpenMotor(int(FrameCapture::sessionOf(sent.at(0))), 3, 1, -45))));
        // The expected arguments are the automatic port 0 and the colour number 4, although the
        // block has no port slot.
        QCOMPARE(hex(sent.at(1)), hex(QuorinTest::takeFrame(P::t9::RecognitionColor(int(FrameCapture::sessionOf(sent.at(1))), 0, 4))));
    }

    // The four-motor frame byte by byte: packed bytes, parameters, speed bytes after the id.
    void fourMotorFrameBytes()
    {
        FrameCapture capture;
        RunFixture fixture;
        // With the reply time-out out of reach, the run can end in time only through the command's
        // own pause.
        fixture.replyTimeoutBeyondReach();
        std::unique_ptr<Block> top(scriptFromJson(R"([["t5_startSmallMotor:",[["B",150],["D",-20]]]])"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.runToEnd(top.get()));
        QCOMPARE(capture.sent().size(), 1);
        const QByteArray sent = capture.sent().at(0);
        QCOMPARE(hex(sent.mid(4, 3)), QStringLiteral("01 0a 21"));
        // The slice skips the first 15 bytes and the last one, which leaves 16. Among the final
        // four, one per port, "B" has 64, which is 150 limited to 100, and "D" has ec, which is
        // -20 as a signed byte.
        QCOMPARE(hex(sent.mid(15, sent.size() - 16)), QStringLiteral("00 80 00 80 00 00 00 00 00 00 00 00 00 64 00 ec"));
        // The command's own pause, not the reply time-out (the run ended).
        QVERIFY2(clock.elapsed() >= 45, qPrintable(QString::number(clock.elapsed())));
    }

    void sensorValues_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("robotValue");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("t5 grayscale") << R"(["t5_grayscale:",[["1"]]])" << 0x0A0A << 300 << QVariant(300);
        // Minus one has all 32 bits set and must come through as an ordinary value, not as a
        // missing one.
        QTest::newRow("t5 touch, all bits set") << R"(["t5_touch:",[["2"]]])" << 0x0A08 << -1 << QVariant(-1);
        QTest::newRow("t5 compass") << R"(["t5_compass:",[[]]])" << 0x0A0F << 271 << QVariant(271);
        // The robot counts in milliseconds and the block reports seconds, so 12345 becomes the
        // double 12.345.
        QTest::newRow("t5 system time in seconds") << R"(["t5_systemTime:",[[]]])" << 0x0A0D << 12345 << QVariant(12.345);
        // The robot does answer with 1, but the T5 block must not report it; the T9 row at the end
        // expects the same answer to be reported.
        QTest::newRow("t5 compass calibration gives nothing") << R"(["t5_adject-compass:",[[]]])" << 0x0A0E << 1 << QVariant();
        QTest::newRow("t0 distance, negative") << R"(["t0_supersonic-distance:",[["3"]]])" << 0x0A07 << -25 << QVariant(-25);
        QTest::newRow("t0 colour") << R"(["t0_color:",[["红"]]])" << 0x0A09 << 1 << QVariant(1);
        QTest::newRow("t9 temperature, negative") << R"(["t9_temperature:",[["1"]]])" << 0x0D16 << -12 << QVariant(-12);
        QTest::newRow("t9 volume") << R"(["t9_volume:",[[]]])" << 0x0D1A << 70 << QVariant(70);
        QTest::newRow("t9 system time, negative") << R"(["t9_systemTime:",[[]]])" << 0x0D0D << -1500 << QVariant(-1.5);
        QTest::newRow("t9 compass calibration answered") << R"(["t9_adject-compass:",[[]]])" << 0x0D0E << 1 << QVariant(1);
    }

    // A sensor's value as the simulated robot reports it, passed on to the block around it.
    void sensorValues()
    {
        QFETCH(QString, sensor);
        QFETCH(int, word);
        QFETCH(int, robotValue);
        QFETCH(QVariant, value);
        SimulatedRobot robot(robotOptions({{word, robotValue}}));
        QVERIFY(robot.started);
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        // The sensor sits in the slot of a test block that records what it is given, so the value
        // is checked after it has passed through a waiting run and not at the primitive itself.
        std::unique_ptr<Block> top(scriptFromJson(QStringLiteral(R"([["test:say",[[%1]]]])").arg(sensor)));
        QVERIFY(fixture.runToEnd(top.get()));
        QCOMPARE(recorder.values.size(), 1);
        QCOMPARE(recorder.values.at(0), value);
        // Comparing two QVariants may convert between number types, so the type is checked
        // separately; otherwise an int could pass for a double.
        QCOMPARE(recorder.values.at(0).userType(), value.userType());
        // Exactly one frame means the sensor is not asked again when the surrounding block goes on
        // after the wait.
        QCOMPARE(robot.robot.received().size(), 1);
        QCOMPARE(robot.robot.received().at(0).word(), quint16(word));
    }

    void silentRobot_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // The lower limit is just under the 2000 ms time-out, and the upper one is wide enough for
        // a slow machine.
        QTest::newRow("t5 distance") << R"(["t5_supersonic-distance:",[["自动"]]])" << QVariant() << 1900 << 8000;
        QTest::newRow("t0 touch") << R"(["t0_touch:",[["1"]]])" << QVariant() << 1900 << 8000;
        // A missing answer becomes the double 0.0 here, because this block reports seconds as a
        // number even without a reply.
        QTest::newRow("t9 system time") << R"(["t9_systemTime:",[[]]])" << QVariant(0.0) << 1900 << 8000;
        // The upper limit of 1500 lies under the 2000 ms time-out, so a block that waited for the
        // reply would fail the row.
        QTest::newRow("t9 compass calibration waits 50 ms only") << R"(["t9_adject-compass:",[[]]])" << QVariant() << 45 << 1500;
    }

    // A robot that does not answer: after the reply time-out the sensor gives its no-value result.
    void silentRobot()
    {
        QFETCH(QString, sensor);
        QFETCH(QVariant, value);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        SimulatedRobot robot(robotOptions({}, RobotSimulator::SilentDeviceReplies));
        QVERIFY(robot.started);
        RunFixture fixture;
        // Timing is changed on a copy and set as a whole, so the fixture's other times stay as
        // they were.
        Executor::Timing timing = fixture.executor()->timing();
        timing.replyTimeoutMs = s_replyTimeoutMs;
        fixture.executor()->setTiming(timing);
        ScriptRecorder recorder(fixture.interpreter());
        std::unique_ptr<Block> top(scriptFromJson(QStringLiteral(R"([["test:say",[[%1]]]])").arg(sensor)));
        // The run may take 15 s, more than the largest limit in the rows, so a slow case fails at
        // the time check, where the measured value is printed.
        QVERIFY(fixture.runToEnd(top.get(), 15000));
        QCOMPARE(recorder.values.size(), 1);
        QCOMPARE(recorder.values.at(0), value);
        QCOMPARE(recorder.values.at(0).userType(), value.userType());
        // The query did reach the robot, so the missing value comes from its silence and not from
        // a lost frame.
        QCOMPARE(robot.robot.received().size(), 1);
        const qint64 elapsed = recorder.times.at(0);
        QVERIFY2(elapsed >= minMs && elapsed < maxMs, qPrintable(QString::number(elapsed)));
    }

    void replyLength_data()
    {
        QTest::addColumn<QByteArray>("afterSession");
        QTest::addColumn<QVariant>("value");
        // A value takes four bytes after the session id: none or three give no value, and bytes
        // after the fourth are ignored.
        QTest::newRow("session id only") << QByteArray() << QVariant();
        QTest::newRow("three value bytes") << QByteArray("\x01\x02\x03", 3) << QVariant();
        QTest::newRow("whole value") << be32(-300) << QVariant(-300);
        QTest::newRow("value and more") << be32(5) + QByteArray(4, '\x7F') << QVariant(5);
    }

    // A reply carrying the awaited id but too short to hold a value gives no value.
    void replyLength()
    {
        QFETCH(QByteArray, afterSession);
        QFETCH(QVariant, value);
        FrameCapture capture;
        RunFixture fixture;
        fixture.replyTimeoutBeyondReach();
        ScriptRecorder recorder(fixture.interpreter());
        connect(&capture, &FrameCapture::frameSent, this, [afterSession](const QByteArray& sent) {
            // The payload starts with the id of the query, so even a short reply is matched to the
            // waiting block. It is built here because the frame reference is valid only during the
            // signal.
            const QByteArray payload = be32(qint32(FrameCapture::sessionOf(sent))) + afterSession;
            QTimer::singleShot(0, [payload] { FrameCapture::inject(FrameCapture::frame(0xA100, payload)); });
        });
        std::unique_ptr<Block> top(scriptFromJson(R"([["test:say",[[["t5_grayscale:",[["1"]]]]]]])"));
        // The reply ended the wait: the run ends, no time-out.
        QVERIFY(fixture.runToEnd(top.get()));
        // Comparing whole lists also checks that the block around the sensor ran exactly once,
        // even when the value is missing.
        QCOMPARE(recorder.values, QVariantList{value});
    }

    void everyPaletteBlockRuns_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<Fill>("fill");
        const std::pair<const char*, Fill> fills[] = {
            {"defaults", Fill::Defaults},       {"last menu items", Fill::LastItems},
            {"huge numbers", Fill::HugeNumbers}, {"texts", Fill::Texts},
            {"empty texts", Fill::EmptyTexts},   {"sensor reporters", Fill::SensorReporters},
            {"not a number", Fill::NotANumber},  {"three groups", Fill::ThreeGroups},
            {"no groups", Fill::NoGroups},
        };
        // Rows come from the palette table itself, so a new robot block is covered with all nine
        // fills without a change here.
        for (const QString& selector : robotRowSelectors()) {
            for (const auto& [name, kind] : fills)
                QTest::addRow("%s %s", qPrintable(selector), name) << selector << kind;
        }
    }

    // Whatever its slots hold, each robot block of the palette runs to its end against the
    // simulated robot, and every frame it sends carries a new session id.
    void everyPaletteBlockRuns()
    {
        QFETCH(QString, selector);
        QFETCH(Fill, fill);
        SimulatedRobot robot(robotOptions({}));
        QVERIFY(robot.started);
        RunFixture fixture;
        // Pauses of commands are cut, since nine fills of a block with a 4 s photo pause would
        // take over half a minute. Waits for replies are kept so that the robot's answers can
        // arrive.
        PauseProbe pauses(robot.capture, fixture.executor(), PauseProbe::CommandPauses);
        std::unique_ptr<Block> block(QuorinTest::blockFromRow(selector));
        // The slots are filled before the run; the block owns whatever reporters were put into
        // them and frees them with itself.
        fillSlots(block.get(), fill);
        QVERIFY(fixture.runToEnd(block.get()));
        // Starting at 0 also rules out 0 as the id of the first frame.
        quint32 previous = 0;
        for (const QByteArray& sent : robot.capture.sent()) {
            // Sixteen bytes are the 15 before the parameters and the one after them, so a frame
            // without parameters still passes; the check comes before the id is read from the
            // frame.
            QVERIFY(sent.size() >= 16);
            const quint32 session = FrameCapture::sessionOf(sent);
            // Strictly rising ids are what makes them unique, and comparing with the previous one
            // is enough to show it.
            QVERIFY(session > previous);
            previous = session;
        }
    }
};

// The test class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after the class, as the next line does.
QTEST_MAIN(TestRobotPrims)
#include "tst_robotprims.moc"
