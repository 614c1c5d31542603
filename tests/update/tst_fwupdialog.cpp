// The robot update dialog: its texts in the three languages, its progress views, the query per
// robot model against a loopback update service, and how each reply is read.
#include "FwUpDialogProbe.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/JsonTextReader.h"
#include "core/LanguageChanger.h"
#include "core/SandBox.h"
#include "net/ConnectorInstance.h"

#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>

#include <memory>

namespace {

// Project types 8 and 75 query the firmware path in these tests; the robot software types with an
// address query the list path.
const QString kListPath = QStringLiteral("/api/corex/update");
const QString kFirmwarePath = QStringLiteral("/api/stm");

// Recognises the command by bytes 5 and 6 being 0x00 and 0x0B. The size test comes first because
// index 6 needs at least seven bytes.
int installCommands(const FakeConnector* link)
{
    int count = 0;
    for (const auto& packet : link->packets) {
        if (packet.first.size() > 6 && packet.first.at(5) == 0x00 && packet.first.at(6) == 0x0B)
            ++count;
    }
    return count;
}

} // namespace

// Each test sets project type, language and replies before it builds the dialog, since texts and
// query depend on them. A test that leaves one of these out relies on the state FwUpTestBed
// provides; the texts expected then are the simplified Chinese ones.
class TestFwUpDialog : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FwUpTestBed> m_bed;
    // Borrowed from m_bed, which owns the server. It is null between tests and after stopServer.
    LoopbackHttpServer* m_server = nullptr;

    FakeConnector* link() const { return m_bed->link(); }

    // Takes an int because the data tables store the language as a plain int column.
    void setLanguage(int language)
    {
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::eLanguage(language));
    }

