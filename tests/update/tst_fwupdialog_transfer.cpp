// The robot update's downloads and transfers: the firmware fetched from a loopback file server,
// checked and handed to the facade, or nothing sent with the failure shown; the applications
// fetched in order with retries, the robot asked about the version file, the upload queue and
// the install command, against the simulated robot over the Wi-Fi link; closing aborts what runs;
// another owner's transfer under way is left alone.
#include "ConnectorTestSupport.h"
#include "FwUpDialogProbe.h"
#include "SaveTestSupport.h"

#include "core/AtomicFile.h"
#include "core/CommonHelper.h"
#include "core/SandBox.h"
#include "net/ConnectorInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using Net::ConnectorInstance;

namespace {

const QString kListPath = QStringLiteral("/api/corex/update");
const QString kFirmwarePath = QStringLiteral("/api/stm");
const QString kVersionFileOnRobot = QStringLiteral("/upload/apk/updateVerCode.json");
constexpr quint16 kFileRequest = 0x0101;
constexpr quint16 kFileFinished = 0x0104;
constexpr quint16 kFileExistsQuestion = 0x0108;
constexpr quint16 kStartInstall = 0x000B;

ConnectorInstance* facade()
{
    return ConnectorInstance::getInstance();
}

QString crcText(const QByteArray& bytes)
{
    return QString::number(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

QByteArray firmwareBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

QByteArray firmwareOffer(const QString& name, const QString& length, const QString& crc)
{
    return QuorinTest::json("{'data':{'code':1,'verName':'4.8.1.3','FileLen':'") + length.toUtf8()
        + QuorinTest::json("','FileCrc':'") + crc.toUtf8() + QuorinTest::json("','FileName':'") + name.toUtf8()
        + QuorinTest::json("'}}");
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestFwUpTransfer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FwUpTestBed> m_bed;
    LoopbackHttpServer* m_server = nullptr;

    bool setUp(FwUpTestBed::Robot robot)
    {
        m_bed = std::make_unique<FwUpTestBed>(robot);
        m_server = m_bed->server();
        return m_bed->ready();
    }
    FakeConnector* link() const { return m_bed->link(); }
    RobotSimulator* robot() const { return m_bed->robot(); }

    // The robot-side names of the simulated robot's frames with this word (file requests and
    // file-exists questions), in the order they came.
    QStringList namesReceived(quint16 word) const
    {
        QStringList names;
        for (const QByteArray& frame : robot()->receivedWithWord(word))
            names << QString::fromUtf8(frame.mid(21, frame.size() - 22));
        return names;
    }
    int installs() const { return robot()->receivedWithWord(kStartInstall).size(); }

    // Offers the applications (name, served path, content) in this order.
    void offerApplications(const QList<std::tuple<QString, QString, QByteArray>>& apps)
    {
        QByteArray list = "{\"data\":[";
        for (int i = 0; i < apps.size(); ++i) {
            const auto& [name, path, bytes] = apps.at(i);
            if (i > 0)
                list += ',';
            list += QStringLiteral("{\"packageName\":\"org.quorin.app%1\",\"verName\":\"1.%1\",\"verCode\":%1,"
                                   "\"apkname\":\"%2\",\"FilePath\":\"%3\"}")
                        .arg(i)
                        .arg(name, m_server->url(path))
                        .toUtf8();
            m_server->setFile(path, bytes);
        }
        list += "]}";
        m_server->setJson(kListPath, list);
    }

    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const LoopbackHttpServer::Request& request : m_server->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    // Checks, offers and starts the update.
    void startUpdate(FwUpDialogProbe& dialog)
    {
        QVERIFY(dialog.check());
        QVERIFY(dialog.needUpdate);
        QVERIFY(dialog.press(QStringLiteral("马上升级")));
    }

private slots:
    void cleanup()
    {
        m_server = nullptr;
        m_bed.reset();
    }

    // Firmware ------------------------------------------------------------------------------------

    void firmwareCheckedAndSent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("offeredName");
        QTest::addColumn<QString>("requestPath"); // as sent, percent-encoded
        QTest::addColumn<QString>("storedName");

        QTest::newRow("plain name") << 8 << "fw.bin" << "/stmfile/fw.bin" << "fw.bin";
        QTest::newRow("name with a blank and a hash") << 73 << "fw 1#2.bin" << "/stmfile/fw%201%232.bin"
                                                      << "fw 1#2.bin";
        QTest::newRow("folders dropped") << 75 << "../../up/fw.bin" << "/stmfile/fw.bin" << "fw.bin";
        QTest::newRow("backslash folders dropped") << 8 << "..\\\\..\\\\fw.bin" << "/stmfile/fw.bin" << "fw.bin";
    }
    void firmwareCheckedAndSent()
    {
        QFETCH(int, type);
        QFETCH(QString, offeredName);
        QFETCH(QString, requestPath);
        QFETCH(QString, storedName);
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        CommonHelper::getInstance()->setProjectType(type);
        const QByteArray firmware = firmwareBytes();
        m_server->setJson(kFirmwarePath,
                          firmwareOffer(offeredName, QString::number(firmware.size()), crcText(firmware)));
        m_server->setFile(QStringLiteral("/stmfile/") + storedName, firmware);
        const QString folder = SandBoxPath + QStringLiteral("/firmware/R0/download/");
        QVERIFY(QuorinTest::writeFile(folder + "old.bin", "stale"));
        QVERIFY(QuorinTest::writeFile(folder + "keep/inner.bin", "sub-folders stay"));

        FwUpDialogProbe dialog;
        QSignalSpy errors(facade(), &ConnectorInstance::sendFileErrorMessage);
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(link()->sentFiles.size(), 1, 20000);

        const FakeConnector::SentFile sent = link()->sentFiles.first();
        QCOMPARE(sent.path, folder + storedName);
        QCOMPARE(sent.type, 3);
        QCOMPARE(sent.name, storedName);
        QCOMPARE(sent.progress, false);
        QCOMPARE(QuorinTest::fileContents(sent.path), firmware);
        QCOMPARE(filesIn(folder), QStringList{storedName});
        QVERIFY(QFileInfo::exists(folder + "keep/inner.bin"));
        QCOMPARE(QString::fromLatin1(m_server->requests().last().url.toEncoded()), requestPath);

        // A link that reports packages: the view follows them to the end.
        emit link()->onsigSendFileDataPackageProgress(1, 2);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral(" 固件传输中..."));
        emit link()->onsigSendFileDataPackageProgress(2, 2);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("固件传输完成"));
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        QCOMPARE(dialog.progressBar->value(), 2);
        QCOMPARE(errors.count(), 0);

        // A second press starts nothing more.
        dialog.onButtonClicked(1);
        QCOMPARE(requestsFor(QStringLiteral("/stmfile/") + storedName), 1);
    }

