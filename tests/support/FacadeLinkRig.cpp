/*
 * Brings up a simulated robot, links the connection facade to it over the chosen transport and
 * takes both down again. The facade, the link settings and the project type are shared by the
 * whole process, so two rigs must not be alive at once. Control runs through link: it starts the
 * robot, derives settings from it, adjusts the time limits, makes the settings current and only
 * then has the facade create its connector and waits for the outcome. Calls to a Wi-Fi or USB
 * robot pass through onRobotThread, which hides whether that robot has a thread of its own.
 */
#include "FacadeLinkRig.h"

#include "AdbStandIn.h"
#include "ConnectorTestSupport.h"
#include "LinkTestSupport.h"
#include "SerialLinkRig.h"
#include "TestSupport.h"
#include "core/CommonHelper.h"
#include "net/ConnectorInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>

namespace {

// The upper bound of each wait here: for the link, for the file connection and for the fence on
// the serial line.
constexpr int kLinkWaitMs = 10000;
constexpr int kSerialProjectType = 8;
constexpr int kProjectType = 27;

} // namespace

FacadeLinkRig::FacadeLinkRig(Net::CONNECT_TYPE kind)
    : m_kind(kind)
    , m_sandbox(std::make_unique<QuorinTest::SandboxScope>())
{
    QString error;
    if (!Net::LinkSettings::current(&m_previousSettings, &error))
        qWarning("link settings: %s", qPrintable(error));
    CommonHelper::getInstance()->setProjectType(kind == Net::CONNECT_SERIAL ? kSerialProjectType : kProjectType);
}

FacadeLinkRig::~FacadeLinkRig()
{
    Net::ConnectorInstance::getInstance()->cancel();
    Net::ConnectorInstance::getInstance()->unlink();
    // The simulator was made on the robot's thread and has to be deleted there while its event
    // loop still runs; after quit the blocking call would never return.
    onRobotThread([this] { m_robot.reset(); });
    if (m_robotThread) {
        m_robotThread->quit();
        m_robotThread->wait();
        // With the thread ended, its context object can be deleted from this one.
        m_robotThreadContext.reset();
    }
    m_serial.reset();
    m_adb.reset();
    m_sandbox.reset();
    Net::LinkSettings::setCurrent(m_previousSettings);
    CommonHelper::getInstance()->setProjectType(kProjectType);
}

RobotSimulator::Options FacadeLinkRig::robotOptions() const
{
    switch (m_kind) {
    case Net::CONNECT_SERIAL:
        // Serial needs the options of project type 8, the same type the constructor sets for this
        // kind.
        return SerialLinkRig::robotOptions(kSerialProjectType);
    case Net::CONNECT_USB:
        return QuorinTest::simulatorOptions(RobotSimulator::Usb);
    default:
        return QuorinTest::simulatorOptions(RobotSimulator::Wifi);
    }
}

bool FacadeLinkRig::link(RobotSimulator::Options options, QString* error)
{
    options.heartbeatMs = HeartbeatMs;
    const bool shortWatchdog = m_shortened & Watchdog;
    const int watchdogMs = shortWatchdog ? WatchdogMs : QuorinTest::BeyondReachMs;
    Net::LinkSettings settings;
    if (m_kind == Net::CONNECT_SERIAL) {
        // The serial link gives up linking after four unanswered heartbeats: as shipped, unless a
        // short watchdog needs a shorter heartbeat.
        const int heartbeatMs = shortWatchdog ? HeartbeatMs : Net::LinkSettings().serialHeartbeatMs;
        m_serial = std::make_unique<SerialLinkRig>();
        if (!m_serial->start(options, heartbeatMs, watchdogMs, error))
            return false;
        settings = m_serial->settings(heartbeatMs, watchdogMs);
    } else {
        if (m_kind == Net::CONNECT_USB) {
            m_adb = std::make_unique<AdbStandIn>(m_sandbox->path());
            if (!m_adb->installed()) {
                *error = QStringLiteral("the adb stand-in is not installed");
                return false;
            }
            m_adb->setDevicesOutput("List of devices attached\nROBOT0001\tdevice\n\n");
        }
        bool started = false;
        // The locals can be captured by reference because the call returns only after the lambda
        // has run. The settings are derived on the robot's thread too, as they are read from the
        // simulator.
        onRobotThread([&] {
            m_robot = std::make_unique<RobotSimulator>(options);
            started = m_robot->start(error);
            settings = QuorinTest::linkSettingsFor(*m_robot);
        });
        if (!started)
            return false;
    }
    // One discovery pass: a robot answering several passes is linked once for each answer, and a
    // busy machine reads the answers late enough for a short interval to send several.
    settings.discoveryIntervalMs = DiscoveryIntervalMs;
    // A blanket call, so it comes before the assignments that pick out single limits.
    QuorinTest::putLimitsBeyondReach(&settings);
    // No flag is tested here, as watchdogMs is already either 1000 or beyond reach.
    settings.wifiWatchdogMs = watchdogMs;
    settings.usbWatchdogMs = watchdogMs;
    settings.serialWatchdogMs = watchdogMs;
    if (m_shortened & FileReplies)
        settings.fileReplyTimeoutMs = FileReplyTimeoutMs;
    // Assigned after the short value, so the shipped one wins when both flags are given. The
    // default mask lacks this flag, which leaves 800 ms.
    if (m_shortened & FileRepliesShipped)
        settings.fileReplyTimeoutMs = Net::LinkSettings().fileReplyTimeoutMs;
    // The test is the other way round here: with the flag the value stays as the settings brought
    // it, and without it the wait is put beyond reach.
    if (!(m_shortened & RejectionRepeats))
        settings.rejectionRepeatWaitMs = QuorinTest::BeyondReachMs;
    // A default-constructed LinkSettings holds the shipped values.
    if (m_shortened & SerialResends) {
        const Net::LinkSettings shipped;
        settings.serialRequestTimeoutMs = shipped.serialRequestTimeoutMs;
        settings.serialPackageTimeoutMs = shipped.serialPackageTimeoutMs;
    }
    Net::LinkSettings::setCurrent(settings);

    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    Net::Attribute_t attributes;
    attributes.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
    attributes.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
    // Both spies are in place before the facade is asked to link, as a signal emitted within that
    // call would otherwise be missed.
    QSignalSpy connected(facade, &Net::ConnectorInstance::connected);
    QSignalSpy failed(facade, &Net::ConnectorInstance::connectErrorMessage);
    facade->Create(m_kind, attributes);
    facade->linkToRobot();
    // Either signal ends the wait, so a reported error fails at once instead of using up the 10
    // seconds. The second test then tells success from an error or a timeout; after a timeout the
    // joined text is empty.
    if (!QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, kLinkWaitMs) || connected.isEmpty()) {
        *error = QStringLiteral("the link did not come up: %1").arg(QuorinTest::texts(failed).join(QStringLiteral("; ")));
        return false;
    }
    // The Wi-Fi link connects its file connection at the first heartbeat (unless a listener of the
    // report dropped the link).
    const Net::Connector* connector = facade->getConnector();
    // The command connection is the first, so a count of two means that the file connection is
    // there. The count is fetched through onRobot, as the robot may live on another thread.
    const auto fileConnected = [this] {
        int connections = 0;
        onRobot([&connections](RobotSimulator& robot) { connections = robot.connectionCount(); });
        return connections >= 2;
    };
    if (m_kind == Net::CONNECT_WIFI && connector && connector->m_bConnected
        && !QTest::qWaitFor(fileConnected, kLinkWaitMs)) {
        *error = QStringLiteral("no file connection");
        return false;
    }
    return true;
}

