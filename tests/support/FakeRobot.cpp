/*
 * Plays the robot's part for a FakeConnector: a 5 ms timer works through the packets and files the
 * link has recorded and replies through the link's signals. Two counters mark how far it has got,
 * so each record is handled once, and those lists may grow but must not be shortened. Files taken
 * in are kept by name, and later questions are answered from them.
 */
#include "FakeRobot.h"

#include "FakeConnector.h"
#include "RobotSimulator.h"
#include "TestSupport.h"

#include <QtEndian>

#include <zlib.h>

namespace {

const quint16 kFileExistsQuestion = 0x0108;
const quint16 kStartInstall = 0x000B;
const quint16 kFileExistsAnswer = 0xA007;

// The word stands at offsets 5 and 6, high byte first: 0x01 and 0x08 give 0x0108. The frame needs
// at least 7 bytes.
quint16 wordOf(const QByteArray& frame)
{
    return quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
}

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

} // namespace

FakeRobot::FakeRobot(FakeConnector* link, QObject* parent)
    : QObject(parent)
    , m_pLink(link)
{
    connect(&m_timer, &QTimer::timeout, this, &FakeRobot::pump);
    m_timer.start(5);
}

QByteArray FakeRobot::existsAnswer(bool held)
{
    // The payload byte is 0 for a file the robot holds and 1 for one it lacks.
    return RobotSimulator::frame(1, kFileExistsAnswer, QByteArray(1, held ? 0 : 1));
}

void FakeRobot::pump()
{
    if (!m_pLink)
        return;
    // The counter moves on before the frame is handled and the size is read anew, so packets added
    // by an answer are taken in the same pass.
    while (m_packetsSeen < m_pLink->packets.size())
        handleFrame(m_pLink->packets.at(m_packetsSeen++).first);
    while (takeFiles && m_filesSeen < m_pLink->sentFiles.size()) {
        // A copy, as a listener of the signals below may send another file and grow the list.
        const FakeConnector::SentFile file = m_pLink->sentFiles.at(m_filesSeen++);
        // A link takes the file's content when it is asked to send it.
        files[file.name] = QuorinTest::fileContents(file.path);
        received << file.name;
        emit m_pLink->onsigSendFileDataPackageProgress(1, 2);
        emit m_pLink->onsigSendFileDataPackageProgress(2, 2);
        emit m_pLink->onSendFileSuccess();
    }
}

void FakeRobot::handleFrame(const QByteArray& frame)
{
    // Header of 11 bytes, checksum last.
    if (frame.size() < 12)
        return;
    if (wordOf(frame) == kStartInstall) {
        ++installs;
        return;
    }
    // 11 header bytes, 10 of fixed payload and the checksum make 22, so a 30-byte frame carries a
    // name of 8 bytes.
    if (wordOf(frame) != kFileExistsQuestion || frame.size() < 22)
        return;
    // Payload: request kind, file kind, size and CRC-32 least significant byte first, name.
    const quint32 size = qFromLittleEndian<quint32>(frame.constData() + 13);
    const quint32 crc = qFromLittleEndian<quint32>(frame.constData() + 17);
    const QString name = QString::fromUtf8(frame.mid(21, frame.size() - 22));
    questions << name;
    if (!answerQuestions)
        return;
    if (!fixedAnswer.isEmpty()) {
        m_pLink->receive(fixedAnswer);
        return;
    }
    // Name, size and CRC must all match, so a changed file of the same name counts as not held.
    const bool held = files.contains(name) && quint32(files.value(name).size()) == size && crcOf(files.value(name)) == crc;
    m_pLink->receive(existsAnswer(held));
}