    // Served: "file" (the bytes), "404", "short" (one byte less), "file redirect" (to file:),
    // "file, disk full" (the bytes, with no room to store them).
    void badFirmwareSendsNothing_data()
    {
        QTest::addColumn<QString>("offeredName");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("crc");
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("fetched");

        const QByteArray firmware = firmwareBytes();
        const QString size = QString::number(firmware.size());
        const QString crc = crcText(firmware);
        const QString downloadFailed = QStringLiteral("固件下载失败");
        const QString checkFailed = QStringLiteral("固件校验失败");
        QTest::newRow("not found") << "fw.bin" << size << crc << "404" << downloadFailed << true;
        QTest::newRow("one byte short") << "fw.bin" << size << crc << "short" << checkFailed << true;
        QTest::newRow("size differs") << "fw.bin" << QString::number(firmware.size() + 1) << crc << "file"
                                      << checkFailed << true;
        QTest::newRow("CRC differs") << "fw.bin" << size << QString::number(crc.toUInt() ^ 1u) << "file"
                                     << checkFailed << true;
        QTest::newRow("CRC in hexadecimal")
            << "fw.bin" << size << QString::number(crc.toUInt(), 16) << "file" << checkFailed << true;
        QTest::newRow("no size") << "fw.bin" << "" << crc << "file" << checkFailed << true;
        QTest::newRow("redirected to a local file")
            << "fw.bin" << size << crc << "file redirect" << downloadFailed << true;
        QTest::newRow("disk full") << "fw.bin" << size << crc << "file, disk full" << downloadFailed << true;
        QTest::newRow("no file name") << "" << size << crc << "file" << downloadFailed << false;
        QTest::newRow("a folder for a name") << "bin/.." << size << crc << "file" << downloadFailed << false;
        // JSON's escape of a NUL: the name would be cut short where the file is made.
        QTest::newRow("a control character in the name")
            << "fw.bin\\u0000" << size << crc << "file" << downloadFailed << false;
    }
    void badFirmwareSendsNothing()
    {
        QFETCH(QString, offeredName);
        QFETCH(QString, length);
        QFETCH(QString, crc);
        QFETCH(QString, served);
        QFETCH(QString, status);
        QFETCH(bool, fetched);
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        CommonHelper::getInstance()->setProjectType(8);
        const QByteArray firmware = firmwareBytes();
        m_server->setJson(kFirmwarePath, firmwareOffer(offeredName, length, crc));
        const QString path = QStringLiteral("/stmfile/fw.bin");
        if (served.startsWith(QLatin1String("file,")) || served == QLatin1String("file"))
            m_server->setFile(path, firmware);
        else if (served == QLatin1String("short"))
            m_server->setFile(path, firmware.left(firmware.size() - 1));
        else if (served == QLatin1String("file redirect"))
            m_server->setRedirect(path, QStringLiteral("file://") + QuorinTest::fixturesDir());

        FwUpDialogProbe dialog;
        std::unique_ptr<QuorinTest::FileSizeLimit> full;
        if (served.endsWith(QLatin1String("disk full")))
            full = std::make_unique<QuorinTest::FileSizeLimit>(0);
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel->text(), status, 20000);
        full.reset();
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        QVERIFY(dialog.progressBar->isHidden());
        QVERIFY(link()->sentFiles.isEmpty());
        QCOMPARE(QDir(SandBoxPath + QStringLiteral("/firmware/R0/download")).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(requestsFor(path), fetched ? 1 : 0);
    }

