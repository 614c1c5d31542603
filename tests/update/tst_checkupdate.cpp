/*
 * Runs the update check over real HTTP against a loopback server and tests both the request it
 * sends and the result it reports. Each test starts with its own server, whose address is written
 * to the shared settings before the check reads them. A test sets the reply for the update path,
 * then runs a check and compares the error flag, the update flag and the file address carried by
 * the finished signal. The reply has to be set before the check starts, because the request goes
 * out at once. Both settings are emptied after each test so that no server address stays behind in
 * them.
 */
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "core/Config.h"
#include "update/CheckUpdate.h"
#include "update/UpdateSettings.h"

#include <QSignalSpy>

namespace {

const QString kUpdatePath = QStringLiteral("/api/fablepc/updateandnews");

// Only the fixed front part goes through the helper that turns single quotes into double ones. The
// address is appended afterwards as raw bytes, which is why the closing quote is written as a real
// double quote. Nothing escapes the address, so one holding a double quote or a backslash would
// break the JSON.
QByteArray releaseReply(const QString& address)
{
    return QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'") + address.toUtf8() + "\"}}";
}

// The fields stand in the order of the signal's arguments, and runCheck fills them by position.
struct Outcome
{
    bool error;
    bool needUpdate;
    QString fileUrl;
};

} // namespace

class TestCheckUpdate : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer* m_server = nullptr;

    // Runs one whole check against the server and returns what checkFinished reported.
    Outcome runCheck(CheckUpdate& check)
    {
        // The spy has to exist before the check starts, or an early report would be missed.
        QSignalSpy finished(&check, &CheckUpdate::checkFinished);
        check.gotoCheck();
        // wait() counts only signals that arrive while it runs, so a report sent from inside
        // gotoCheck itself would end up in this branch too.
        if (!finished.wait(20000) || finished.count() != 1) {
            qWarning("the check did not report exactly once");
            // Error and update both true is a pair that no row of replies_data expects, so a
            // missing report cannot pass for a result there.
            return {true, true, QStringLiteral("<no report>")};
        }
        const QList<QVariant> report = finished.takeFirst();
        return {report.at(0).toBool(), report.at(1).toBool(), report.at(2).toString()};
    }