private slots:
    void init()
    {
        m_bed = std::make_unique<FwUpTestBed>();
        QVERIFY(m_bed->ready());
        m_server = m_bed->server();
        link()->m_nCoreboxVersion = 10105;
    }

    void cleanup()
    {
        // Cleared first, as the pointer would dangle once the bed and its server are gone.
        m_server = nullptr;
        m_bed.reset();
    }

    // The texts are compared character for character. The leading space of the Chinese "in
    // progress" lines and the full-width colon and ellipsis in traditional Chinese are part of
    // what is expected.
    void textsByLanguage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("partDownloaded");
        QTest::addColumn<QString>("allDownloaded");
        QTest::addColumn<QString>("transferring");
        QTest::addColumn<QString>("transferred");
        QTest::addColumn<QStringList>("buttons");

        QTest::newRow("firmware, English")
            << 73 << int(LanguageChanger::English) << "Check whether the firmware needs to be upgraded"
            << "Current version: 04.08.01.02" << "In the firmware downloading...2/3"
            << "firmwaredownloading completion.3/3" << "In the firmware transmission..."
            << "firmware transmission completion" << QStringList{"Cancel", "Close"};
        QTest::newRow("firmware, simplified Chinese")
            << 73 << int(LanguageChanger::SChinese) << "检查固件是否需要升级" << "当前版本:04.08.01.02"
            << " 固件下载中...2/3" << "固件下载完成.3/3" << " 固件传输中..." << "固件传输完成"
            << QStringList{"取消", "关闭"};
        QTest::newRow("robot software, simplified Chinese")
            << 27 << int(LanguageChanger::SChinese) << "检查机器人软件是否需要升级" << "当前版本:1.1.1.5"
            << " 机器人软件下载中...2/3" << "机器人软件下载完成.3/3" << " 机器人软件传输中..." << "机器人软件传输完成"
            << QStringList{"取消", "关闭"};
        QTest::newRow("robot software, English")
            << 27 << int(LanguageChanger::English) << "Check whether the robot software needs to be upgraded"
            << "Current version: 1.1.1.5" << "In the robot software downloading...2/3"
            << "robot softwaredownloading completion.3/3" << "In the robot software transmission..."
            << "robot software transmission completion" << QStringList{"Cancel", "Close"};
        QTest::newRow("robot software, traditional Chinese")
            << 27 << int(LanguageChanger::TChinese) << "檢查機器人軟體是否需要升級" << "目前版本：1.1.1.5"
            << " 機器人軟體下載中…2/3" << "機器人軟體下載完成.3/3" << " 機器人軟體傳輸中…" << "機器人軟體傳輸完成"
            << QStringList{"取消", "關閉"};
    }
    void textsByLanguage()
    {
        QFETCH(int, type);
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, current);
        QFETCH(QString, partDownloaded);
        QFETCH(QString, allDownloaded);
        QFETCH(QString, transferring);
        QFETCH(QString, transferred);
        QFETCH(QStringList, buttons);
        CommonHelper::getInstance()->setProjectType(type);
        setLanguage(language);

        // Type and language are already set here, because the title and version line are compared
        // straight after construction.
        FwUpDialogProbe dialog;
        QCOMPARE(dialog.m_pTitleLabel->text(), title);
        QCOMPARE(dialog.currentVersionLabel->text(), current);
        // Only one button is present at this point; the first text of the column is Cancel and the
        // second is Close.
        QCOMPARE(dialog.buttonTexts(), QStringList{buttons.at(0)});

        // 2 of 3 gives the running text with the count; 3 of 3 switches to the completed text.
        dialog.onDownloadProgress(2, 3);
        QCOMPARE(dialog.statusLabel->text(), partDownloaded);
        dialog.onDownloadProgress(3, 3);
        QCOMPARE(dialog.statusLabel->text(), allDownloaded);
        dialog.onDownloadDataPackageProgress(9, 10);
        QCOMPARE(dialog.statusLabel->text(), transferring);
        // At 9 of 10 packages the user can still cancel. Only the last package swaps the button
        // for Close.
        QCOMPARE(dialog.buttonTexts(), QStringList{buttons.at(0)});
        dialog.onDownloadDataPackageProgress(10, 10);
        QCOMPARE(dialog.statusLabel->text(), transferred);
        QCOMPARE(dialog.buttonTexts(), QStringList{buttons.at(1)});
    }

    // Steps: "download N T", "bytes N T", "transfer N T", "count N T", "upload N T", "install".
    void progressViews_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("versionShown");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<int>("barMax");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<int>("installs");

        const QString checking = QStringLiteral("正在检测新版本");
        const QStringList cancel{"取消"};
        const QStringList close{"关闭"};
        // The bar of a new dialog: hidden, 0 to 100, no value.
        QTest::newRow("applications 1 of 3")
            << 27 << QStringList{"download 1 3"} << " 机器人软件下载中...1/3" << cancel << false << true << 3 << 1 << 0;
        // Totals of 0 and -1 are ignored, so the dialog looks as it did when new: version line
        // shown, bar hidden, and the value -1 that QProgressBar has before one is set.
        QTest::newRow("application count without a total")
            << 27 << QStringList{"download 0 0", "download 2 -1"} << checking << cancel << true << false << 100 << -1 << 0;
        QTest::newRow("firmware bytes half")
            << 73 << QStringList{"bytes 50 100"} << " 固件下载中..." << cancel << false << true << 100 << 50 << 0;
        // The download is whole, yet the button stays Cancel, because the transfer to the robot is
        // still to come.
        QTest::newRow("firmware bytes whole")
            << 73 << QStringList{"bytes 100 100"} << "固件下载完成." << cancel << false << true << 100 << 100 << 0;
        // A size of -1 or 0 gives no usable proportion, so both calls leave the dialog unchanged.
        QTest::newRow("firmware bytes without a size")
            << 73 << QStringList{"bytes 50 -1", "bytes 0 0"} << checking << cancel << true << false << 100 << -1 << 0;
        QTest::newRow("firmware packages 9 of 10")
            << 73 << QStringList{"transfer 9 10"} << " 固件传输中..." << cancel << false << true << 10 << 9 << 0;
        // In contrast to the finished download, the finished transfer ends the work and offers
        // Close.
        QTest::newRow("firmware packages 10 of 10")
            << 73 << QStringList{"transfer 10 10"} << "固件传输完成" << close << false << true << 10 << 10 << 0;
        // A negative count is ignored even when the total, here 10, is valid.
        QTest::newRow("firmware packages (0, 0) and (-1, 10)")
            << 73 << QStringList{"transfer 0 0", "transfer -1 10"} << checking << cancel << true << false << 100 << -1
            << 0;
        // The count sets the bar's value to 0 but does not make it visible.
        QTest::newRow("file count keeps the bar hidden")
            << 27 << QStringList{"count 2 5"} << " 机器人软件传输中...2/5" << cancel << false << false << 100 << 0 << 0;
        // The downloads have already shown the bar at 3 of 3. The count leaves it visible and
        // resets it to 0 of 100.
        QTest::newRow("file count after the downloads")
            << 27 << QStringList{"download 3 3", "count 1 4"} << " 机器人软件传输中...1/4" << cancel << false << true
            << 100 << 0 << 0;
        // The two calls feed different widgets: the file count writes the status line, the
        // packages move the bar to 3 of 10.
        QTest::newRow("upload packages keep the count line")
            << 27 << QStringList{"count 1 4", "upload 3 10"} << " 机器人软件传输中...1/4" << cancel << false << true
            << 10 << 3 << 0;
        // Even without a total the checking view is left: the version line goes and the bar
        // appears, while its range and value stay those of a new dialog.
        QTest::newRow("upload packages (0, 0) show the bar only")
            << 27 << QStringList{"upload 0 0"} << checking << cancel << false << true << 100 << -1 << 0;
        // The bar is filled to 100 of 100 but remains hidden, as nothing has shown it before. One
        // install command goes to the robot.
        QTest::newRow("install") << 27 << QStringList{"install"} << "请前往机器人端确认安装." << close << false << false
                                 << 100 << 100 << 1;
        // Here the upload has made the bar visible, and the install step leaves it so while
        // replacing 5 of 10 with 100 of 100.
        QTest::newRow("install after the upload")
            << 27 << QStringList{"upload 5 10", "install"} << "请前往机器人端确认安装." << close << false << true << 100
            << 100 << 1;
    }
    void progressViews()
    {
        QFETCH(int, type);
        QFETCH(QStringList, steps);
        QFETCH(QString, status);
        QFETCH(QStringList, buttons);
        QFETCH(bool, versionShown);
        QFETCH(bool, barShown);
        QFETCH(int, barMax);
        QFETCH(int, barValue);
        QFETCH(int, installs);
        CommonHelper::getInstance()->setProjectType(type);

        FwUpDialogProbe dialog;
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            // value() returns an empty text for a missing part, which converts to 0, so "install"
            // needs no numbers.
            const qlonglong n = parts.value(1).toLongLong();
            const qlonglong total = parts.value(2).toLongLong();
            if (parts.first() == QLatin1String("download"))
                dialog.onDownloadProgress(n, total);
            else if (parts.first() == QLatin1String("bytes"))
                dialog.onCoreZLocalDownloadProgress(n, total);
            else if (parts.first() == QLatin1String("transfer"))
                dialog.onDownloadDataPackageProgress(n, total);
            else if (parts.first() == QLatin1String("count"))
                dialog.onCoreXSendFileCountProgress(n, total);
            else if (parts.first() == QLatin1String("upload"))
                dialog.onDownloadApkDataPackageProgress(n, total);
            else if (parts.first() == QLatin1String("install"))
                dialog.ShowInstallApkWidget();
            else
                QFAIL(qPrintable(step));
        }
        QCOMPARE(dialog.statusLabel->text(), status);
        QCOMPARE(dialog.buttonTexts(), buttons);
        // isHidden tells whether a widget was hidden on purpose. The dialog itself is not shown in
        // this test, so isVisible would be false for all of its children.
        QCOMPARE(!dialog.currentVersionLabel->isHidden(), versionShown);
        // The animation belongs to the checking view and has to stop when the version line
        // disappears, so one column covers both.
        QCOMPARE(dialog.animationRunning(), versionShown);
        // No progress step may bring up the latest-version line; that belongs to an offer.
        QVERIFY(dialog.latestVersionLabel->isHidden());
        QCOMPARE(!dialog.progressBar->isHidden(), barShown);
        QCOMPARE(dialog.progressBar->maximum(), barMax);
        QCOMPARE(dialog.progressBar->value(), barValue);
        QCOMPARE(installCommands(link()), installs);
    }

    // Reply kinds: "list" (an empty application list), "late" (after the time-out), "none" (no
    // server), "error" (HTTP 500 with a text body).
    void queryAndOutcome_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("status");

        const QString upToDate = QStringLiteral("当前机器人软件已经是最新版本");
        const QString checking = QStringLiteral("正在检测新版本");
        const QString noNetwork = QStringLiteral("请连接网络");
        // For types 27 and 10 the empty list is read and gives "up to date". Types 14, 55 and 35
        // below send a query with their own series, but the reply does not move the status on from
        // checking.
        QTest::newRow("27 Tarsel") << 27 << "" << "list" << "/api/corex/update?series=r" << upToDate;
        QTest::newRow("10 Tarsel, series R9") << 10 << "" << "list" << "/api/corex/update?series=r" << upToDate;
        QTest::newRow("14 Ferrow, not read") << 14 << "" << "list" << "/api/corex/update?series=p" << checking;
        QTest::newRow("55 Vona, not read") << 55 << "" << "list" << "/api/corex/update?series=w" << checking;
        QTest::newRow("35 Brannic, not read") << 35 << "" << "list" << "/api/corex/update?series=y3" << checking;
        // An empty request column means that nothing may reach the server. This type ends with the
        // network text without having sent a query.
        QTest::newRow("45 Orvo, no address") << 45 << "" << "list" << "" << noNetwork;
        QTest::newRow("8 firmware") << 8 << "4.8.1.2" << "list" << "/api/stm?series=R0&verName=4.8.1.2"
                                    << "当前固件已经是最新版本";
        // The version comes from the robot. Unescaped, its "&series=x y" would add a second series
        // item; encoded, "&" becomes %26, "=" becomes %3D and the space %20, so it stays inside
        // verName.
        QTest::newRow("75 firmware, version text cannot add query items")
            << 75 << "4.8&series=x y" << "list" << "/api/stm?series=R0&verName=4.8%26series%3Dx%20y"
            << "当前固件已经是最新版本";
        // The query does reach the server, so the request is expected even though the outcome is
        // the network text.
        QTest::newRow("late reply") << 27 << "" << "late" << "/api/corex/update?series=r" << noNetwork;
        QTest::newRow("no service") << 27 << "" << "none" << "" << noNetwork;
        // An HTTP error with an unreadable body leaves the checking text in place, unlike a
        // timeout or a refused connection.
        QTest::newRow("error answer that is not JSON")
            << 27 << "" << "error" << "/api/corex/update?series=r" << checking;
    }
    void queryAndOutcome()
    {
        QFETCH(int, type);
        QFETCH(QString, version);
        QFETCH(QString, reply);
        QFETCH(QString, request);
        QFETCH(QString, status);
        CommonHelper::getInstance()->setProjectType(type);
        // Set before the dialog exists, so that the query carries this version. Rows without a
        // version keep the one from the test bed.
        if (!version.isEmpty())
            link()->m_strCoreboxVersion = version;
        const QByteArray emptyList = QuorinTest::json("{'data':[]}");
        // Both paths get a valid reply in each row. A query to the wrong one would still be
        // answered, and the comparison of the request would then reveal it.
        m_server->setJson(kListPath, emptyList);
        m_server->setJson(kFirmwarePath, QuorinTest::json("{'data':{'code':0}}"));
        if (reply == QLatin1String("late")) {
            LoopbackHttpServer::Reply late;
            late.body = emptyList;
            // Twice the dialog's own limit, so the reply cannot arrive in time. It is taken from
            // the constant and follows if that changes.
            late.delayMs = FwUpDialog::QueryTimeoutMs * 2;
            m_server->setReply(kListPath, late);
        } else if (reply == QLatin1String("error")) {
            m_server->setJson(kListPath, "internal error", 500);
        } else if (reply == QLatin1String("none")) {
            m_bed->stopServer();
            // The request checks below are skipped for a null pointer, as there is no server left
            // to ask.
            m_server = nullptr;
        }

        FwUpDialogProbe dialog;
        // The animation runs from construction on, before the query is made.
        QVERIFY(dialog.animationRunning());
        QVERIFY(dialog.check());
        if (m_server) {
            // The count also rules out a repeated query, for the late reply as well.
            QCOMPARE(m_server->requests().size(), request.isEmpty() ? 0 : 1);
            if (!request.isEmpty())
                QCOMPARE(QString::fromLatin1(m_server->requests().first().url.toEncoded()), request);
        }
        QCOMPARE(dialog.statusLabel->text(), status);
        // The animation has to run exactly as long as the checking text is shown.
        QCOMPARE(dialog.animationRunning(), status == QStringLiteral("正在检测新版本"));
        QCOMPARE(dialog.buttonTexts(), QStringList{"取消"});
    }

    // Entries that cannot be used are named to the user under the status: beside an offer of
    // the others, or as the reason of a failed check, which writes no version file.
    void repliesRead_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("latest"); // empty: the latest-version line is hidden
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("versionFile");
        QTest::addColumn<QString>("note"); // empty: the note line is hidden

        const QString upToDate = QStringLiteral("当前机器人软件已经是最新版本");
        const QString offer = QStringLiteral("发现新版本机器人软件");
        const QString checking = QStringLiteral("正在检测新版本");
        const QString failed = QStringLiteral("机器人软件更新检查失败");
        const QString unusable = QStringLiteral("以下文件无法使用：");
        QTest::newRow("empty list") << 27 << QuorinTest::json("{'data':[]}") << upToDate << "" << 0 << false << "";
        // An object in place of the array is read like an empty list, not reported as a failure.
        QTest::newRow("list is no array") << 27 << QuorinTest::json("{'data':{'apkname':'a.apk'}}") << upToDate << ""
                                          << 0 << false << "";
        // The number is passed over without a note, as it has nothing to be named by. The version
        // after "最新版本:" is empty because no controller package is in the list.
        QTest::newRow("a number and one application")
            << 27
            << QuorinTest::json("{'data':[5,{'packageName':'org.quorin.a','verName':'1.0','verCode':3,"
                                "'apkname':'a.apk','FilePath':'http://files.test/a.apk'}]}")
            << offer << "最新版本:" << 1 << true << "";
        // Of the two versions only that of org.quorin.controller is shown, although the other
        // application comes first.
        QTest::newRow("the controller's version is shown")
            << 27
            << QuorinTest::json("{'data':[{'packageName':'org.quorin.a','verName':'1.0','apkname':'a.apk',"
                                "'FilePath':'http://files.test/a.apk'},{'packageName':'org.quorin.controller',"
                                "'verName':'2.1.0','verCode':7,'apkname':'c.apk','FilePath':'https://files.test/c.apk'}]}")
            << offer << "最新版本:2.1.0" << 2 << true << "";
        // An entry is named by its apkname, or by its position counted from 1 if it has no name at
        // all, hence "#1". The second one fails because "../" contains no file name, and the next
        // three because their addresses are not http or https. Only f.apk is left to offer.
        QTest::newRow("entries without a usable name or address are named, the others offered")
            << 27
            << QuorinTest::json("{'data':[{'apkname':'','FilePath':'http://files.test/a.apk'},"
                                "{'packageName':'org.quorin.b','apkname':'../','FilePath':'http://files.test/b.apk'},"
                                "{'apkname':'c.apk','FilePath':'file:///etc/passwd'},"
                                "{'apkname':'d.apk','FilePath':'ftp://files.test/d.apk'},"
                                "{'apkname':'e.apk','FilePath':''},"
                                "{'apkname':'f.apk','FilePath':'http://files.test/f.apk'}]}")
            << offer << "最新版本:" << 1 << true << unusable + "#1, ../, c.apk, d.apk, e.apk";
        QTest::newRow("a control character in a name")
            << 27
            << QuorinTest::json("{'data':[{'apkname':'a.apk\\u0000','FilePath':'http://files.test/a.apk'},"
                                "{'apkname':'b.apk','FilePath':'http://files.test/b.apk'}]}")
            << offer << "最新版本:" << 1 << true << unusable + "a.apk\\u0000";
        // U+202E and U+2067 change the order in which text is drawn and could make a name look
        // like another, so the note writes them as escapes. The second entry has an empty apkname
        // and is named by its package instead.
        QTest::newRow("direction controls in names")
            << 27
            << QuorinTest::json("{'data':[{'apkname':'evil\\u202ekpa.x','FilePath':'ftp://files.test/a.apk'},"
                                "{'packageName':'org.\\u2067evil','apkname':'','FilePath':'http://files.test/b.apk'},"
                                "{'apkname':'c.apk','FilePath':'http://files.test/c.apk'}]}")
            << offer << "最新版本:" << 1 << true << unusable + "evil\\u202ekpa.x, org.\\u2067evil";
        // Nothing is left to offer, so the check counts as failed, not as up to date, and no
        // version file is written. "apps/" fails because no file name follows the slash.
        QTest::newRow("only unusable entries")
            << 27
            << QuorinTest::json("{'data':[{'apkname':'a.apk','FilePath':'file:///srv/a.apk'},"
                                "{'apkname':'b.apk','FilePath':'/srv/b.apk'},"
                                "{'apkname':'apps/','FilePath':'http://files.test/c.apk'},"
                                "{'apkname':'d.apk','FilePath':'javascript:alert(1)'}]}")
            << failed << "" << 0 << false << unusable + "a.apk, b.apk, apps/, d.apk";
        QTest::newRow("firmware offered")
            << 8
            << QuorinTest::json("{'data':{'code':1,'verName':'4.8.1.3','FileLen':'10','FileCrc':'5','FileName':'f.bin'}}")
            << "发现新版本固件" << "最新版本:04.08.01.03" << 0 << false << "";
        QTest::newRow("firmware current") << 8 << QuorinTest::json("{'data':{'code':0,'verName':'4.8.1.2'}}")
                                          << "当前固件已经是最新版本" << "" << 0 << false << "";
        // The code has to be a number; the text "1" counts as no update.
        QTest::newRow("firmware code as text") << 8 << QuorinTest::json("{'data':{'code':'1','verName':'4.8.1.3'}}")
                                               << "当前固件已经是最新版本" << "" << 0 << false << "";
        QTest::newRow("firmware data is an array") << 8 << QuorinTest::json("{'data':[{'code':1}]}")
                                                   << "当前固件已经是最新版本" << "" << 0 << false << "";
        // A reply that is not a JSON object is not treated as a failed check: the status stays at
        // checking and the button at Cancel.
        QTest::newRow("not JSON") << 27 << QByteArray("<html>") << checking << "" << 0 << false << "";
        QTest::newRow("a JSON array") << 27 << QByteArray("[1]") << checking << "" << 0 << false << "";
        QTest::newRow("firmware reply not JSON") << 8 << QByteArray("{'data'") << checking << "" << 0 << false << "";
    }
    void repliesRead()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(QString, latest);
        QFETCH(int, offered);
        QFETCH(bool, versionFile);
        QFETCH(QString, note);
        CommonHelper::getInstance()->setProjectType(type);
        // Type 8 is the only firmware type in this table.
        m_server->setJson(type == 8 ? kFirmwarePath : kListPath, body);

        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        QCOMPARE(dialog.statusLabel->text(), status);
        QCOMPARE(dialog.latestVersionLabel->isHidden(), latest.isEmpty());
        if (!latest.isEmpty())
            QCOMPARE(dialog.latestVersionLabel->text(), latest);
        QCOMPARE(dialog.noteLabel->isHidden(), note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(dialog.noteLabel->text(), note);
        // The prefix is common to the firmware and the robot software offers, so the flag and the
        // buttons can be derived from the status column.
        const bool offer = status.startsWith(QStringLiteral("发现新版本"));
        QCOMPARE(dialog.needUpdate, offer);
        // An offer has two buttons, later and now. A status ending in "失败" has only Close, and
        // anything else keeps Cancel.
        const QStringList buttons = offer ? QStringList({"暂不升级", "马上升级"})
            : status.endsWith(QStringLiteral("失败")) ? QStringList({"关闭"})
                                                     : QStringList({"取消"});
        QCOMPARE(dialog.buttonTexts(), buttons);
        QCOMPARE(dialog.readyUpdateCount, offered);
        QCOMPARE(dialog.mApkInfo.size(), offered);
        // The file may exist only after an offer of applications; a failed or empty check must not
        // leave one behind.
        QCOMPARE(QFile::exists(FwUpDialog::versionFilePath()), versionFile);
        // The file holds the whole reply, unusable entries included. It is compared as parsed
        // JSON, so spacing does not matter.
        if (versionFile)
            QCOMPARE(QJsonDocument::fromJson(QuorinTest::fileContents(FwUpDialog::versionFilePath())),
                     QJsonDocument::fromJson(body));
    }

    // Texts of the list that begin with a raw U+FEFF keep it: in the offer, in the version file
    // and in the version codes read from that file at the next start.
    void leadingMarksKept()
    {
        const QString mark(QChar(0xFEFF));
        // Each "~" stands for the mark and is replaced after the helper has run. It sits in a
        // package name, a version, a key and a value, so that all four places are covered.
        const QByteArray body = QuorinTest::json("{'data':[{'packageName':'~org.quorin.a','verName':'~1.0','verCode':3,"
                                                 "'apkname':'a.apk','FilePath':'http://files.test/a.apk','~more':'~'},"
                                                 "{'packageName':'org.quorin.a','verCode':2,'apkname':'b.apk',"
                                                 "'FilePath':'http://files.test/b.apk'}]}")
                                    .replace('~', "\xEF\xBB\xBF");
        CommonHelper::getInstance()->setProjectType(27);
        m_server->setJson(kListPath, body);
        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        QCOMPARE(dialog.mApkInfo.size(), 2);
        QCOMPARE(dialog.mApkInfo.at(0).packageName, mark + "org.quorin.a");
        QCOMPARE(dialog.mApkInfo.at(0).verName, mark + "1.0");

        const QByteArray file = QuorinTest::fileContents(FwUpDialog::versionFilePath());
        // No raw mark may be in the file, yet the next line requires the same content after
        // parsing, so the marks have to be written as escapes.
        QVERIFY(!file.contains("\xEF\xBB\xBF"));
        QCOMPARE(JsonTextReader::object(file), JsonTextReader::object(body));
        // Guards the comparison above: if the reader dropped the marks from both sides, they would
        // still be equal.
        QVERIFY(JsonTextReader::object(file).value("data").toArray().at(0).toObject().contains(mark + "more"));
        // A fresh Config object has no values in memory from the check and has to take them from
        // the file.
        Config restarted;
        restarted.reloadFirmwareConfig();
        // The two package names differ only by the mark. If it were lost, they would fall on the
        // same key and one of the codes 3 and 2 would vanish.
        QCOMPARE(restarted.getupdateConfigValues(), (QMap<QString, int>{{mark + "org.quorin.a", 3}, {"org.quorin.a", 2}}));
    }

    // A version file that cannot be written would send the robot the old one with the new
    // applications: the check fails and says so, and nothing is offered.
    void versionFileNotWrittenFailsTheCheck()
    {
        m_server->setJson(kListPath, QuorinTest::json("{'data':[{'apkname':'a.apk','FilePath':'http://files.test/a'}]}"));
        const QByteArray old = QuorinTest::json("{'data':[]}");
        // An earlier version file is put in place so that the test can tell whether the failed
        // write damaged it.
        QVERIFY(QuorinTest::writeFile(FwUpDialog::versionFilePath(), old));
        FwUpDialogProbe dialog;
        {
            // The inner block confines the limit to the check, so the comparisons afterwards run
            // without it.
            QuorinTest::FileSizeLimit full(0);
            QVERIFY(dialog.check());
        }
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("机器人软件更新检查失败"));
        // Only the start of the note is compared, as the rest depends on the case at hand.
        QVERIFY(dialog.noteLabel->text().startsWith(QStringLiteral("版本文件无法写入：")));
        QVERIFY(!dialog.needUpdate);
        QCOMPARE(dialog.buttonTexts(), QStringList{"关闭"});
        // The old content must survive whole: a file emptied before the failed write would be
        // caught here.
        QCOMPARE(QuorinTest::fileContents(FwUpDialog::versionFilePath()), old);
    }

    // Return neither closes the dialog through the frame's close button nor starts an update.
    void returnKeyNeitherClosesNorStarts()
    {
        // The address points at the local machine, so even a download started by mistake would not
        // go out to the network.
        m_server->setJson(kListPath, QuorinTest::json("{'data':[{'apkname':'a.apk','FilePath':'http://127.0.0.1:1/a'}]}"));
        FwUpDialogProbe dialog;
        // The dialog has to be shown here, since the test asserts below that the key press leaves
        // it visible.
        dialog.show();
        QVERIFY(dialog.check());
        QVERIFY(dialog.needUpdate);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // A null downloadReply is the sign that no download was started.
        QVERIFY(!dialog.downloadReply);
        QCOMPARE(dialog.buttonTexts(), (QStringList{"暂不升级", "马上升级"}));
    }

    void nothingStartsWithoutAnOffer()
    {
        m_server->setJson(kListPath, QuorinTest::json("{'data':[]}"));
        FwUpDialogProbe dialog;
        // Index 1 is "马上升级", the second button of an offer. It is triggered before the check,
        // after a check without an offer, and then with the index 7, which no button has.
        dialog.onButtonClicked(1);
        QVERIFY(dialog.check());
        dialog.onButtonClicked(1);
        dialog.onButtonClicked(7);
        // The single request is the query itself, so none of the clicks has sent anything.
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!dialog.downloadReply);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("当前机器人软件已经是最新版本"));
    }

    // The robot's answer about the version file: a frame too short to hold its byte counts as
    // "not held", so the files are uploaded before the install command.
    void versionFileAnswerRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("held");
        // The 11 header bytes take indexes 0 to 10, so the byte that decides is at index 11: 0
        // means held, 1 means not held.
        const QByteArray header(11, '\0');
        QTest::newRow("held") << header + QByteArray(1, 0) + QByteArray(1, 0) << true;
        QTest::newRow("not held") << header + QByteArray(1, 1) + QByteArray(1, 0) << false;
        // With 11 bytes there is no index 11 to read; the answer must count as not held, not be
        // read past its end.
        QTest::newRow("header only") << header << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void versionFileAnswerRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, held);
        FwUpDialogProbe dialog;
        dialog.jsonfileExistsHandle(&answer);
        // If the robot holds the file, the install command goes out at once; otherwise it must
        // wait for the upload.
        QCOMPARE(installCommands(link()), held ? 1 : 0);
        QCOMPARE(Net::ConnectorInstance::getInstance()->isIdle(), held);
        if (!held) {
            // No applications were offered in this test, so the version file is the only one in
            // the queue.
            const auto queue = Net::ConnectorInstance::getInstance()->files();
            QCOMPARE(queue.size(), 1);
            QCOMPARE(queue.first().name, QStringLiteral("/upload/apk/updateVerCode.json"));
        }
    }

    void offersOfOtherFamiliesAreNotTaken()
    {
        // Only family 1 updates; the button would not even be offered to family 2.
        CommonHelper::getInstance()->setProjectType(27);
        m_server->setJson(kListPath, QuorinTest::json("{'data':[{'apkname':'a.apk','FilePath':'http://127.0.0.1:1/a'}]}"));
        FwUpDialogProbe dialog;
        QVERIFY(dialog.check());
        QVERIFY(dialog.needUpdate);
        // The offer is made under type 27 and the type changed afterwards, so the click itself has
        // to check the family again and cannot rely on needUpdate.
        CommonHelper::getInstance()->setProjectType(14);
        dialog.onButtonClicked(1);
        QVERIFY(!dialog.downloadReply);
        // The refusal must come before any preparation: not even the download folder may have been
        // created.
        QVERIFY(!QFileInfo::exists(SandBoxPath + "/firmware/R5"));
    }
};

// As the Q_OBJECT class is declared in this .cpp file, the moc output has to be included after it.
QUORIN_TEST_MAIN(TestFwUpDialog)
#include "tst_fwupdialog.moc"