    // A download folder whose default ACL would let another user write the files made there: the
    // firmware downloaded is the user's alone all the same, checked and sent. One that another user
    // may write by the time it is checked (its rights opened meanwhile) is not read for its check
    // nor sent; the failure names the file and why.
    void firmwareOthersMayWriteIsNotSent_data()
    {
        QTest::addColumn<bool>("openedMeanwhile");
        QTest::newRow("a folder's default ACL for another user") << false;
        QTest::newRow("opened to another user once downloaded") << true;
    }
    void firmwareOthersMayWriteIsNotSent()
    {
        QFETCH(bool, openedMeanwhile);
        if (::geteuid() != 0)
            QSKIP("an ACL entry of another user is given as root");
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        CommonHelper::getInstance()->setProjectType(8);
        const QByteArray firmware = firmwareBytes();
        m_server->setJson(kFirmwarePath, firmwareOffer(QStringLiteral("fw.bin"), QString::number(firmware.size()), crcText(firmware)));
        m_server->setFile(QStringLiteral("/stmfile/fw.bin"), firmware);
        const QString folder = SandBoxPath + QStringLiteral("/firmware/R0/download");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QuorinTest::setAcl(folder, "u::rwx,u:65534:rw-,g::---,m::rwx,o::---", ACL_TYPE_DEFAULT));
        const QString path = folder + QStringLiteral("/fw.bin");
        bool opened = false;
        AtomicFile::setStepHook([&](AtomicFile::Step p_Step, const QString&) {
            if (openedMeanwhile && p_Step == AtomicFile::Step::Finishing && QFileInfo::exists(path))
                opened = QuorinTest::setAcl(path, "u::rw-,u:65534:rw-,g::---,m::rw-,o::---");
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });

        FwUpDialogProbe dialog;
        startUpdate(dialog);
        if (!openedMeanwhile) {
            QTRY_COMPARE_WITH_TIMEOUT(link()->sentFiles.size(), 1, 20000);
            QCOMPARE(QuorinTest::rightsOf(path), QStringLiteral("%1:%2 0600 [user::rw-,group::---,other::---]").arg(::geteuid()).arg(::getegid()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel->text(), QStringLiteral("固件校验失败"), 20000);
        QVERIFY(opened);
        QCOMPARE(dialog.noteLabel->text(), QStringLiteral("无法读取文件：%1\n其他用户可以更改它。").arg(path));
        QVERIFY(link()->sentFiles.isEmpty());
        QCOMPARE(filesIn(folder), QStringList());
    }

    // While the program runs, another user (or root, acting for one) puts a link of theirs in the
    // place of the user's firmware folder, or a folder of theirs, or a link in the user's firmware
    // folder left open to all, whose robot model's entry leads to the user's documents; or the
    // program's folder, where the data is kept, is opened to all and their link put there. The
    // update's first step, the clearing of the download folder, removes nothing of the user's: the
    // update ends as failed, naming the folder, and nothing is fetched.
    void clearingRemovesNothingOfTheUsers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("put"); // at firmware/
        QTest::addColumn<bool>("openProgramFolder");
        QTest::addColumn<QString>("named"); // the folder the note names, under the sandbox
        for (const int type : {27, 8}) {
            const QString model = type == 8 ? QStringLiteral("R0") : QStringLiteral("R5");
            const char* kind = type == 8 ? "firmware" : "applications";
            QTest::addRow("%s, their link at the firmware folder", kind) << type << "their link" << false << "firmware";
            QTest::addRow("%s, their folder at the firmware folder", kind) << type << "their folder" << false << "firmware";
            QTest::addRow("%s, their link in the user's open firmware folder", kind)
                << type << "link in the user's" << false << QStringLiteral("firmware/") + model;
            QTest::addRow("%s, their link in the program's folder opened to all", kind)
                << type << "their link" << true << QString();
        }
    }
    void clearingRemovesNothingOfTheUsers()
    {
        QFETCH(int, type);
        QFETCH(QString, put);
        QFETCH(bool, openProgramFolder);
        QFETCH(QString, named);
        if (::geteuid() != 0)
            QSKIP("giving files to another user needs root");
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        CommonHelper::getInstance()->setProjectType(type);
        const QByteArray firmware = firmwareBytes();
        m_server->setJson(kFirmwarePath, firmwareOffer("fw.bin", QString::number(firmware.size()), crcText(firmware)));
        m_server->setFile(QStringLiteral("/stmfile/fw.bin"), firmware);
        offerApplications({{"a.apk", "/apps/a", "aaaa"}});
        QVERIFY(::chmod(QFile::encodeName(SandBoxPath).constData(), 0755) == 0);
        QVERIFY(SandBox::make(SandBox::Folder::Firmware));

        // The user's documents, where the model's entry leads: the download folder of the firmware
        // is download/ below it.
        QTemporaryDir documents;
        const QMap<QString, QByteArray> documentFiles = {
            {"essay.odt", "essay"}, {"photo.jpg", "photo"}, {"download/notes.txt", "notes"}, {"download/fw.bin", "mine"}};
        for (auto it = documentFiles.constBegin(); it != documentFiles.constEnd(); ++it)
            QVERIFY(QuorinTest::writeFile(documents.filePath(it.key()), it.value()));
        const auto theirs = [](const QString& path) {
            return ::lchown(QFile::encodeName(path).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0;
        };
        const auto linkTo = [&theirs](const QString& target, const QString& link) {
            return QFile::link(target, link) && theirs(link);
        };

        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        QVERIFY(dialog.needUpdate);
        // Their act, while the dialog is open.
        const QString folder = SandBoxPath + QStringLiteral("/firmware");
        const QString model = folder + QStringLiteral("/") + (type == 8 ? QStringLiteral("R0") : QStringLiteral("R5"));
        QTemporaryDir their;
        QVERIFY(QDir().rename(folder, SandBoxPath + QStringLiteral("/firmware-moved")));
        if (openProgramFolder)
            QVERIFY(::chmod(QFile::encodeName(SandBoxPath).constData(), 0777) == 0);
        if (put == QLatin1String("their link")) {
            QVERIFY(linkTo(their.path(), folder));
            QVERIFY(linkTo(documents.path(), their.filePath(QFileInfo(model).fileName())));
            QVERIFY(theirs(their.path()) && QFile::setPermissions(their.path(), QFile::Permissions(0x7777)));
        } else {
            QVERIFY(QDir().mkdir(folder) && QFile::setPermissions(folder, QFile::Permissions(0x7777)));
            QVERIFY(put == QLatin1String("their folder") ? theirs(folder) : true);
            QVERIFY(linkTo(documents.path(), model));
        }

        QVERIFY(dialog.press(QStringLiteral("马上升级")));
        for (auto it = documentFiles.constBegin(); it != documentFiles.constEnd(); ++it)
            QCOMPARE(QuorinTest::fileContents(documents.filePath(it.key())), it.value());
        QCOMPARE(dialog.statusLabel->text(), FwUpDialog::firmwareText() + QStringLiteral("下载失败"));
        // The folder named, whole: the text goes on after it with a blank or a colon.
        const QRegularExpression namedFolder(QRegularExpression::escape(named.isEmpty() ? SandBoxPath : SandBoxPath + QLatin1Char('/') + named)
                                             + QStringLiteral("[ ：]"));
        QVERIFY2(dialog.noteLabel->text().contains(namedFolder), qPrintable(dialog.noteLabel->text()));
        QVERIFY(!dialog.noteLabel->isHidden());
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        QCOMPARE(requestsFor(QStringLiteral("/apps/a")) + requestsFor(QStringLiteral("/stmfile/fw.bin")), 0);
        QVERIFY(link()->sentFiles.isEmpty());
    }

    // The clearing of the download folder and the download's own folder, each alone. The clearing
    // removes the regular files of the user's own there, never another user's; where the folder
    // cannot be used, it fails naming it. The download, given a folder that cannot be used or
    // written, fails naming it and fetches nothing.
    void clearingAndTheDownloadFolder()
    {
        if (::geteuid() != 0)
            QSKIP("giving files to another user needs root");
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        CommonHelper::getInstance()->setProjectType(27);
        QVERIFY(SandBox::make(SandBox::Folder::Firmware, QStringLiteral("R5"), nullptr));
        const QString folder = SandBoxPath + QStringLiteral("/firmware/R5");
        QVERIFY(QuorinTest::writeFile(folder + QStringLiteral("/old.apk"), "the user's old download"));
        QVERIFY(QuorinTest::writeFile(folder + QStringLiteral("/theirs.apk"), "another user's"));
        QVERIFY(::chown(QFile::encodeName(folder + QStringLiteral("/theirs.apk")).constData(), QuorinTest::kNobody,
                        QuorinTest::kNoGroup) == 0);
        FwUpDialogProbe dialog;
        QString why;
        QVERIFY(dialog.clearApkDir(&why));
        QCOMPARE(filesIn(folder), QStringList{"theirs.apk"});

        // Another user's folder in the place of the model's.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(" moved")));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        QVERIFY(!dialog.clearApkDir(&why));
        QCOMPARE(why, SandBox::othersFolder(folder, QuorinTest::kNobody));

        // A folder the user may not write, for a download.
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        const QuorinTest::ReadOnlyFolder readOnly(folder);
        m_server->setFile(QStringLiteral("/apps/a"), "aaaa");
        dialog.downloadApp(QStringLiteral("R5"), m_server->url(QStringLiteral("/apps/a")));
        QCOMPARE(dialog.statusLabel->text(), FwUpDialog::firmwareText() + QStringLiteral("下载失败"));
        QCOMPARE(dialog.noteLabel->text(), SandBox::folderProblem(folder, qt_error_string(EACCES)));
        QCOMPARE(requestsFor(QStringLiteral("/apps/a")), 0);
    }

    // Applications --------------------------------------------------------------------------------

    void applicationsUploadedAndInstalled()
    {
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        // Downloaded in the order of the list; uploaded in name order, .bin and .apk only.
        offerApplications({{"b.apk", "/apps/b", "bbb"},
                           {"a.bin", "/apps/a", "aaaa"},
                           {"c.apk", "/apps/c", "cc"},
                           {"notes.txt", "/apps/n", "n"}});
        const QString folder = SandBoxPath + QStringLiteral("/firmware/R5/");
        QVERIFY(QuorinTest::writeFile(folder + "stale.apk", "old"));

        FwUpDialogProbe dialog;
        QSignalSpy counts(facade(), &ConnectorInstance::sigSendFileCountProgress);
        startUpdate(dialog);
        // Connected after the dialog's own view, so that it reads the line just shown.
        QStringList downloadLines;
        connect(&dialog, &FwUpDialog::downloadProgress, this, [&] { downloadLines << dialog.statusLabel->text(); });

        QTRY_COMPARE_WITH_TIMEOUT(installs(), 1, 20000);
        QCOMPARE(downloadLines, QStringList({" 机器人软件下载中...1/4", " 机器人软件下载中...2/4",
                                             " 机器人软件下载中...3/4", "机器人软件下载完成.4/4"}));
        QStringList served;
        for (const LoopbackHttpServer::Request& request : m_server->requests())
            served << request.path();
        QCOMPARE(served, QStringList({kListPath, "/apps/b", "/apps/a", "/apps/c", "/apps/n"}));
        QCOMPARE(filesIn(folder), QStringList({"a.bin", "b.apk", "c.apk", "notes.txt"}));

        // The version file first, then each file of the queue asked about and sent, as kind 11.
        QCOMPARE(namesReceived(kFileExistsQuestion).first(), kVersionFileOnRobot);
        QCOMPARE(namesReceived(kFileRequest), QStringList({"/upload/apk/a.bin", "/upload/apk/b.apk",
                                                           "/upload/apk/c.apk", kVersionFileOnRobot}));
        for (const QByteArray& request : robot()->receivedWithWord(kFileRequest))
            QCOMPARE(int(request.at(12)), 11);
        QCOMPARE(robot()->files().value("/upload/apk/a.bin"), QByteArray("aaaa"));
        QCOMPARE(robot()->files().value(kVersionFileOnRobot), QuorinTest::fileContents(FwUpDialog::versionFilePath()));
        QCOMPARE(counts.size(), 4);
        for (int i = 0; i < counts.size(); ++i)
            QCOMPARE(counts.at(i), QList<QVariant>({qint64(i + 1), qint64(4)}));

        // The install command after the last file.
        QList<quint16> words;
        for (const RobotSimulator::Received& frame : robot()->received())
            words << frame.word();
        QVERIFY(words.lastIndexOf(kStartInstall) > words.lastIndexOf(kFileFinished));
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("请前往机器人端确认安装."));
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        QCOMPARE(dialog.progressBar->value(), 100);
        QCOMPARE(dialog.progressBar->maximum(), 100);
    }