private slots:
    void init()
    {
        m_server = new LoopbackHttpServer(this);
        QVERIFY(m_server->isListening());
        // The address belongs to the server just created, so it has to be set again for each test.
        Config::setValue(UpdateSettings::ServiceKey, m_server->baseUrl());
        Config::setValue(UpdateSettings::BundleIdKey, QStringLiteral("org.quorin.test"));
    }

    void cleanup()
    {
        // refusedConnectionFails has already deleted the server and cleared the pointer; deleting
        // a null pointer does nothing, so this step suits that test as well.
        delete m_server;
        m_server = nullptr;
        Config::setValue(UpdateSettings::ServiceKey, QString());
        Config::setValue(UpdateSettings::BundleIdKey, QString());
    }

    void settingsFallBackToDefaults()
    {
        // A service address of blanks only counts as not set.
        Config::setValue(UpdateSettings::ServiceKey, QStringLiteral("  "));
        Config::setValue(UpdateSettings::BundleIdKey, QString());
        QCOMPARE(UpdateSettings::serviceRoot(), UpdateSettings::DefaultService);
        QCOMPARE(UpdateSettings::bundleId(), UpdateSettings::DefaultBundleId);
        QVERIFY(UpdateSettings::DefaultService.endsWith(QLatin1String(":81")));
        QVERIFY(UpdateSettings::DefaultFiles.endsWith(QLatin1String(":81")));

        Config::setValue(UpdateSettings::ServiceKey, QStringLiteral("http://updates.test:8081/"));
        QCOMPARE(CheckUpdate::requestUrl(),
                 QStringLiteral("http://updates.test:8081/api/fablepc/updateandnews?package_name="
                                "com.quorin.scratch&version_code=10"));
    }

    void requestCarriesBundleAndVersionCode()
    {
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':100,'data':{'code':0}}"));
        CheckUpdate check;
        runCheck(check);
        QCOMPARE(m_server->requests().size(), 1);
        const LoopbackHttpServer::Request request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path(), kUpdatePath);
        QCOMPARE(request.query().queryItemValue(QStringLiteral("package_name")), QStringLiteral("org.quorin.test"));
        QCOMPARE(request.query().queryItemValue(QStringLiteral("version_code")), QStringLiteral("10"));
        // Exactly two items, so an extra parameter would be noticed.
        QCOMPARE(request.query().queryItems().size(), 2);
        QCOMPARE(check.lastRequestUrl(), m_server->url(kUpdatePath) + "?package_name=org.quorin.test&version_code=10");
    }

    void bundleIdCannotAddQueryItems()
    {
        // Put into the URL unescaped, this ID would end the package_name item at "a" and add a
        // second version_code of 99.
        Config::setValue(UpdateSettings::BundleIdKey, QStringLiteral("a&version_code=99"));
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':100}"));
        CheckUpdate check;
        runCheck(check);
        // value(0) yields an empty request if none arrived, so the comparisons below fail normally
        // instead of reading past the end of the list.
        const QUrlQuery query = m_server->requests().value(0).query();
        QCOMPARE(query.queryItemValue(QStringLiteral("package_name"), QUrl::FullyDecoded),
                 QStringLiteral("a&version_code=99"));
        // Asks for all values of the key, since looking up a single one would hide a duplicate.
        QCOMPARE(query.allQueryItemValues(QStringLiteral("version_code")), QStringList({"10"}));
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("needUpdate");
        QTest::addColumn<QString>("fileUrl");

        const QString release = QStringLiteral("https://downloads.test/quorin-scratch-1.0.2.tar.gz");
        QTest::newRow("new release")
            << 200
            << QuorinTest::json("{'code':100,'message':'ok','data':{'code':1,'file_url':'"
                                "https://downloads.test/quorin-scratch-1.0.2.tar.gz','update_detail':'fixes',"
                                "'force_update':0}}")
            << false << true << release;
        QTest::newRow("new release over plain http")
            << 200 << (QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'http://downloads.test/q.deb'}}"))
            << false << true << "http://downloads.test/q.deb";
        QTest::newRow("up to date") << 200 << (QuorinTest::json("{'code':100,'data':{'code':0,'file_url':''}}"))
                                    << false << false << "";
        // With update code 0 the address is still passed on; only the update flag tells whether to
        // act on it.
        QTest::newRow("up to date keeps its address")
            << 200 << (QuorinTest::json("{'code':100,'data':{'code':0,'file_url':'https://downloads.test/old'}}"))
            << false << false << "https://downloads.test/old";
        // A reply with code 100 but no usable data object means there is no update, not an error.
        QTest::newRow("no data") << 200 << (QuorinTest::json("{'code':100}")) << false << false << "";
        QTest::newRow("data not an object") << 200 << (QuorinTest::json("{'code':100,'data':[1]}")) << false << false << "";
        // The outer code must be the number 100. The value 200 is an error even though the HTTP
        // status is fine.
        QTest::newRow("service code 200") << 200 << (QuorinTest::json("{'code':200,'message':'unknown package'}"))
                                          << true << false << "";
        QTest::newRow("service code as a string")
            << 200 << (QuorinTest::json("{'code':'100','data':{'code':1,'file_url':'https://downloads.test/q'}}"))
            << true << false << "";
        // Cut down to an integer, 100.5 would pass as 100, so the row proves that the fraction is
        // not dropped.
        QTest::newRow("service code not integral") << 200 << (QuorinTest::json("{'code':100.5,'data':{'code':1}}"))
                                                   << true << false << "";
        // The inner code is judged more mildly than the outer one: a string "1" means no update,
        // while the outer "100" as a string is an error.
        QTest::newRow("update code as a string")
            << 200 << (QuorinTest::json("{'code':100,'data':{'code':'1','file_url':'https://downloads.test/q'}}"))
            << false << false << "https://downloads.test/q";
        QTest::newRow("http 500 empty") << 500 << QByteArray() << true << false << "";
        QTest::newRow("http 404 text") << 404 << QByteArray("not found") << true << false << "";
        QTest::newRow("http 503 with the service's error")
            << 503 << (QuorinTest::json("{'code':503,'message':'busy'}")) << true << false << "";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << true << false << "";
        QTest::newRow("json array") << 200 << QByteArray("[100]") << true << false << "";
        QTest::newRow("empty body") << 200 << QByteArray() << true << false << "";
        // Only a plain web address may reach the browser.
        for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://downloads.test/q",
                                    "/quorin/q.deb", "//downloads.test/q", "", "https://", "https://bad host/q",
                                    "steam://run/1"}) {
            // Each of these replies announces a release with code 1. An unusable address turns the
            // whole check into an error and is not reported, so fileUrl stays empty.
            QTest::newRow(qPrintable(QStringLiteral("release address %1").arg(address)))
                << 200 << releaseReply(QString::fromUtf8(address)) << true << false << "";
        }
        // Read as sent: an address after a raw U+FEFF is no plain web address.
        QTest::newRow("release address after a mark")
            << 200 << QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'\xEF\xBB\xBFhttps://downloads.test/q'}}")
            << true << false << "";
        QTest::newRow("release address not a string") << 200 << (QuorinTest::json("{'code':100,'data':{'code':1,'file_url':7}}"))
                                                      << true << false << "";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, error);
        QFETCH(bool, needUpdate);
        QFETCH(QString, fileUrl);

        m_server->setJson(kUpdatePath, body, status);
        CheckUpdate check;
        const Outcome outcome = runCheck(check);
        QCOMPARE(outcome.error, error);
        QCOMPARE(outcome.needUpdate, needUpdate);
        QCOMPARE(outcome.fileUrl, fileUrl);
        // The getters must agree with the signal's arguments after the check has ended.
        QCOMPARE(check.hasError(), error);
        QCOMPARE(check.needUpdate(), needUpdate);
        QCOMPARE(check.fileUrl(), fileUrl);
    }

    void redirectIsFollowed()
    {
        m_server->setRedirect(kUpdatePath, m_server->url(QStringLiteral("/moved")));
        m_server->setJson(QStringLiteral("/moved"), QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'https://downloads.test/q'}}"));
        CheckUpdate check;
        const Outcome outcome = runCheck(check);
        QCOMPARE(outcome.error, false);
        QCOMPARE(outcome.needUpdate, true);
        QCOMPARE(outcome.fileUrl, QStringLiteral("https://downloads.test/q"));
        // One request reached the update path and one the redirect target.
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().at(1).path(), QStringLiteral("/moved"));
    }

    void noAnswerFailsAfterTheTimeout()
    {
        m_server->setSilent(kUpdatePath);
        CheckUpdate check;
        // 300 ms is far below the 20 seconds runCheck waits, so the report comes from the check's
        // own timeout.
        check.setTimeout(300);
        const Outcome outcome = runCheck(check);
        QCOMPARE(outcome.error, true);
        QCOMPARE(outcome.needUpdate, false);
        QCOMPARE(m_server->requests().size(), 1);
        // The abandoned request lets go of its connection.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 10000);
    }

    void refusedConnectionFails()
    {
        // The address is read while the server still exists; once it is deleted, nothing listens
        // there and the connection is refused.
        const QString deadAddress = m_server->baseUrl();
        delete m_server;
        m_server = nullptr;
        Config::setValue(UpdateSettings::ServiceKey, deadAddress);
        CheckUpdate check;
        const Outcome outcome = runCheck(check);
        QCOMPARE(outcome.error, true);
        QCOMPARE(outcome.needUpdate, false);
    }

    // A newer result must not linger into a failed check, and a check cancelled while its
    // request runs still reports once.
    void everyCheckReportsOnceAndAfresh()
    {
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'https://downloads.test/q'}}"));
        CheckUpdate check;
        QCOMPARE(runCheck(check).needUpdate, true);

        LoopbackHttpServer::Reply slow;
        slow.body = QuorinTest::json("{'code':100,'data':{'code':0}}");
        slow.delayMs = 300;
        m_server->setReply(kUpdatePath, slow);
        // Created after the first check, so this spy counts from the second check on. runCheck
        // uses a spy of its own beside it.
        QSignalSpy finished(&check, &CheckUpdate::checkFinished);
        check.gotoCheck();
        // The first check made request 1. Waiting for request 2 ensures that the cancel hits a
        // request already at the server, whose reply is held back for 300 ms.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 2, 10000);
        check.cannel();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        // A cancelled check is reported without an error, and the update found by the first check
        // is gone.
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toBool(), false);

        m_server->setJson(kUpdatePath, "garbage");
        const Outcome failed = runCheck(check);
        QCOMPARE(failed.error, true);
        QCOMPARE(failed.needUpdate, false);
        QCOMPARE(failed.fileUrl, QString());
        // One report from the cancelled check and one from the failed check. A third would mean
        // that the cancelled request had reported again later.
        QCOMPARE(finished.count(), 2);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below
// it.
QUORIN_TEST_MAIN(TestCheckUpdate)
#include "tst_checkupdate.moc"
