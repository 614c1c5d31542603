#include "DialogPresser.h"
#include "LoopbackHttpServer.h"
#include "MessageCapture.h"
#include "TestSupport.h"

#include "core/AppVersion.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "update/CheckUpdate.h"
#include "update/UpdateCheckDialog.h"
#include "update/UpdateSettings.h"
#include "widgets/GifWidget.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

namespace {

const QString kUpdatePath = QStringLiteral("/api/fablepc/updateandnews");
const QString kRelease = QStringLiteral("https://downloads.test/quorin-scratch-1.0.2.tar.gz");

QByteArray newReleaseReply(const QString& address)
{
    return QuorinTest::json("{'code':100,'data':{'code':1,'file_url':'") + address.toUtf8() + "\"}}";
}

QString checkingText() { return UpdateCheckDialog::tr("正在检测新版本"); }
QString failedText() { return UpdateCheckDialog::tr("检查更新失败."); }
QString newerText() { return UpdateCheckDialog::tr("检查到新版本，点击确定下载最新版."); }
QString upToDateText() { return UpdateCheckDialog::tr("已是最新版本，无须更新."); }
QString okText() { return UpdateCheckDialog::tr("确定"); }
QString cancelText() { return UpdateCheckDialog::tr("取消"); }

// Stands in for the browser: records every address handed to QDesktopServices.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Opens the dialog's members to the tests; a dialog of its own per test.
class ProbeUpdateDialog : public UpdateCheckDialog
{
public:
    ProbeUpdateDialog()
        : UpdateCheckDialog(nullptr)
    {
    }
    using UpdateCheckDialog::m_buttons;
    using UpdateCheckDialog::m_pCheckUpdate;
    using UpdateCheckDialog::m_pContentFrame;
    using UpdateCheckDialog::m_pGifWidget;
    using UpdateCheckDialog::m_pStatusLabel;
    using UpdateCheckDialog::m_pTitleLabel;
    using UpdateCheckDialog::m_pVersionLabel;

    QStringList buttonTexts() const
    {
        QStringList texts;
        for (const QPushButton* button : m_buttons)
            texts << button->text();
        return texts;
    }

    bool animationRunning() const
    {
        return !m_pGifWidget->isHidden() && m_pGifWidget->m_pMovie->state() == QMovie::Running;
    }

    void verifyChecking() const
    {
        QCOMPARE(m_pTitleLabel->text(), UpdateCheckDialog::tr("新版本检测"));
        QCOMPARE(m_pStatusLabel->text(), checkingText());
        QCOMPARE(buttonTexts(), QStringList({okText()}));
        QVERIFY(animationRunning());
        QCOMPARE(m_pVersionLabel->text(), UpdateCheckDialog::tr("当前版本: %1").arg(g_scratchVersion));
    }
};

} // namespace