    // The robot's answer about the version file: held, or not held.
    void versionFileQuestion_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held") << true;
        QTest::newRow("not held") << false;
    }
    void versionFileQuestion()
    {
        QFETCH(bool, held);
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}});
        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        if (held) {
            QVERIFY(QuorinTest::writeFile(robot()->options().fileDirectory + "/updateVerCode.json",
                                          QuorinTest::fileContents(FwUpDialog::versionFilePath())));
        }
        QVERIFY(dialog.press(QStringLiteral("马上升级")));

        QTRY_COMPARE_WITH_TIMEOUT(installs(), 1, 20000);
        QCOMPARE(namesReceived(kFileExistsQuestion).first(), kVersionFileOnRobot);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("请前往机器人端确认安装."));
        if (held) {
            QCOMPARE(namesReceived(kFileExistsQuestion).size(), 1);
            QVERIFY(namesReceived(kFileRequest).isEmpty());
            return;
        }
        QCOMPARE(namesReceived(kFileRequest), QStringList({"/upload/apk/a.apk", kVersionFileOnRobot}));
    }

    void applicationDownloadRetried_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("installed");
        QTest::newRow("two failures, then the file") << FwUpDialog::DownloadAttempts - 1 << true;
        QTest::newRow("every attempt fails") << FwUpDialog::DownloadAttempts << false;
    }
    void applicationDownloadRetried()
    {
        QFETCH(int, failures);
        QFETCH(bool, installed);
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}, {"b.apk", "/apps/b", "bb"}});
        m_server->setFile("/apps/b", "gone", 503);
        int requestsOfB = 0;
        connect(m_server, &LoopbackHttpServer::requestReceived, this, [&] {
            // The signal comes before the answer: the request after the last failure gets the file.
            if (m_server->requests().last().path() == QLatin1String("/apps/b") && ++requestsOfB == failures + 1)
                m_server->setFile("/apps/b", "bb");
        });

        FwUpDialogProbe dialog;
        startUpdate(dialog);
        if (installed) {
            QTRY_COMPARE_WITH_TIMEOUT(installs(), 1, 20000);
            QCOMPARE(requestsFor("/apps/b"), failures + 1);
            QCOMPARE(QuorinTest::fileContents(SandBoxPath + "/firmware/R5/b.apk"), QByteArray("bb"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel->text(), QStringLiteral("机器人软件下载失败"), 20000);
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        QCOMPARE(requestsFor("/apps/b"), FwUpDialog::DownloadAttempts);
        QVERIFY(namesReceived(kFileExistsQuestion).isEmpty());
        QVERIFY(namesReceived(kFileRequest).isEmpty());
        QCOMPARE(filesIn(SandBoxPath + "/firmware/R5"), QStringList{"a.apk"});
    }

    // An application that cannot be stored whole (the disk is full) is never taken for
    // downloaded: nothing is uploaded and no partial file stays.
    void applicationDownloadOntoAFullDisk()
    {
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}});
        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        {
            QuorinTest::FileSizeLimit full(0);
            QVERIFY(dialog.press(QStringLiteral("马上升级")));
            QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel->text(), QStringLiteral("机器人软件下载失败"), 20000);
        }
        QCOMPARE(requestsFor("/apps/a"), FwUpDialog::DownloadAttempts);
        QCOMPARE(QDir(SandBoxPath + "/firmware/R5").entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(namesReceived(kFileExistsQuestion).isEmpty());
        QVERIFY(namesReceived(kFileRequest).isEmpty());
        QCOMPARE(installs(), 0);
    }

    void namesFromTheListStayInTheFolder()
    {
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        CommonHelper::getInstance()->setProjectType(10);
        offerApplications({{"../x.apk", "/apps/x", "first"},
                           {"sub/dir/x.apk", "/apps/x2", "second"},
                           {"y z.apk", "/apps/y", "y"}});
        FwUpDialogProbe dialog;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(installs(), 1, 20000);
        QCOMPARE(filesIn(SandBoxPath + "/firmware/R9"), QStringList({"x.apk", "y z.apk"}));
        QCOMPARE(QuorinTest::fileContents(SandBoxPath + "/firmware/R9/x.apk"), QByteArray("second"));
        QCOMPARE(filesIn(SandBoxPath + "/firmware"), QStringList());
        QCOMPARE(namesReceived(kFileRequest),
                 QStringList({"/upload/apk/x.apk", "/upload/apk/y z.apk", kVersionFileOnRobot}));
    }

    // Closing ---------------------------------------------------------------------------------------

    void closingAbortsTheDownload()
    {
        QVERIFY(setUp(FwUpTestBed::FakeLink));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}});
        m_server->setSilent("/apps/a");
        FwUpDialogProbe dialog;
        dialog.show();
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/apps/a"), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 1, 20000);

        QVERIFY(dialog.press(QStringLiteral("暂不升级")));
        QVERIFY(dialog.isHidden());
        QVERIFY(!dialog.downloadReply);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 20000);
        QCOMPARE(filesIn(SandBoxPath + "/firmware/R5"), QStringList());
    }

    // Escape, the frame's close button and the row's first button all run the close steps.
    void closeStepsWithdrawTheHandles_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
        QTest::newRow("cancel") << "cancel";
    }
    void closeStepsWithdrawTheHandles()
    {
        QFETCH(QString, how);
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}, {"b.apk", "/apps/b", "bb"}});
        // The robot takes no file: the upload stays at its first one.
        robot()->options().silence = RobotSimulator::SilentFileReplies;
        FwUpDialogProbe dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(namesReceived(kFileRequest).size(), 1, 20000);
        QVERIFY(!facade()->isIdle());
        // The first file travels; b.apk and the version file wait.
        QCOMPARE(facade()->files().size(), 2);
        // The queue asks with its own handle, which the dialog leaves in place.
        QVERIFY(facade()->hasFileExistsHandle(facade()));

        if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            dialog.onCloseButtonClicked();
        else
            QVERIFY(dialog.press(QStringLiteral("取消")));
        QVERIFY(dialog.isHidden());
        QVERIFY(facade()->isIdle());
        QVERIFY(facade()->files().isEmpty());
        QVERIFY(facade()->getConnector()->m_bCanceled);
        QVERIFY(facade()->hasFileExistsHandle(facade()));

        // The facade's own handles are back: its signals fire and the dialog hears nothing.
        const QString status = dialog.statusLabel->text();
        const int maximum = dialog.progressBar->maximum();
        QSignalSpy packages(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        const QString program = SandBoxPath + QStringLiteral("/program.bin");
        QVERIFY(QuorinTest::writeFile(program, "program"));
        facade()->sendFile(program, 4, QStringLiteral("program"), true);
        emit facade()->getConnector()->onsigSendFileDataPackageProgress(1, 9);
        emit facade()->getConnector()->onSendFileSuccess();
        QCOMPARE(packages.count(), 1);
        QCOMPARE(success.count(), 1);
        QCOMPARE(dialog.statusLabel->text(), status);
        QCOMPARE(dialog.progressBar->maximum(), maximum);
        QCOMPARE(installs(), 0);
    }

    void closingWhileTheRobotIsAskedRemovesTheHandle()
    {
        QVERIFY(setUp(FwUpTestBed::SimulatedRobot));
        offerApplications({{"a.apk", "/apps/a", "aaaa"}});
        robot()->options().silence = RobotSimulator::SilentFileExists;
        FwUpDialogProbe dialog;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(namesReceived(kFileExistsQuestion).size(), 1, 20000);
        QVERIFY(facade()->hasFileExistsHandle(&dialog));
        dialog.close();
        QVERIFY(!facade()->hasFileExistsHandle(&dialog));
        QVERIFY(!facade()->fileExistsTimer()->isActive());
        // A late "not held" reaches nobody: nothing is uploaded, nothing installed.
        robot()->sendFrame(0xA007, QByteArray(1, 1), QStringLiteral("file"));
        QTest::qWait(300);
        QVERIFY(namesReceived(kFileRequest).isEmpty());
        QCOMPARE(installs(), 0);
    }

    void anotherTransferGoesOn_data()
    {
        QTest::addColumn<bool>("firmware"); // else the applications
        QTest::newRow("firmware") << true;
        QTest::newRow("applications") << false;
    }
    // The update reaches the robot while another file is on its way there: it asks and sends the
    // robot nothing and ends with the reason; closing the dialog leaves that file's transfer as it
    // was, which ends as its own.
    void anotherTransferGoesOn()
    {
        QFETCH(bool, firmware);
        QVERIFY(setUp(firmware ? FwUpTestBed::FakeLink : FwUpTestBed::SimulatedRobot));
        if (firmware) {
            CommonHelper::getInstance()->setProjectType(8);
            const QByteArray image = firmwareBytes();
            m_server->setJson(kFirmwarePath, firmwareOffer("fw.bin", QString::number(image.size()), crcText(image)));
            m_server->setFile(QStringLiteral("/stmfile/fw.bin"), image);
        } else {
            offerApplications({{"a.apk", "/apps/a", "aaaa"}});
            // The program waits for the robot's go-ahead all along.
            robot()->options().silence = RobotSimulator::SilentFileReplies;
        }
        const QString program = SandBoxPath + QStringLiteral("/program.bin");
        QVERIFY(QuorinTest::writeFile(program, "program"));
        QVERIFY(facade()->sendFile(program, 4, QStringLiteral("program"), false));

        FwUpDialogProbe dialog;
        startUpdate(dialog);
        const QString failed = firmware ? QStringLiteral("固件更新失败") : QStringLiteral("机器人软件更新失败");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel->text(), failed, 20000);
        QCOMPARE(dialog.noteLabel->text(), ConnectorInstance::transferUnderWayMessage());
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        if (firmware) {
            QCOMPARE(link()->sentFiles.size(), 1);
            QCOMPARE(link()->sentFiles.first().name, QStringLiteral("program"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(namesReceived(kFileRequest), QStringList{"program"}, 20000);
            QVERIFY(namesReceived(kFileExistsQuestion).isEmpty());
        }

        QVERIFY(dialog.press(QStringLiteral("关闭")));
        QVERIFY(facade()->transferUnderWay());
        QVERIFY(!facade()->getConnector()->m_bCanceled);
        QSignalSpy success(facade(), &ConnectorInstance::sendFileSuccess);
        emit facade()->getConnector()->onSendFileSuccess();
        QCOMPARE(success.count(), 1);
        QVERIFY(!facade()->transferUnderWay());
    }
};

QUORIN_TEST_MAIN(TestFwUpTransfer)
#include "tst_fwupdialog_transfer.moc"
