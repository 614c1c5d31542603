/*
 * Table-driven test of how archive entry names are classified: each row gives a name and the kind,
 * id and digit string expected for it. The data function fills the table, and Qt Test then runs
 * the check once per row. The digit string is compared for each row, while the id counts only
 * where the entry is not ignored.
 */
#include "TestSupport.h"

#include "project/Sb2EntryName.h"

// Needed by addColumn and QFETCH, which carry the enum in a QVariant. It has to stand at global
// scope, ahead of the class that uses it.
Q_DECLARE_METATYPE(Sb2EntryName::Kind)

class TestSb2EntryName : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Sb2EntryName::Kind>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("digits");

        const auto Image = Sb2EntryName::Image;
        const auto Sound = Sb2EntryName::Sound;
        const auto Project = Sb2EntryName::ProjectText;
        const auto Ignored = Sb2EntryName::Ignored;
        // name                                kind     id   integerName
        QTest::newRow("project")           << "project.json"          << Project << 0  << "";
        QTest::newRow("sprite record")     << "sprite.json"           << Project << 0  << "";
        QTest::newRow("image")             << "12.png"                << Image   << 12 << "12";
        QTest::newRow("gif")               << "1.gif"                 << Image   << 1  << "1";
        QTest::newRow("jpg")               << "4.jpg"                 << Image   << 4  << "4";
        QTest::newRow("svg")               << "3.svg"                 << Image   << 3  << "3";
        QTest::newRow("unknown image")     << "2.dat"                 << Image   << 2  << "2";
        QTest::newRow("wav")               << "0.wav"                 << Sound   << 0  << "0";
        QTest::newRow("mp3")               << "7.mp3"                 << Sound   << 7  << "7";
        // The extension match is case-sensitive. The digits are still found, so a digit string
        // alone does not make an entry media.
        QTest::newRow("upper-case ext")    << "5.PNG"                 << Ignored << 5  << "5";
        QTest::newRow("jpeg")              << "7.jpeg"                << Ignored << 7  << "7";
        QTest::newRow("in a folder")       << "media/3.svg"           << Image   << 3  << "3";
        QTest::newRow("folder entry")      << "default/"              << Ignored << 0  << "";
        QTest::newRow("folder project")    << "default/project.json"  << Project << 0  << "";
        // Only the run of digits right before the extension counts: "a7b12.wav" gives 12, neither
        // 7 nor 712.
        QTest::newRow("trailing digits")   << "a7b12.wav"             << Sound   << 12 << "12";
        QTest::newRow("two dots")          << "1.2.png"               << Image   << 2  << "2";
        // The digit string keeps its zeros while the id is the plain number, so "0042" becomes 42.
        QTest::newRow("leading zeros")     << "0042.png"              << Image   << 42 << "0042";
        // Media without a number of their own would take id 0 and replace the real 0.png.
        QTest::newRow("no digits")         << "x.png"                 << Ignored << 0  << "";
        QTest::newRow("thumbnail")         << "thumbnail.png"         << Ignored << 0  << "";
        QTest::newRow("sound no digits")   << "pop.wav"               << Ignored << 0  << "";
        QTest::newRow("only extension")    << ".png"                  << Ignored << 0  << ".png";
        QTest::newRow("no extension")      << "thumbnail"             << Ignored << 0  << "";
        // 99999999999 does not fit an int (at most 2147483647), so the entry is ignored although
        // its digits are reported in full.
        QTest::newRow("digits too long")   << "99999999999.png"       << Ignored << 0  << "99999999999";
        QTest::newRow("skipped character") << "a\u5358/1.png"         << Ignored << 0  << "1";
        QTest::newRow("mac resource fork") << "__MACOSX/._1.png"      << Ignored << 0  << "1";
        QTest::newRow("nested fork")       << "__MACOSX/Guy/._1.svg"  << Ignored << 0  << "1";
        QTest::newRow("mac folder inside") << "Guy/__MACOSX/._2.png"  << Ignored << 0  << "2";
        // The resource fork rows are ignored for a folder named exactly __MACOSX. A file whose
        // name merely starts that way is still an image.
        QTest::newRow("similar name")      << "__MACOSX1.png"         << Image   << 1  << "1";
    }
    void parse()
    {
        QFETCH(QString, name);
        QFETCH(Sb2EntryName::Kind, kind);
        QFETCH(int, id);
        QFETCH(QString, digits);

        QCOMPARE(Sb2EntryName::integerName(name), digits);
        const Sb2EntryName l_Entry = Sb2EntryName::parse(name);
        QCOMPARE(l_Entry.kind, kind);
        // An ignored row's id is not compared, so the 5 given for "5.PNG" is never checked.
        if (kind != Sb2EntryName::Ignored)
            QCOMPARE(l_Entry.id, id);
    }
};

QUORIN_TEST_MAIN(TestSb2EntryName)
#include "tst_sb2entryname.moc"
