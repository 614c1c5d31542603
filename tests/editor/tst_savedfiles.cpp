#include "BlockTestSupport.h"
#include "SaveRounds.h"
#include "TestSupport.h"

#include "core/JsonTextReader.h"
#include "editor/DocContainer.h"
#include "net/ConnectorInstance.h"
#include "project/ZipIO.h"
#include "ui/MainWidget.h"
#include "widgets/MessageDialog.h"

#include <QJsonObject>

#include <memory>

namespace {

// A project file of other tools: its project text alone, with each ~ a raw U+FEFF.
bool writeProject(const QString& p_Path, const QByteArray& p_Text)
{
    ZipIO l_Zip(p_Path);
    return l_Zip.Open() && l_Zip.WriteData(QByteArray(p_Text).replace('~', "\xEF\xBB\xBF"), QStringLiteral("project.json"))
           && l_Zip.Close();
}

QByteArray projectText(const QString& p_Path)
{
    for (const auto& l_Entry : QuorinTest::archiveEntries(p_Path)) {
        if (l_Entry.first == QLatin1String("project.json"))
            return l_Entry.second;
    }
    return QByteArray();
}

// A Scratch 2.0 project of one sprite with the scripts and the info given.
QByteArray scratchProject(const QByteArray& p_Scripts, const QByteArray& p_Info)
{
    return R"({"objName": "Stage", "costumes": [], "info": )" + p_Info + R"(,
               "children": [{"objName": "Sprite1", "costumes": [], "scripts": )"
           + p_Scripts + "}]}";
}

} // namespace

// Files of other tools opened and saved again and again through the window read back as they
// were saved.
class TestSavedFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        g_lastFileDir = m_dir->path();
        m_main = std::make_unique<MainWidget>(nullptr, nullptr);
        MessageDialog::setDefaultParent(m_main.get());
    }

    void cleanup()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sandbox.reset();
        m_dir.reset();
    }

    // Opened and saved three times in a row through the window's Open and Save As: the three
    // saves hold the same entries byte for byte, each keeps every text of the file, and holds
    // each of the given pieces of text once.
    void savedThreeTimes_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QByteArrayList>("once");

        // Blocks that no block of this program holds whole, in Scratch's flat form.
        QTest::newRow("blocks kept as read") << scratchProject(R"([
            [10, 10, [["whenGreenFlag"],
                      ["t0_startAllSmallMotor:", [["contentsOfList:", [["forward:"]]]]],
                      ["call"],
                      ["t5_startSmallMotor:", "A"],
                      ["doRepeat", "10", [["t5_startSmallMotor:", "C", "5"]], "surplus"]]],
            [300, 10, [["doWhile", ["mousePressed"], [["t5_startSmallMotor:", "B", "20"]]]]],
            [10, 300, [["noSuchBlock", [["x"]], 2]]]])",
                                                               "{}")
                                             << QByteArrayList{"\"forward:\"", "\"surplus\""};
        // One key twice, marked with a raw U+FEFF, beside keys above U+FFFF: the later value.
        const auto l_Twice = [](const char* p_Key) {
            return QByteArray(R"({"🀘": "", "🀘\t": 1, "~%1": 1, "~%1": ""})").replace("%1", p_Key);
        };
        QTest::newRow("one key twice")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], )" + l_Twice("id") + R"(, false]]]])",
                              R"({"savedExtensions": )" + l_Twice("projectID") + "}")
            << QByteArrayList{R"("\ufeffprojectID")", R"("\ufeffprojectID": "")", R"("\ufeffid")", R"("\ufeffid": "")"};
        // Keys with escapes beside keys above U+FFFF: Qt orders them two ways.
        const QByteArray l_Mixed = R"({"\ufeffk": 1, "🇳k": 2, "🏽\ud83dk": 3})";
        QTest::newRow("keys in two orders")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], )" + l_Mixed + R"(, false]]]])",
                              R"({"other": )" + l_Mixed + "}")
            << QByteArrayList();
        // A lone surrogate, which Qt compares with keys without escapes as U+FFFD.
        QTest::newRow("a lone surrogate beside U+FFFD")
            << scratchProject(R"([[10, 10, [["procDef", "a %n", ["x"], {"\ud83d": 40, "�": 50, "🇳": 6}, false]]]])",
                              R"({"other": {"\ud83d": 41, "�": 51, "🇳": 7}})")
            << QByteArrayList{R"("\ud83d": 40)", R"("\ud83d": 41)", R"("�": 50)", R"("�": 51)"};
    }
    void savedThreeTimes()
    {
        QFETCH(QByteArray, project);
        QFETCH(QByteArrayList, once);
        const QString l_Path = m_dir->filePath(QStringLiteral("other tool.sb2"));
        QVERIFY(writeProject(l_Path, project));
        const QJsonObject l_Original = JsonTextReader::object(projectText(l_Path));
        QVERIFY(!l_Original.isEmpty());

        const QuorinTest::SaveRounds l_Rounds = QuorinTest::openAndSaveAs(m_main.get(), l_Path, 3);
        QVERIFY2(l_Rounds.failure.isEmpty(), qPrintable(l_Rounds.failure));
        QCOMPARE(l_Rounds.saved.size(), 3);
        for (const QString& l_Saved : l_Rounds.saved) {
            const QByteArray l_Text = projectText(l_Saved);
            const QStringList l_Missing = QuorinTest::textsMissing(l_Original, JsonTextReader::object(l_Text));
            QVERIFY2(l_Missing.isEmpty(), qPrintable(l_Missing.join(QLatin1Char(' '))));
            for (const QByteArray& l_Piece : qAsConst(once))
                QVERIFY2(l_Text.count(l_Piece) == 1, l_Piece.constData());
        }
        QCOMPARE(QuorinTest::archiveEntries(l_Rounds.saved.at(1)), QuorinTest::archiveEntries(l_Rounds.saved.at(0)));
        QCOMPARE(QuorinTest::archiveEntries(l_Rounds.saved.at(2)), QuorinTest::archiveEntries(l_Rounds.saved.at(1)));
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MainWidget> m_main;
};

QUORIN_TEST_MAIN(TestSavedFiles)
#include "tst_savedfiles.moc"