class TestUpdateCheckDialog : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer* m_server = nullptr;
    BrowserStandIn m_browser;

    // Starts a check on a shown dialog and waits for its result.
    static bool checkAndWait(ProbeUpdateDialog& dialog)
    {
        QSignalSpy finished(dialog.m_pCheckUpdate, &CheckUpdate::checkFinished);
        dialog.show();
        dialog.check();
        return finished.wait(20000);
    }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        m_server = new LoopbackHttpServer(this);
        QVERIFY(m_server->isListening());
        Config::setValue(UpdateSettings::ServiceKey, m_server->baseUrl());
        m_browser.opened.clear();
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
        Config::setValue(UpdateSettings::ServiceKey, QString());
    }

    void resultsAndButtons_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("pressed"); // -1: the Return key
        QTest::addColumn<QString>("opened");

        const QStringList ok{okText()};
        const QStringList cancelOk{cancelText(), okText()};
        QTest::newRow("failed, OK") << (QuorinTest::json("{'code':200,'message':'no'}")) << failedText() << ok << 0 << "";
        QTest::newRow("newer, Cancel") << newReleaseReply(kRelease) << newerText() << cancelOk << 0 << "";
        QTest::newRow("newer, OK") << newReleaseReply(kRelease) << newerText() << cancelOk << 1 << kRelease;
        QTest::newRow("up to date, OK") << (QuorinTest::json("{'code':100,'data':{'code':0,'file_url':'https://downloads.test/x'}}"))
                                        << upToDateText() << ok << 0 << "";
        QTest::newRow("unsafe address, OK") << newReleaseReply(QStringLiteral("file:///etc/passwd")) << failedText() << ok
                                            << 0 << "";
        // Return does what OK does, never what the frame's close button does.
        QTest::newRow("newer, Return") << newReleaseReply(kRelease) << newerText() << cancelOk << -1 << kRelease;
        QTest::newRow("up to date, Return") << (QuorinTest::json("{'code':100,'data':{'code':0}}")) << upToDateText()
                                            << ok << -1 << "";
    }

    void resultsAndButtons()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(QStringList, buttons);
        QFETCH(int, pressed);
        QFETCH(QString, opened);

        m_server->setJson(kUpdatePath, reply);
        ProbeUpdateDialog dialog;
        QSignalSpy finished(dialog.m_pCheckUpdate, &CheckUpdate::checkFinished);
        dialog.show();
        dialog.check();
        dialog.verifyChecking();
        QVERIFY(finished.wait(20000));

        QCOMPARE(dialog.m_pStatusLabel->text(), status);
        QCOMPARE(dialog.buttonTexts(), buttons);
        QVERIFY(dialog.m_pGifWidget->isHidden());
        QCOMPARE(dialog.m_pGifWidget->m_pMovie->state(), QMovie::NotRunning);
        QCOMPARE(dialog.m_pVersionLabel->text(), UpdateCheckDialog::tr("当前版本: %1").arg(g_scratchVersion));

        if (pressed < 0) {
            // The new row shows once the event loop has run, as it has when a user presses a key.
            QCoreApplication::processEvents();
            QTest::keyClick(&dialog, Qt::Key_Return);
        } else
            dialog.m_buttons.at(pressed)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(m_browser.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // Only the newer-release state's OK opens anything, whatever reaches the slot.
    void nothingElseOpensTheAddress()
    {
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':100}"));
        ProbeUpdateDialog dialog;
        QVERIFY(checkAndWait(dialog));
        QCOMPARE(dialog.m_pStatusLabel->text(), upToDateText());
        dialog.onButtonClicked(1);
        QVERIFY(!dialog.isVisible());

        dialog.show();
        dialog.onCheckFinished(true, true, kRelease);
        QCOMPARE(dialog.m_pStatusLabel->text(), failedText());
        QCOMPARE(dialog.buttonTexts(), QStringList({okText()}));
        dialog.onButtonClicked(1);

        dialog.show();
        dialog.onCheckFinished(false, true, QStringLiteral("javascript:alert(1)"));
        dialog.onButtonClicked(1);
        QVERIFY(m_browser.opened.isEmpty());
    }

    // OK while checking closes the dialog; the late result updates the hidden dialog without
    // showing it, and the next opening starts from the checking state again.
    void closingWhileCheckingAndOpeningAgain()
    {
        LoopbackHttpServer::Reply slow;
        slow.body = newReleaseReply(kRelease);
        slow.delayMs = 300;
        m_server->setReply(kUpdatePath, slow);

        ProbeUpdateDialog dialog;
        QSignalSpy finished(dialog.m_pCheckUpdate, &CheckUpdate::checkFinished);
        dialog.show();
        dialog.check();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
        dialog.m_buttons.at(0)->click();
        QVERIFY(!dialog.isVisible());

        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.m_pGifWidget->isHidden());
        QCOMPARE(dialog.m_pStatusLabel->text(), newerText());
        QVERIFY(m_browser.opened.isEmpty());

        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':100}"));
        dialog.show();
        dialog.check();
        dialog.verifyChecking();
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialog.m_pStatusLabel->text(), upToDateText());
    }

    // A service that cannot be reached, refuses, or does not answer in time: the failure says
    // why, in the network's words where it gives them, on the screen and in the log. An error
    // status is told by its number and the server's reason phrase; the log has the network's
    // words, which name the whole address.
    void failureSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logged");
        QTest::newRow("connection refused") << "refused" << "Connection refused" << "Connection refused";
        QTest::newRow("error status") << "missing" << CheckUpdate::tr("更新服务回答 %1 %2").arg("404", "Not Found")
                                      << "server replied: Not Found";
        const QString late = CheckUpdate::tr("更新服务在 %1 秒内没有应答").arg("0.3");
        QTest::newRow("no answer") << "silent" << late << late;
        const QString notWeb = CheckUpdate::tr("更新服务的地址不是 http 或 https 地址");
        QTest::newRow("no web address") << "ftp" << notWeb << notWeb;
    }
    void failureSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(QString, logged);
        if (fault == "refused") {
            const QString deadAddress = m_server->baseUrl();
            delete m_server;
            m_server = nullptr;
            Config::setValue(UpdateSettings::ServiceKey, deadAddress);
        } else if (fault == "silent") {
            m_server->setSilent(kUpdatePath);
        } else if (fault == "ftp") {
            Config::setValue(UpdateSettings::ServiceKey, QStringLiteral("ftp://127.0.0.1:9"));
        }
        ProbeUpdateDialog dialog;
        // Only the service that never answers meets the limit; the others answer within the
        // default one however busy the machine is.
        if (fault == "silent")
            dialog.m_pCheckUpdate->setTimeout(300);
        MessageCapture log;
        QVERIFY(checkAndWait(dialog));
        const QString status = dialog.m_pStatusLabel->text();
        QVERIFY2(status.startsWith(UpdateCheckDialog::tr("检查更新失败：\n%1").arg(QString())) && status.contains(reason),
                 qPrintable(status));
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(dialog.buttonTexts(), QStringList({okText()}));

        // The next check that is answered says nothing of the failure before.
        if (!m_server)
            m_server = new LoopbackHttpServer(this);
        Config::setValue(UpdateSettings::ServiceKey, m_server->baseUrl());
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':200,'message':'no'}"));
        dialog.m_pCheckUpdate->setTimeout(CheckUpdate::DefaultTimeoutMs);
        QVERIFY(checkAndWait(dialog));
        QCOMPARE(dialog.m_pStatusLabel->text(), failedText());
    }

    // The server's reason phrase of an error status shows as it is written, in plain text, and the
    // failure with its cause fits the dialog's status line, however long the phrase; the whole
    // address, which the network's words name, is left to the log.
    void errorStatusFitsTheDialog_data()
    {
        QTest::addColumn<QByteArray>("phrase");
        QTest::addColumn<QString>("shown"); // how the status shows the phrase's start
        QTest::addColumn<int>("pointSize"); // of the status; 0: as the dialog sets it
        QTest::newRow("usual") << QByteArray("Not Found") << "Not Found" << 0;
        QTest::newRow("markup") << QByteArray("<b>Gone</b>") << "<b>Gone</b>" << 0;
        QTest::newRow("long") << QByteArray("Not Found ").repeated(40) << "Not Found" << 0;
        QTest::newRow("one long word") << QByteArray("x").repeated(300) << "xxxxxxxxxx" << 0;
        // Wider letters, as another system's font has: the cause takes more than one line.
        QTest::newRow("markup, wide letters") << QByteArray("<b>Not Found</b>") << "<b>Not Found</b>" << 16;
    }
    void errorStatusFitsTheDialog()
    {
        QFETCH(QByteArray, phrase);
        QFETCH(QString, shown);
        QFETCH(int, pointSize);
        LoopbackHttpServer::Reply reply;
        reply.status = 404;
        reply.reason = phrase;
        reply.body = "{}";
        m_server->setReply(kUpdatePath, reply);
        ProbeUpdateDialog dialog;
        if (pointSize > 0) {
            QFont font = dialog.m_pStatusLabel->font();
            font.setPointSize(pointSize);
            dialog.m_pStatusLabel->setFont(font);
        }
        MessageCapture log;
        QVERIFY(checkAndWait(dialog));
        // Laid out as the user sees it: each layout's request goes up one level at a time.
        for (QWidget* widget = dialog.m_pStatusLabel; widget; widget = widget->parentWidget())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        const QLabel* label = dialog.m_pStatusLabel;
        const QString status = label->text();
        const QString start = UpdateCheckDialog::tr("检查更新失败：\n%1").arg(CheckUpdate::tr("更新服务回答 %1 %2").arg("404", shown));
        // The cause may go on over more lines.
        const QString firstLine = status.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n');
        QVERIFY2((firstLine + status.mid(firstLine.size()).replace(QLatin1Char('\n'), QLatin1Char(' '))).startsWith(start),
                 qPrintable(QString(status).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        QVERIFY2(!status.contains(m_server->baseUrl()) && !status.contains("package_name"), qPrintable(status));
        const bool plain = label->textFormat() == Qt::PlainText
                           || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(status));
        QVERIFY2(plain, "the status is shown as markup");

        // The text as the label lays it out stays in the label, and the label in the dialog's frame.
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect text = label->fontMetrics().boundingRect(room, flags, status);
        QVERIFY2(room.contains(text), qPrintable(QStringLiteral("text %1x%2 in a label of %3x%4")
                                                     .arg(QString::number(text.width()), QString::number(text.height()),
                                                          QString::number(room.width()), QString::number(room.height()))));
        const QRect frame(dialog.m_pContentFrame->mapTo(&dialog, QPoint(0, 0)), dialog.m_pContentFrame->size());
        const QRect place(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        QVERIFY2(frame.contains(place) && frame.width() <= 400 && frame.height() <= 300,
                 qPrintable(QStringLiteral("label %1,%2 %3x%4 in a frame %5,%6 %7x%8")
                                .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));

        const QStringList lines = log.messages().filter(QStringLiteral("CheckUpdate"));
        QVERIFY2(lines.size() == 1 && lines.first().contains(m_server->url(kUpdatePath) + QStringLiteral("?package_name="))
                     && lines.first().contains(QString::fromLatin1(phrase)),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // The title names what the dialog does, also when it reports a failure, and the version
    // stands apart from its label.
    void wordsInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("failed");
        QTest::newRow("english") << int(LanguageChanger::English) << "Check for updates" << "Current version: "
                                 << "Update check failed";
        QTest::newRow("simplified") << int(LanguageChanger::SChinese) << "新版本检测" << "当前版本: "
                                    << "检查更新失败.";
        QTest::newRow("traditional") << int(LanguageChanger::TChinese) << "新版本檢查" << "目前版本: "
                                     << "檢查更新失敗.";
    }
    void wordsInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, version);
        QFETCH(QString, failed);
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        m_server->setJson(kUpdatePath, QuorinTest::json("{'code':200,'message':'no'}"));
        ProbeUpdateDialog dialog;
        QVERIFY(checkAndWait(dialog));
        QCOMPARE(dialog.m_pTitleLabel->text(), title);
        QCOMPARE(dialog.m_pStatusLabel->text(), failed);
        QCOMPARE(dialog.m_pVersionLabel->text(), version + g_scratchVersion);
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    // The help menu's way: the one instance, checked and then run modally.
    void menuFlowOpensTheRelease()
    {
        m_server->setJson(kUpdatePath, newReleaseReply(kRelease));
        UpdateCheckDialog* dialog = UpdateCheckDialog::getInstance();
        QCOMPARE(UpdateCheckDialog::getInstance(), dialog);
        QVERIFY(!dialog->parent());

        DialogPresser presser([](QWidget* modal) {
            auto* status = modal->findChild<QLabel*>(QStringLiteral("UpdateCheckDialog-status"));
            if (!status || status->text() != newerText())
                return false;
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text() == okText()) {
                    button->click();
                    return true;
                }
            }
            return false;
        }, 15000);
        dialog->check();
        dialog->exec();
        QCOMPARE(presser.handled(), 1);
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(kRelease)});
    }
};

QUORIN_TEST_MAIN(TestUpdateCheckDialog)
#include "tst_updatecheckdialog.moc"