RobotSimulator* FacadeLinkRig::robot() const
{
    return m_serial ? m_serial->robot() : m_robot.get();
}

bool FacadeLinkRig::serialLineDrained()
{
    if (!m_serial)
        return true;
    // An installation notice: the robot records it and answers nothing.
    const QByteArray fence = RobotSimulator::frame(0, 0x000B, QByteArray("fence"));
    // A line delivers bytes in order, so once the fence is in, everything written before it is in
    // as well. Unbuffered, the write reaches the device at once and its count shows a short write.
    QFile line(m_serial->pty().appEnd());
    if (!line.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || line.write(fence) != fence.size())
        return false;
    line.close();
    const auto arrived = [this, &fence] {
        // The whole frame is compared, payload included, so an ordinary installation notice is not
        // taken for the fence.
        for (const RobotSimulator::Received& item : m_serial->robot()->received()) {
            if (item.frame == fence)
                return true;
        }
        return false;
    };
    return QTest::qWaitFor(arrived, kLinkWaitMs);
}

QString FacadeLinkRig::fileChannel() const
{
    // Serial has a single line, so file replies share the command channel.
    return m_kind == Net::CONNECT_SERIAL ? QStringLiteral("command") : QStringLiteral("file");
}

void FacadeLinkRig::runRobotOnItsOwnThread()
{
    // A second call changes nothing, nor does one for serial, whose robot belongs to
    // SerialLinkRig.
    if (m_robotThread || m_kind == Net::CONNECT_SERIAL)
        return;
    m_robotThread = std::make_unique<QThread>();
    m_robotThreadContext = std::make_unique<QObject>();
    // A queued call runs on its receiver's thread, so this move is what sends the functions over
    // to the robot's thread.
    m_robotThreadContext->moveToThread(m_robotThread.get());
    m_robotThread->start();
}

void FacadeLinkRig::onRobotThread(const std::function<void()>& function)
{
    // The calling thread is blocked meanwhile. The function must not come back here from the
    // robot's own thread, since a blocking call to the thread it runs on deadlocks.
    if (m_robotThread)
        QMetaObject::invokeMethod(m_robotThreadContext.get(), function, Qt::BlockingQueuedConnection);
    else
        function();
}

void FacadeLinkRig::onRobot(const std::function<void(RobotSimulator&)>& function)
{
    onRobotThread([this, &function] {
        // Without a robot, as before link, the function is not run.
        if (RobotSimulator* simulator = robot())
            function(*simulator);
    });
}

void FacadeLinkRig::robotGoesAway()
{
    // Everything at once, so that no answer, heartbeat or new connection can keep the link.
    onRobot([](RobotSimulator& simulator) { simulator.goAway(); });
    if (m_serial)
        m_serial->pty().stop();
}

QString FacadeLinkRig::file(const QString& name, int size) const
{
    const QString path = m_sandbox->filePath(name);
    // A failed write only warns, and the path is returned all the same.
    if (!QuorinTest::writeFile(path, QuorinTest::patternBytes(size)))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}
